// The audio command's own work against memcpy of the same bytes, same run:
//  - BM_memcpy_file: one memcpy of a 10-second stereo file's samples;
//  - BM_host_blocks: that file read from memory, cut into 30 fps blocks and
//    written to memory, with a chain that does nothing (a 1 MB chunk of
//    blocks read and written at a time; a file this short, in turn on one
//    thread);
//  - BM_host_blocks_handover: the same with each block copied into a
//    buffer of the chain's own and back, as the test host hands a block to
//    a filter DLL (one hand-over, as for one filter);
//  - BM_host_blocks_stdio: the same file read through stdio from the page
//    cache and written to /dev/null (the program reads and writes Win32
//    handles the same way, a chunk a call).
// The ratios (of medians, with --benchmark_repetitions) are printed after the table.
//  - BM_one_hour_three_filters: one hour of 44.1 kHz stereo through three
//    patch bay objects (store slot 0, mix slot 0, mix slot 0), with the
//    filters' own time measured around their calls: host_s, filters_s and
//    host_per_filters say how the host's share compares (an hour is many
//    chunks: read ahead and written behind on the file thread).
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "audio_run.h"
#include "routing_slots.h"

namespace {

const uint32_t RATE = 44100;

std::vector<uint8_t> stereo_file(uint32_t frames) {
  WavFormat f;
  f.channels = 2;
  f.rate = RATE;
  uint8_t h[WAV_HEADER_MAX];
  int len = wav_header(f, frames, h);
  std::vector<uint8_t> file(h, h + len);
  file.resize(len + static_cast<size_t>(frames) * 4);
  uint32_t x = 12345;
  for (size_t i = len; i < file.size(); ++i) file[i] = static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
  return file;
}

// A sink that keeps the last bytes only (the output of an hour is not kept),
// at the price of one memcpy a write, as a buffered file write costs.
struct ScratchSink {
  std::vector<uint8_t> buf = std::vector<uint8_t>(1 << 20);
  size_t pos = 0;
};
bool scratch_write(void* ctx, const uint8_t* p, size_t n) {
  auto* s = static_cast<ScratchSink*>(ctx);
  while (n) {
    if (s->pos == s->buf.size()) s->pos = 0;
    size_t k = n < s->buf.size() - s->pos ? n : s->buf.size() - s->pos;
    memcpy(s->buf.data() + s->pos, p, k);
    s->pos += k;
    p += k;
    n -= k;
  }
  return true;
}

bool do_nothing(void*, int16_t* s, uint32_t, int, int, int) {
  benchmark::DoNotOptimize(s);
  return true;
}

struct Handover {
  std::vector<int16_t> own = std::vector<int16_t>(1 << 16);
};
bool hand_over(void* ctx, int16_t* s, uint32_t n, int ch, int, int) {
  auto* h = static_cast<Handover*>(ctx);
  size_t bytes = static_cast<size_t>(n) * ch * 2;
  int16_t* own = h->own.data();
  memcpy(own, s, bytes);
  benchmark::DoNotOptimize(own);
  memcpy(s, own, bytes);
  return true;
}

RunStatus run_file(const std::vector<uint8_t>& file, ScratchSink& sink, const BlockHandler& h,
                   std::vector<int16_t>& buffer, int* blocks) {
  MemoryCursor c{file.data(), file.size(), 0};
  WavReader r;
  if (wav_open(r, memory_source(c)) != WAV_OK) return RUN_READ_FAILED;
  BlockPlan plan;
  if (make_block_plan(plan, r.format.rate, r.frames, FrameRate{30, 1}, 2) != PLAN_OK) return RUN_READ_FAILED;
  *blocks = plan.blocks;
  return run_blocks(r, ByteSink{scratch_write, &sink}, plan, h, buffer);
}

const std::vector<uint8_t>& ten_seconds() {
  static const std::vector<uint8_t> f = stereo_file(RATE * 10);
  return f;
}

void BM_memcpy_file(benchmark::State& st) {
  const std::vector<uint8_t>& file = ten_seconds();
  size_t bytes = RATE * 10 * 4;
  std::vector<uint8_t> dst(bytes);
  for (auto _ : st) {
    memcpy(dst.data(), file.data() + 44, bytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * bytes));
}

void host_blocks(benchmark::State& st, const BlockHandler& h) {
  const std::vector<uint8_t>& file = ten_seconds();
  ScratchSink sink;
  std::vector<int16_t> buffer;
  int blocks = 0;
  for (auto _ : st) {
    if (run_file(file, sink, h, buffer, &blocks) != RUN_OK) st.SkipWithError("run failed");
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * RATE * 10 * 4);
  st.counters["blocks"] = blocks;
}

void BM_host_blocks(benchmark::State& st) { host_blocks(st, BlockHandler{do_nothing, nullptr}); }

void BM_host_blocks_handover(benchmark::State& st) {
  Handover h;
  host_blocks(st, BlockHandler{hand_over, &h});
}

// The same through stdio as the program runs it: the file read back from
// the page cache with a 1 MB buffer, the output written to /dev/null.
void BM_host_blocks_stdio(benchmark::State& st) {
  const std::vector<uint8_t>& file = ten_seconds();
  char path[] = "/tmp/headless_bench_XXXXXX";
  int fd = mkstemp(path);
  FILE* w = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (!w || fwrite(file.data(), 1, file.size(), w) != file.size() || fclose(w) != 0) {
    st.SkipWithError("cannot write the temporary file");
    return;
  }
  FILE* sink = fopen("/dev/null", "wb");
  std::vector<char> in_buf(1 << 20), out_buf(1 << 20);
  setvbuf(sink, out_buf.data(), _IOFBF, out_buf.size());
  std::vector<int16_t> buffer;
  int blocks = 0;
  for (auto _ : st) {
    FILE* in = fopen(path, "rb");
    setvbuf(in, in_buf.data(), _IOFBF, in_buf.size());
    ByteSource src;
    WavReader r;
    BlockPlan plan;
    if (!file_source(in, src) || wav_open(r, src) != WAV_OK ||
        make_block_plan(plan, r.format.rate, r.frames, FrameRate{30, 1}, 2) != PLAN_OK ||
        run_blocks(r, file_sink(sink), plan, BlockHandler{do_nothing, nullptr}, buffer) != RUN_OK)
      st.SkipWithError("run failed");
    blocks = plan.blocks;
    fclose(in);
  }
  fclose(sink);
  remove(path);
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * RATE * 10 * 4);
  st.counters["blocks"] = blocks;
}

