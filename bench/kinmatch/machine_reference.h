// The machine's references for the writing pass's scaling: plain per-pixel
// passes of about the writing pass's one-thread cost, written in place,
// split as the passes split, that the compiler vectorises by itself. Their
// scaling from one thread to all is what this machine gives such loops, so
// the writing pass's scaling reads against them. There are two, because the
// machine does not give every loop the same:
//   divide_span        waits on the divider: independent double divisions,
//                      few other instructions, most execution ports idle;
//   multiply_add_span  keeps the multiply and add ports busy, as the writing
//                      kernel keeps its ports busy (it is bound by how many
//                      instructions a core issues, not by its 5 divisions).
// Each keeps a byte of its result in blue, so the work cannot be dropped.
#pragma once
#include <stdint.h>

namespace machine_reference {

// 14 divisions, or 5 steps of 12 multiply-adds, a pixel cost about what the
// writing pass costs (AVX2 on the x86-64 machine they were tuned on); the
// benchmark prints the ratio of the one-thread times beside the scalings.
const int kDivisions = 14;
const int kMultiplyAddSteps = 5;
const int kChains = 12;  // independent multiply-add chains a pixel

// Loop bodies shared by both builds of each pass below. `omp simd` because
// the -O2 cost model leaves these loops scalar; the arithmetic is plain.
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

inline __attribute__((always_inline)) void multiply_add_span(uint32_t* px, int32_t count) {
#pragma omp simd
  for (int32_t n = 0; n < count; ++n) {
    const uint32_t w = px[n];
    const double x = static_cast<double>(static_cast<int32_t>(w & 0xFF)) * (1.0 / 512) + 0.25;
    double chain[kChains];
#pragma GCC unroll 16
    for (int j = 0; j < kChains; ++j) chain[j] = x + j;
#pragma GCC unroll 16
    for (int k = 0; k < kMultiplyAddSteps; ++k)
#pragma GCC unroll 16
      for (int j = 0; j < kChains; ++j) chain[j] = chain[j] * x + 0.5;
    double s = 0;
#pragma GCC unroll 16
    for (int j = 0; j < kChains; ++j) s += chain[j];
    px[n] = (w & 0xFFFFFF00u) | (static_cast<uint32_t>(static_cast<int32_t>(s * 16)) & 0xFF);
  }
}

// The same loops vectorised for AVX2, as wide as the module's AVX2 kernel;
// call only where cpu_runs_avx2() is true.
__attribute__((target("avx2"), noinline)) inline void divide_span_avx2(uint32_t* px,
                                                                       int32_t count) {
  divide_span(px, count);
}

__attribute__((noinline)) inline void divide_span_sse2(uint32_t* px, int32_t count) {
  divide_span(px, count);
}

__attribute__((target("avx2"), noinline)) inline void multiply_add_span_avx2(uint32_t* px,
                                                                             int32_t count) {
  multiply_add_span(px, count);
}

__attribute__((noinline)) inline void multiply_add_span_sse2(uint32_t* px, int32_t count) {
  multiply_add_span(px, count);
}

}  // namespace machine_reference
