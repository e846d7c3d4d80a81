// stillwick's frame conversions on 1080p and 2160p host frames, each against
// memcpy in the same run of: the picture bytes it writes (4 bytes a pixel;
// half the frame's width for the opacity variant; the target's reference),
// the host frame it reads, and both together as one copy; and against the
// plain loops of tests/stillwick/plain_conversion.h, which they must match
// byte for byte (checked before anything is timed), the chosen kernel and
// the word loops alike; the chosen kernel and its memcpy references once
// more with cold caches (see flush_caches). The table at the end gives the
// ratios of the best and of the median repetition (run with
// --benchmark_repetitions=N; --benchmark_report_aggregates_only keeps them).
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "frame_conversion.h"
#include "plain_conversion.h"

namespace {

struct Frame {
  const char* name;
  int w, h;
};
const Frame frames[] = {{"1080p", 1920, 1080}, {"2160p", 3840, 2160}};

std::vector<uint8_t> host_frame(const Frame& f) {
  std::vector<uint8_t> bytes(plain_stride(f.w) * f.h);
  uint32_t seed = 12345;
  for (uint8_t& b : bytes) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  return bytes;
}

void words_bgr24(const uint8_t* frame, int w, int h, uint8_t* picture) {
  bgr24_to_argb32_with(KERNEL_WORDS, frame, w, h, picture);
}

void words_halves(const uint8_t* frame, int w, int h, uint8_t* picture) {
  halves_to_argb32_with(KERNEL_WORDS, frame, w, h, picture);
}

typedef void (*Conversion)(const uint8_t*, int, int, uint8_t*);

// Warm: the same buffers call after call, so what the caches keep of them
// between calls (all of a 1080p frame and picture; at 2160p what the other
// side leaves) is kept. Cold: before every call, untimed, 64 MiB of other
// memory is written, twice any last-level cache here, as if a host had
// rendered other frames in between.
void flush_caches() {
  static std::vector<uint8_t> other(64u << 20);
  static uint8_t round = 0;
  memset(other.data(), ++round, other.size());
  benchmark::ClobberMemory();
}

void convert(benchmark::State& st, const Frame& f, Conversion c, bool half, bool cold) {
  std::vector<uint8_t> src = host_frame(f);
  std::vector<uint8_t> dst(4 * static_cast<size_t>(half ? f.w / 2 : f.w) * f.h);
  for (auto _ : st) {
    if (cold) {
      st.PauseTiming();
      flush_caches();
      st.ResumeTiming();
    }
    c(src.data(), f.w, f.h, dst.data());
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * dst.size());
}

void copy(benchmark::State& st, size_t bytes, bool cold) {
  std::vector<uint8_t> src(bytes, 1), dst(bytes);
  for (auto _ : st) {
    if (cold) {
      st.PauseTiming();
      flush_caches();
      st.ResumeTiming();
    }
    memcpy(dst.data(), src.data(), bytes);
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * bytes);
}

bool conversions_agree(const Frame& f) {
  std::vector<uint8_t> src = host_frame(f);
  std::vector<uint8_t> a(4 * static_cast<size_t>(f.w) * f.h), b(a.size()), c(a.size());
  bgr24_to_argb32(src.data(), f.w, f.h, a.data());
  words_bgr24(src.data(), f.w, f.h, b.data());
  plain_bgr24_to_argb32(src.data(), f.w, f.h, c.data());
  if (a != c || b != c) return false;
  halves_to_argb32(src.data(), f.w, f.h, a.data());
  words_halves(src.data(), f.w, f.h, b.data());
  plain_halves_to_argb32(src.data(), f.w, f.h, c.data());
  return a == c && b == c;
}

double fastest(const std::vector<double>& v) {
  double m = v.empty() ? 0 : v[0];
  for (double x : v) m = x < m ? x : m;
  return m;
}

// Best and median seconds per iteration over the repetitions (other work
// on the machine only ever slows a run), from the single runs or, when
// only aggregates are reported, from the "min" and "median" aggregates.
class BestTimes : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> best, median;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.iterations == 0) continue;
      double t = r.real_accumulated_time / static_cast<double>(r.iterations);
      std::string name = r.run_name.function_name;  // without "/iterations:20"
      if (r.run_type == Run::RT_Aggregate) {
        if (r.aggregate_name == "min") best[name] = t;
        if (r.aggregate_name == "median") median[name] = t;
        continue;
      }
      auto it = best.find(name);
      if (it == best.end() || t < it->second) best[name] = t;
      if (!median.count(name)) median[name] = t;  // one run: its own median
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void ratio(const char* label, const std::string& num, const std::string& den) const {
    auto a = best.find(num), b = best.find(den), c = median.find(num), d = median.find(den);
    if (a == best.end() || b == best.end() || c == median.end() || d == median.end()) return;
    printf("  %-52s %6.2f %6.2f\n", label, a->second / b->second, c->second / d->second);
  }
};


}  // namespace

