// Colour module passes against their references, in one run, on fully
// visible 1080p and 2160p frames of natural-looking and random content:
//   writing  - the plain scalar kernel of plain_kernels.h, the module's scalar kernel,
//              the vector kernels, and match_pixels (one thread, all);
//   scaling  - match_pixels and the two machine references of
//              machine_reference.h, alternately, one thread and all, several
//              rounds, best of each;
//   measuring - the vector kernels, measure_pixels (Kinmatch's pass) and
//              measure_rect over the whole frame (SetColor's pass);
//   references - the plain kernels, memcpy and a read-only pass, one thread
//              and all threads (an OpenMP loop split like the passes), and
//              a read-only pass split by columns as SetColor's pass is.
// The table printed at the end gives each figure as a ratio to its reference.
// Then, for natural 1080p (skip with --per_thread_runs=0), each thread's
// kernel time inside the region against the same block's time alone, for
// the writing pass's kernel and the machine references: where the
// scalings part, this says which threads lose and how much.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench_params.h"
#include "color_passes.h"
#include "kernels.h"
#include "machine_reference.h"
#include "plain_kernels.h"
#include "test_pictures.h"

namespace {

// Rounds of the scaling pair. The machine is shared: a team of all threads
// nearly always finds some of its threads waiting for a processor, so a mean
// over runs measures the other work. Each round keeps its fastest run, and
// the figure is the best round, spread over the same minutes as the other's.
const int kScalingRounds = 10;
const int kRoundIterations[2] = {3, 20};  // one thread, all threads

struct Frame {
  const char* name;
  int32_t width, height;
};
const Frame kFrames[] = {{"1080p", 1920, 1080}, {"2160p", 3840, 2160}};
const char* const kContents[] = {"natural", "random"};

std::vector<uint32_t> make_content(const char* content, const Frame& f) {
  if (strcmp(content, "natural") == 0)
    return test_pictures::natural_picture(f.width, f.height, 1, true);
  return test_pictures::random_words(static_cast<size_t>(f.width) * f.height, 2, true);
}

typedef std::function<void(uint32_t* px, int32_t n)> PixelJob;
typedef void (*SpanJob)(uint32_t* px, int32_t n);

// The machine references in the instruction set of the module's own choice.
SpanJob divide_reference() {
  return cpu_runs_avx2() ? machine_reference::divide_span_avx2
                         : machine_reference::divide_span_sse2;
}

SpanJob multiply_add_reference() {
  return cpu_runs_avx2() ? machine_reference::multiply_add_span_avx2
                         : machine_reference::multiply_add_span_sse2;
}

void kernel_span(uint32_t* px, int32_t n) { best_match_span()(px, n, &kParams); }

// Runs `job` on `threads` OpenMP threads, each on its static share.
void in_blocks(int threads, uint32_t* px, int32_t n, const PixelJob& job) {
  if (threads == 1) return job(px, n);
#pragma omp parallel num_threads(threads)
  {
    const IterationBlock b = static_block(n, omp_get_thread_num(), omp_get_num_threads());
    if (b.begin < b.end) job(px + b.begin, b.end - b.begin);
  }
}

// Reads every word once as SetColor's pass does: each of `threads` threads
// its block of whole columns, row after row. Against the plain read, it
// shows what that pattern costs by itself.
void read_columns(int threads, const uint32_t* px, int32_t width, int32_t height) {
#pragma omp parallel num_threads(threads)
  {
    const IterationBlock b = static_block(width, omp_get_thread_num(), omp_get_num_threads());
    uint32_t x = 0;
    for (int32_t y = 0; y < height; ++y)
      x += plain::read_span(px + static_cast<ptrdiff_t>(y) * width + b.begin, b.end - b.begin);
    benchmark::DoNotOptimize(x);
  }
}

// Writing jobs change their input: each iteration starts from a fresh copy,
// made outside the timed part.
void bench_write(benchmark::State& st, const std::vector<uint32_t>* src, int threads,
                 PixelJob job) {
  std::vector<uint32_t> work = *src;
  omp_set_num_threads(threads);
  const int32_t n = static_cast<int32_t>(src->size());
  for (auto _ : st) {
    st.PauseTiming();
    memcpy(work.data(), src->data(), src->size() * 4);
    st.ResumeTiming();
    job(work.data(), n);
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * n * 4);
}

// bench_write that also keeps its fastest iteration, as the counter best_ms.
void bench_write_best(benchmark::State& st, const std::vector<uint32_t>* src, int threads,
                      PixelJob job) {
  std::vector<uint32_t> work = *src;
  omp_set_num_threads(threads);
  const int32_t n = static_cast<int32_t>(src->size());
  double best = 1e9;
  for (auto _ : st) {
    st.PauseTiming();
    memcpy(work.data(), src->data(), src->size() * 4);
    st.ResumeTiming();
    const double t0 = omp_get_wtime();
    job(work.data(), n);
    benchmark::ClobberMemory();
    best = std::min(best, omp_get_wtime() - t0);
  }
  st.counters["best_ms"] = best * 1e3;
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * n * 4);
}

