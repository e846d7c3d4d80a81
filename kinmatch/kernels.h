// Per-thread pixel kernels of the colour module: what one worker thread does
// to its contiguous block of pixels, and which kernels this CPU runs. The
// OpenMP passes split the buffer and call these; the kernels themselves
// never fork, allocate or touch anything outside the pixels they are given.
//
// Every kernel gives bit-identical results to its scalar twin: same double
// operations in the same order, no fused multiply-add, no reciprocals, and
// the same not-a-number behaviour.
//   kernels_scalar.cpp  the scalar kernels, written straight from the rules
//   kernels_sse2.cpp    SSE2, the baseline of both builds (x86-64, i686 -msse2)
//   kernels_avx2.cpp    AVX2, built for it alone; call only where cpu_runs_avx2()
//   kernel_choice.cpp   the CPU check and the run-time choice
#pragma once
#include <stdint.h>

// Pixels are little-endian words 0xAARRGGBB; alpha 0 means "not visible".

// Exact integer sums of the visible pixels; doubles hold them without loss.
struct ColorSums {
  int32_t count;
  double red, green, blue;
};

// Steering values of one matching call, computed before the writing pass.
struct MatchParams {
  double hue_shift;
  double saturation_ratio;
  double value_ratio;
  double mix;
  double gain;
};

// Writing kernel: recolours the visible pixels of [px, px + count) in place.
typedef void (*MatchSpanFn)(uint32_t* px, int32_t count, const MatchParams* p);
// Measuring kernel: count and sums of the visible pixels of [px, px + count).
typedef ColorSums (*MeasureSpanFn)(const uint32_t* px, int32_t count);
// Measuring kernel over a rectangle of `rows` rows of `columns` pixels each,
// the first starting at `first`, row starts `row_stride` pixels apart
// (row_stride >= columns): one call for a thread's whole block of columns,
// sums kept across rows. Reads the rectangle's pixels only, never the words
// between its rows.
typedef ColorSums (*MeasureRectSpanFn)(const uint32_t* first, int32_t row_stride,
                                       int32_t columns, int32_t rows);

void match_span_scalar(uint32_t* px, int32_t count, const MatchParams* p);
ColorSums measure_span_scalar(const uint32_t* px, int32_t count);
ColorSums measure_rect_span_scalar(const uint32_t* first, int32_t row_stride,
                                   int32_t columns, int32_t rows);

void match_span_sse2(uint32_t* px, int32_t count, const MatchParams* p);
ColorSums measure_span_sse2(const uint32_t* px, int32_t count);
ColorSums measure_rect_span_sse2(const uint32_t* first, int32_t row_stride,
                                 int32_t columns, int32_t rows);

void match_span_avx2(uint32_t* px, int32_t count, const MatchParams* p);
ColorSums measure_span_avx2(const uint32_t* px, int32_t count);
ColorSums measure_rect_span_avx2(const uint32_t* first, int32_t row_stride,
                                 int32_t columns, int32_t rows);

// The CPU has AVX2 and the system saves the 256-bit registers on a switch.
bool cpu_runs_avx2();

// The fastest kernels this CPU runs, chosen once at first use and fixed for
// the life of the module. The passes call these; the tests and benchmarks
// call each kernel above directly.
MatchSpanFn best_match_span();
MeasureSpanFn best_measure_span();
MeasureRectSpanFn best_measure_rect_span();
