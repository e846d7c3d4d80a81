// The machine's reference for the writing pass's scaling: a plain per-pixel
// pass of about the writing pass's one-thread cost, written in place, split
// as the passes split, that the compiler vectorises by itself. Each pixel
// takes kDivisions independent double divisions of its blue byte and keeps
// their sum's low byte in blue. Its scaling from one thread to all is what
// this machine gives such a loop, so the writing pass's scaling reads
// against it: what falls short of it is ours, not the machine's.
#pragma once
#include <stdint.h>

namespace machine_reference {

// 14 divisions a pixel cost about what the writing pass costs (AVX2 on the
// x86-64 machine it was tuned on); the benchmark prints the ratio of the two
// one-thread times beside the scalings.
const int kDivisions = 14;

// Loop body shared by both builds of the pass below. `omp simd` because the
// -O2 cost model leaves this loop scalar; the arithmetic is plain.
inline __attribute__((always_inline)) void divide_span(uint32_t* px, int32_t count) {
#pragma omp simd
  for (int32_t n = 0; n < count; ++n) {
    const uint32_t w = px[n];
    const double x = static_cast<double>(static_cast<int32_t>(w & 0xFF)) + 1;
    double s = 0;
#pragma GCC unroll 16
    for (int k = 0; k < kDivisions; ++k) s += (x + k) / (x + (k + 1));
    px[n] = (w & 0xFFFFFF00u) | (static_cast<uint32_t>(static_cast<int32_t>(s)) & 0xFF);
  }
}

// The same loop vectorised for AVX2, as wide as the module's AVX2 kernel;
// call only where cpu_runs_avx2() is true.
__attribute__((target("avx2"), noinline)) inline void divide_span_avx2(uint32_t* px,
                                                                       int32_t count) {
  divide_span(px, count);
}

__attribute__((noinline)) inline void divide_span_sse2(uint32_t* px, int32_t count) {
  divide_span(px, count);
}

}  // namespace machine_reference