int main(int argc, char** argv) {
  for (const Frame& f : frames)
    if (!conversions_agree(f)) {
      fprintf(stderr, "%s: the conversions differ from the plain loops\n", f.name);
      return 1;
    }
  for (const Frame& f : frames) {
    std::string n = f.name;
    size_t full = 4 * static_cast<size_t>(f.w) * f.h, half = 4 * static_cast<size_t>(f.w / 2) * f.h;
    benchmark::RegisterBenchmark(("memcpy_full/" + n).c_str(), copy, full, false)
        ->ComputeStatistics("min", fastest);
    benchmark::RegisterBenchmark(("memcpy_half/" + n).c_str(), copy, half, false)
        ->ComputeStatistics("min", fastest);
    benchmark::RegisterBenchmark(("memcpy_frame/" + n).c_str(), copy, plain_stride(f.w) * f.h, false)
        ->ComputeStatistics("min", fastest);
    benchmark::RegisterBenchmark(("memcpy_frame_full/" + n).c_str(), copy, plain_stride(f.w) * f.h + full, false)
        ->ComputeStatistics("min", fastest);
    benchmark::RegisterBenchmark(("memcpy_frame_half/" + n).c_str(), copy, plain_stride(f.w) * f.h + half, false)
        ->ComputeStatistics("min", fastest);
    benchmark::RegisterBenchmark(("bgr24_to_argb32/" + n).c_str(), convert, f, bgr24_to_argb32, false, false)
        ->ComputeStatistics("min", fastest);
    benchmark::RegisterBenchmark(("words_bgr24/" + n).c_str(), convert, f, words_bgr24, false, false)
        ->ComputeStatistics("min", fastest);
    benchmark::RegisterBenchmark(("plain_bgr24/" + n).c_str(), convert, f, plain_bgr24_to_argb32, false, false)
        ->ComputeStatistics("min", fastest);
    benchmark::RegisterBenchmark(("halves_to_argb32/" + n).c_str(), convert, f, halves_to_argb32, true, false)
        ->ComputeStatistics("min", fastest);
    benchmark::RegisterBenchmark(("words_halves/" + n).c_str(), convert, f, words_halves, true, false)
        ->ComputeStatistics("min", fastest);
    benchmark::RegisterBenchmark(("plain_halves/" + n).c_str(), convert, f, plain_halves_to_argb32, true, false)
        ->ComputeStatistics("min", fastest);
    // The target's pair again with cold caches on both sides; fewer calls
    // (each is preceded by the untimed 64 MiB write).
    benchmark::RegisterBenchmark(("cold_memcpy_full/" + n).c_str(), copy, full, true)
        ->ComputeStatistics("min", fastest)->Iterations(20);
    benchmark::RegisterBenchmark(("cold_memcpy_half/" + n).c_str(), copy, half, true)
        ->ComputeStatistics("min", fastest)->Iterations(20);
    benchmark::RegisterBenchmark(("cold_bgr24_to_argb32/" + n).c_str(), convert, f, bgr24_to_argb32, false, true)
        ->ComputeStatistics("min", fastest)->Iterations(20);
    benchmark::RegisterBenchmark(("cold_halves_to_argb32/" + n).c_str(), convert, f, halves_to_argb32, true, true)
        ->ComputeStatistics("min", fastest)->Iterations(20);
  }
  benchmark::Initialize(&argc, argv);
  BestTimes rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  printf("\nratios: best repetition, median repetition (target: conversion <= 2.00 x memcpy of the\n"
         "picture bytes it writes; the other memcpy references for comparison)\n");
  for (const Frame& f : frames) {
    std::string n = f.name;
    printf("%s\n", f.name);
    rep.ratio("bgr24_to_argb32 / memcpy of its 4wh bytes", "bgr24_to_argb32/" + n, "memcpy_full/" + n);
    rep.ratio("halves_to_argb32 / memcpy of its 4(w/2)h bytes", "halves_to_argb32/" + n, "memcpy_half/" + n);
    rep.ratio("bgr24_to_argb32 / memcpy of the host frame", "bgr24_to_argb32/" + n, "memcpy_frame/" + n);
    rep.ratio("halves_to_argb32 / memcpy of the host frame", "halves_to_argb32/" + n, "memcpy_frame/" + n);
    rep.ratio("bgr24_to_argb32 / memcpy of frame + picture bytes", "bgr24_to_argb32/" + n, "memcpy_frame_full/" + n);
    rep.ratio("halves_to_argb32 / memcpy of frame + picture bytes", "halves_to_argb32/" + n,
              "memcpy_frame_half/" + n);
    rep.ratio("cold caches: bgr24_to_argb32 / memcpy of 4wh", "cold_bgr24_to_argb32/" + n, "cold_memcpy_full/" + n);
    rep.ratio("cold caches: halves_to_argb32 / memcpy of 4(w/2)h", "cold_halves_to_argb32/" + n,
              "cold_memcpy_half/" + n);
    rep.ratio("word loop bgr24 / memcpy", "words_bgr24/" + n, "memcpy_full/" + n);
    rep.ratio("word loop halves / memcpy", "words_halves/" + n, "memcpy_half/" + n);
    rep.ratio("speed-up over the plain bgr24 loop", "plain_bgr24/" + n, "bgr24_to_argb32/" + n);
    rep.ratio("speed-up over the plain halves loop", "plain_halves/" + n, "halves_to_argb32/" + n);
  }
  benchmark::Shutdown();
  return 0;
}