struct Timed {
  double filter_seconds = 0;
};
bool three_filters(void* ctx, int16_t* s, uint32_t n, int ch, int, int) {
  auto* t = static_cast<Timed*>(ctx);
  auto a = std::chrono::steady_clock::now();
  bool ok = store_block(0, s, static_cast<int>(n), ch) == ROUTE_OK && mix_block(0, s, static_cast<int>(n), ch) == ROUTE_OK &&
            mix_block(0, s, static_cast<int>(n), ch) == ROUTE_OK;
  t->filter_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
  return ok;
}

void BM_one_hour_three_filters(benchmark::State& st) {
  static const std::vector<uint8_t> hour = stereo_file(RATE * 3600);
  ScratchSink sink;
  std::vector<int16_t> buffer;
  int blocks = 0;
  double total = 0, filters = 0;
  for (auto _ : st) {
    Timed t;
    auto a = std::chrono::steady_clock::now();
    if (run_file(hour, sink, BlockHandler{three_filters, &t}, buffer, &blocks) != RUN_OK) st.SkipWithError("run failed");
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
    filters += t.filter_seconds;
  }
  release_slots();
  double n = static_cast<double>(st.iterations());
  st.counters["blocks"] = blocks;
  st.counters["host_s"] = (total - filters) / n;
  st.counters["filters_s"] = filters / n;
  st.counters["host_per_filters"] = (total - filters) / filters;
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * RATE * 3600 * 4);
}

BENCHMARK(BM_memcpy_file);
BENCHMARK(BM_host_blocks);
BENCHMARK(BM_host_blocks_handover);
BENCHMARK(BM_host_blocks_stdio);
BENCHMARK(BM_one_hour_three_filters)->Unit(benchmark::kMillisecond)->Iterations(2);

// Prints the table as usual, then each figure over its reference.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> times;
  void ReportRuns(const std::vector<Run>& runs) override {
    // One figure a benchmark: the run itself, or the median of repetitions.
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median")
        times[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  double ref = rep.times["BM_memcpy_file"];
  if (ref > 0) {
    for (const char* name : {"BM_host_blocks", "BM_host_blocks_handover", "BM_host_blocks_stdio"})
      if (rep.times.count(name)) printf("%s / BM_memcpy_file = %.2f\n", name, rep.times[name] / ref);
  }
  benchmark::Shutdown();
  return 0;
}