void bench_read(benchmark::State& st, std::vector<uint32_t>* src, int threads, PixelJob job) {
  omp_set_num_threads(threads);
  const int32_t n = static_cast<int32_t>(src->size());
  for (auto _ : st) {
    job(src->data(), n);
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * n * 4);
}

// Keeps the seconds per iteration of every benchmark, for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
      std::string name = r.benchmark_name();
      const std::string suffix = "/real_time";
      if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
      // Rounds of one figure share its name.
      const size_t round = name.find("/round:");
      if (round != std::string::npos) name.resize(round);
      // Best of the repetitions: other work on the machine only ever slows a
      // run. Where a benchmark kept its fastest iteration, that counts.
      const auto best = r.counters.find("best_ms");
      const double t = best != r.counters.end()
                           ? best->second.value / 1e3
                           : r.real_accumulated_time / static_cast<double>(r.iterations);
      auto it = seconds.find(name);
      if (it == seconds.end() || t < it->second) seconds[name] = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

std::string key(const char* what, const char* content, const Frame& f, int threads) {
  return std::string(what) + "/" + content + "/" + f.name + "/threads:" + std::to_string(threads);
}

void print_ratio(const RatioReporter& rep, const char* label, const std::string& num,
                 const std::string& den) {
  auto a = rep.seconds.find(num), b = rep.seconds.find(den);
  if (a == rep.seconds.end() || b == rep.seconds.end()) return;  // filtered out
  printf("  %-52s %7.2f\n", label, a->second / b->second);
}

// The scalings side by side: speed-up from 1 thread to `all`, and as a
// fraction of linear; `what` names the figures in rep (key without threads).
void print_scalings(const RatioReporter& rep, const std::function<std::string(const char*, int)>& k,
                    int all) {
  auto get = [&](const char* what, int threads) {
    auto it = rep.seconds.find(k(what, threads));
    return it == rep.seconds.end() ? 0.0 : it->second;
  };
  const double p1 = get("write_pass", 1), pa = get("write_pass", all);
  if (p1 == 0 || pa == 0) return;  // filtered out
  const struct {
    const char* what;
    const char* label;
  } rows[] = {
      {"write_reference_divide", "divide reference"},
      {"write_reference_multiply_add", "multiply-add reference"},
      {"write_pass", "pass"},
  };
  for (const auto& row : rows) {
    const double t1 = get(row.what, 1), ta = get(row.what, all);
    if (t1 == 0 || ta == 0) continue;
    if (row.what != rows[2].what)
      printf("  %-52s %7.2f\n", ("write 1 thread: pass / " + std::string(row.label) + " time").c_str(),
             p1 / t1);
  }
  for (const auto& row : rows) {
    const double t1 = get(row.what, 1), ta = get(row.what, all);
    if (t1 == 0 || ta == 0) continue;
    printf("  %-52s %7.2f  (%.2f of linear)\n",
           ("write: scaling of " + std::string(row.label) + ", 1 / all").c_str(), t1 / ta,
           t1 / ta / all);
  }
}

// Each thread's kernel time inside a region of `threads`, best of `runs`,
// against the best time of the same block run alone (on the calling thread,
// nothing else running). Every thread restores its own block before the
// region's barrier, as the measuring pass before it would leave it.
struct ThreadTimes {
  std::vector<double> alone, together;
};

