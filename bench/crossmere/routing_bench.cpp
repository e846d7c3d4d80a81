// Store and mix of one block against memcpy of the same bytes, same run.
// Compare the figures of one size: store/memcpy and mix/memcpy.
#include <benchmark/benchmark.h>
#include <string.h>

#include <vector>

#include "routing_slots.h"

namespace {

// Times store_block and mix_block on slot 0 against a plain memcpy of equally sized blocks. Each
// benchmark reads frames and channels from its two arguments, fills its buffer with repeatable
// samples, loops, then reports bytes so throughputs compare. The slot must be stored before mixing
// and is released after the loop.
std::vector<int16_t> block(int n, int ch) {
  std::vector<int16_t> b(static_cast<size_t>(n) * ch);
  for (size_t k = 0; k < b.size(); ++k) b[k] = static_cast<int16_t>((k * 2654435761u) >> 17);
  return b;
}

void set_bytes(benchmark::State& st, int n, int ch) {
  // Widening before multiplying keeps the product out of int: 48000 * 8 * 2 is 768000 bytes an
  // iteration, past 32 bits within 2800 iterations.
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * n * ch * 2);
}

void BM_memcpy(benchmark::State& st) {
  int n = static_cast<int>(st.range(0)), ch = static_cast<int>(st.range(1));
  std::vector<int16_t> a = block(n, ch), b(a.size());
  for (auto _ : st) {
    memcpy(b.data(), a.data(), a.size() * 2);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  set_bytes(st, n, ch);
}

void BM_store(benchmark::State& st) {
  int n = static_cast<int>(st.range(0)), ch = static_cast<int>(st.range(1));
  std::vector<int16_t> src = block(n, ch), a = src;
  store_block(0, a.data(), n, ch);  // shape the slot once: a steady stream
  for (auto _ : st) {
    store_block(0, a.data(), n, ch);
    benchmark::DoNotOptimize(a.data());
    benchmark::ClobberMemory();
  }
  set_bytes(st, n, ch);
  release_slots();
}

void BM_mix(benchmark::State& st) {
  int n = static_cast<int>(st.range(0)), ch = static_cast<int>(st.range(1));
  std::vector<int16_t> a = block(n, ch);
  store_block(0, a.data(), n, ch);
  // The store took a writable pointer, so the samples are regenerated before mixing starts.
  a = block(n, ch);
  for (auto _ : st) {
    mix_block(0, a.data(), n, ch);
    benchmark::DoNotOptimize(a.data());
    benchmark::ClobberMemory();
  }
  set_bytes(st, n, ch);
  release_slots();
}

// One list for all three keeps sizes matched: 5880 and 768000 bytes.
#define SIZES ->Args({1470, 2})->Args({48000, 8})
BENCHMARK(BM_memcpy) SIZES;
BENCHMARK(BM_store) SIZES;
BENCHMARK(BM_mix) SIZES;

}  // namespace

BENCHMARK_MAIN();
