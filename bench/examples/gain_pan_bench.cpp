// GainPan's sound path per block against memcpy of the same float bytes
// (both channels), measured in the same run: steady settings, a setting
// changing every block (the ramp), and a width other than 100 %.
// Compare the figures of one size: process/memcpy.
#include <benchmark/benchmark.h>
#include <string.h>

#include <vector>

#include "gain_pan_dsp.h"

namespace {

std::vector<float> channel(int n, unsigned seed) {
  std::vector<float> c(n);
  for (int i = 0; i < n; ++i) c[i] = static_cast<float>(((i + seed) * 2654435761u) >> 17) / 32768.0f - 1.0f;
  return c;
}

void set_bytes(benchmark::State& st, int n) { st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * n * 8); }

void BM_memcpy(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  std::vector<float> l = channel(n, 1), r = channel(n, 2), ol(n), orr(n);
  for (auto _ : st) {
    memcpy(ol.data(), l.data(), n * sizeof(float));
    memcpy(orr.data(), r.data(), n * sizeof(float));
    benchmark::DoNotOptimize(ol.data());
    benchmark::DoNotOptimize(orr.data());
    benchmark::ClobberMemory();
  }
  set_bytes(st, n);
}

// mode 0: steady gain and pan; 1: the gain moves every block; 2: width 150 %.
void BM_process(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0)), mode = static_cast<int>(st.range(1));
  std::vector<float> l = channel(n, 1), r = channel(n, 2), ol(n), orr(n);
  GainPanDsp dsp;
  gain_pan_init(dsp);
  gain_pan_set(dsp, GP_GAIN, 0.75f);
  gain_pan_set(dsp, GP_PAN, 0.6f);
  if (mode == 2) gain_pan_set(dsp, GP_WIDTH, 0.75f);
  gain_pan_reset(dsp);
  bool flip = false;
  for (auto _ : st) {
    if (mode == 1) gain_pan_set(dsp, GP_GAIN, (flip = !flip) ? 0.7f : 0.75f);
    gain_pan_process(dsp, l.data(), r.data(), ol.data(), orr.data(), n);
    benchmark::DoNotOptimize(ol.data());
    benchmark::DoNotOptimize(orr.data());
    benchmark::ClobberMemory();
  }
  set_bytes(st, n);
}

BENCHMARK(BM_memcpy)->Arg(1600)->Arg(8192);
BENCHMARK(BM_process)->Args({1600, 0})->Args({1600, 1})->Args({1600, 2})->Args({8192, 0})->Args({8192, 1})
    ->Args({8192, 2});

}  // namespace

BENCHMARK_MAIN();