ThreadTimes per_thread_times(const std::vector<uint32_t>& src, SpanJob job, int threads, int runs) {
  const int32_t n = static_cast<int32_t>(src.size());
  std::vector<uint32_t> work = src;
  ThreadTimes tt;
  tt.alone.assign(threads, 1e9);
  tt.together.assign(threads, 1e9);
  for (int r = 0; r < runs; ++r) {
    for (int t = 0; t < threads; ++t) {
      const IterationBlock b = static_block(n, t, threads);
      memcpy(work.data() + b.begin, src.data() + b.begin, static_cast<size_t>(b.end - b.begin) * 4);
      const double t0 = omp_get_wtime();
      job(work.data() + b.begin, b.end - b.begin);
      tt.alone[t] = std::min(tt.alone[t], omp_get_wtime() - t0);
    }
#pragma omp parallel num_threads(threads)
    {
      const int t = omp_get_thread_num();
      const IterationBlock b = static_block(n, t, threads);
      memcpy(work.data() + b.begin, src.data() + b.begin, static_cast<size_t>(b.end - b.begin) * 4);
#pragma omp barrier
      const double t0 = omp_get_wtime();
      job(work.data() + b.begin, b.end - b.begin);
      const double d = omp_get_wtime() - t0;
      tt.together[t] = std::min(tt.together[t], d);
    }
  }
  return tt;
}

void print_thread_times(const char* label, const ThreadTimes& tt) {
  double lo = 1e9, hi = 0, sum = 0;
  printf("  %s, ms alone / in the region (ratio):\n   ", label);
  for (size_t t = 0; t < tt.alone.size(); ++t) {
    const double q = tt.together[t] / tt.alone[t];
    lo = std::min(lo, q), hi = std::max(hi, q), sum += q;
    printf(" %.2f/%.2f (%.2f)", tt.alone[t] * 1e3, tt.together[t] * 1e3, q);
    if (t % 5 == 4) printf("\n   ");
  }
  printf(" ratio %.2f to %.2f, mean %.2f\n", lo, hi, sum / tt.alone.size());
}

// The same bits as the scalar kernel, or the figures mean nothing.
bool kernels_agree(const std::vector<uint32_t>& src, const Frame& f) {
  std::vector<uint32_t> a = src, b = src, c = src;
  const int32_t n = static_cast<int32_t>(src.size());
  plain::match_span(a.data(), n, &kParams);
  match_span_scalar(b.data(), n, &kParams);
  match_pixels(c.data(), n, kParams);
  const ColorSums s = measure_pixels(src.data(), n), t = plain::measure_span(src.data(), n);
  const ColorSums u =
      measure_rect(src.data(), f.width, place_rect(f.width, f.height, 0, 0, f.width, f.height));
  return a == b && a == c && s.count == t.count && s.red == t.red && s.green == t.green &&
         s.blue == t.blue && u.count == t.count && u.red == t.red && u.green == t.green &&
         u.blue == t.blue;
}

// --per_thread_runs=N (default 40) is taken out before Google Benchmark
// reads the rest.
int take_per_thread_runs(int* argc, char** argv) {
  int runs = 40;
  const char* flag = "--per_thread_runs=";
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    if (strncmp(argv[i], flag, strlen(flag)) == 0)
      runs = atoi(argv[i] + strlen(flag));
    else
      argv[kept++] = argv[i];
  }
  *argc = kept;
  return runs;
}

}  // namespace

int main(int argc, char** argv) {
  const int per_thread_runs = take_per_thread_runs(&argc, argv);
  const int all = omp_get_max_threads();
  const int thread_counts[] = {1, all};
  std::vector<std::vector<uint32_t>*> keep;

  for (const Frame& f : kFrames) {
    for (const char* content : kContents) {
      std::vector<uint32_t>* src = new std::vector<uint32_t>(make_content(content, f));
      keep.push_back(src);
      std::vector<uint32_t>* copy_target = new std::vector<uint32_t>(src->size());
      keep.push_back(copy_target);
      uint32_t* const d = copy_target->data();
      if (!kernels_agree(*src, f)) {
        fprintf(stderr, "kernels disagree on %s %s\n", content, f.name);
        return 1;
      }
      const PixelRect whole = place_rect(f.width, f.height, 0, 0, f.width, f.height);
      const int32_t width = f.width;
      auto reg = [&](const char* what, int threads, bool writes, PixelJob job,
                     const std::string& suffix = "") {
        const std::string name = key(what, content, f, threads) + suffix;
        benchmark::internal::Benchmark* b =
            !writes ? benchmark::RegisterBenchmark(name.c_str(), bench_read, src, threads, job)
            : suffix.empty()
                ? benchmark::RegisterBenchmark(name.c_str(), bench_write, src, threads, job)
                : benchmark::RegisterBenchmark(name.c_str(), bench_write_best, src, threads, job);
        b->UseRealTime()->Unit(benchmark::kMillisecond);
        return b;
      };

      for (int t : thread_counts) {
        reg("write_plain", t, true, [t](uint32_t* px, int32_t n) {
          in_blocks(t, px, n, [](uint32_t* p, int32_t m) { plain::match_span(p, m, &kParams); });
        });
        reg("memcpy", t, false, [t, d](uint32_t* px, int32_t n) {
          in_blocks(t, px, n, [px, d](uint32_t* p, int32_t m) { plain::copy_span(d + (p - px), p, m); });
        });
        reg("read", t, false, [t](uint32_t* px, int32_t n) {
          in_blocks(t, px, n, [](uint32_t* p, int32_t m) {
            benchmark::DoNotOptimize(plain::read_span(p, m));
          });
        });
        reg("read_columns", t, false, [t, width](uint32_t* px, int32_t n) {
          read_columns(t, px, width, n / width);
        });
        reg("measure_plain", t, false, [t](uint32_t* px, int32_t n) {
          in_blocks(t, px, n, [](uint32_t* p, int32_t m) {
            benchmark::DoNotOptimize(plain::measure_span(p, m));
          });
        });
        reg("measure_kinmatch_pass", t, false, [](uint32_t* px, int32_t n) {
          benchmark::DoNotOptimize(measure_pixels(px, n));
        });
        reg("measure_setcolor_pass", t, false, [width, whole](uint32_t* px, int32_t) {
          benchmark::DoNotOptimize(measure_rect(px, width, whole));
        });
      }
      // The writing pass and the machine reference alternately, round by round.
      for (int round = 0; round < kScalingRounds; ++round) {
        for (int t : thread_counts) {
          const std::string suffix = "/round:" + std::to_string(round);
          const SpanJob divide = divide_reference(), multiply_add = multiply_add_reference();
          const int iterations = kRoundIterations[t == 1 ? 0 : 1];
          reg("write_reference_divide", t, true,
              [t, divide](uint32_t* px, int32_t n) { in_blocks(t, px, n, divide); }, suffix)
              ->Iterations(iterations);
          reg("write_reference_multiply_add", t, true,
              [t, multiply_add](uint32_t* px, int32_t n) { in_blocks(t, px, n, multiply_add); },
              suffix)
              ->Iterations(iterations);
          reg("write_pass", t, true,
              [](uint32_t* px, int32_t n) { match_pixels(px, n, kParams); }, suffix)
              ->Iterations(iterations);
        }
      }
      reg("write_scalar", 1, true,
          [](uint32_t* px, int32_t n) { match_span_scalar(px, n, &kParams); });
      reg("write_sse2", 1, true,
          [](uint32_t* px, int32_t n) { match_span_sse2(px, n, &kParams); });
      reg("measure_sse2", 1, false,
          [](uint32_t* px, int32_t n) { benchmark::DoNotOptimize(measure_span_sse2(px, n)); });
      if (cpu_runs_avx2()) {
        reg("write_avx2", 1, true,
            [](uint32_t* px, int32_t n) { match_span_avx2(px, n, &kParams); });
        reg("measure_avx2", 1, false,
            [](uint32_t* px, int32_t n) { benchmark::DoNotOptimize(measure_span_avx2(px, n)); });
      }
    }
  }

  benchmark::Initialize(&argc, argv);
  RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);

  printf("\nRatios (%d threads = all; kernel choice: %s)\n", all, cpu_runs_avx2() ? "avx2" : "sse2");
  for (const Frame& f : kFrames) {
    for (const char* content : kContents) {
      printf("%s %s\n", content, f.name);
      auto k = [&](const char* what, int t) { return key(what, content, f, t); };
      print_ratio(rep, "write 1 thread: speed-up of sse2 over plain", k("write_plain", 1), k("write_sse2", 1));
      print_ratio(rep, "write 1 thread: speed-up of avx2 over plain", k("write_plain", 1), k("write_avx2", 1));
      print_ratio(rep, "write 1 thread: speed-up of pass over plain", k("write_plain", 1), k("write_pass", 1));
      print_ratio(rep, "write 1 thread: speed-up of the module's scalar kernel over plain", k("write_plain", 1), k("write_scalar", 1));
      print_ratio(rep, "write 1 thread: pass time in memcpy times", k("write_pass", 1), k("memcpy", 1));
      print_ratio(rep, "write all: speed-up of pass over plain", k("write_plain", all), k("write_pass", all));
      print_ratio(rep, "write all: pass time in memcpy times", k("write_pass", all), k("memcpy", all));
      print_scalings(rep, k, all);
      print_ratio(rep, "measure 1 thread: avx2 speed / read speed", k("read", 1), k("measure_avx2", 1));
      print_ratio(rep, "measure 1 thread: sse2 speed / read speed", k("read", 1), k("measure_sse2", 1));
      print_ratio(rep, "measure 1 thread: plain speed / read speed", k("read", 1), k("measure_plain", 1));
      print_ratio(rep, "measure 1 thread: Kinmatch pass speed / read speed", k("read", 1), k("measure_kinmatch_pass", 1));
      print_ratio(rep, "measure 1 thread: SetColor pass speed / read speed", k("read", 1), k("measure_setcolor_pass", 1));
      print_ratio(rep, "measure 1 thread: SetColor speed / column read speed", k("read_columns", 1), k("measure_setcolor_pass", 1));
      print_ratio(rep, "measure all: Kinmatch pass speed / read speed", k("read", all), k("measure_kinmatch_pass", all));
      print_ratio(rep, "measure all: SetColor pass speed / read speed", k("read", all), k("measure_setcolor_pass", all));
      print_ratio(rep, "measure all: SetColor pass speed / column read speed", k("read_columns", all), k("measure_setcolor_pass", all));
      print_ratio(rep, "measure all: column read speed / read speed", k("read", all), k("read_columns", all));
      print_ratio(rep, "measure: scaling of Kinmatch pass, 1 thread / all", k("measure_kinmatch_pass", 1), k("measure_kinmatch_pass", all));
      print_ratio(rep, "measure: scaling of SetColor pass, 1 thread / all", k("measure_setcolor_pass", 1), k("measure_setcolor_pass", all));
    }
  }
  if (per_thread_runs > 0) {
    const std::vector<uint32_t> src = make_content("natural", kFrames[0]);
    printf("\nPer-thread kernel times, natural %s, %d threads, best of %d runs each\n",
           kFrames[0].name, all, per_thread_runs);
    // In turns, so all of them see the same minutes of the shared machine.
    const struct {
      const char* label;
      SpanJob job;
    } jobs[] = {{"writing pass's kernel", kernel_span},
                {"divide reference", divide_reference()},
                {"multiply-add reference", multiply_add_reference()}};
    ThreadTimes best[3];
    const int turns = 4;
    for (int turn = 0; turn < turns; ++turn) {
      for (int j = 0; j < 3; ++j) {
        const ThreadTimes tt = per_thread_times(src, jobs[j].job, all, per_thread_runs / turns);
        if (turn == 0) {
          best[j] = tt;
          continue;
        }
        for (int t = 0; t < all; ++t) {
          best[j].alone[t] = std::min(best[j].alone[t], tt.alone[t]);
          best[j].together[t] = std::min(best[j].together[t], tt.together[t]);
        }
      }
    }
    for (int j = 0; j < 3; ++j) print_thread_times(jobs[j].label, best[j]);
  }
  for (std::vector<uint32_t>* v : keep) delete v;
  benchmark::Shutdown();
  return 0;
}
