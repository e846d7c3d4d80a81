// Per-thread pixel kernels of the colour module: what one worker thread does
// to its contiguous block of pixels. The OpenMP passes split the buffer and
// call these; the kernels themselves never fork, allocate or touch anything
// outside [px, px + count).
//
// Every kernel gives bit-identical results to the scalar one: same double
// operations in the same order, no fused multiply-add, no reciprocals, and
// the same not-a-number behaviour.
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

typedef void (*MatchSpanFn)(uint32_t* px, int32_t count, const MatchParams* p);
typedef ColorSums (*MeasureSpanFn)(const uint32_t* px, int32_t count);
// A rectangle of `rows` rows of `columns` pixels each, the first starting at
// `first`, row starts `row_stride` pixels apart (row_stride >= columns):
// one call for a thread's whole block of columns, sums kept across rows.
// Reads the rectangle's pixels only, never the words between its rows.
typedef ColorSums (*MeasureRectSpanFn)(const uint32_t* first, int32_t row_stride,
                                       int32_t columns, int32_t rows);

void match_span_scalar(uint32_t* px, int32_t count, const MatchParams* p);
ColorSums measure_span_scalar(const uint32_t* px, int32_t count);
ColorSums measure_rect_span_scalar(const uint32_t* first, int32_t row_stride,
                                   int32_t columns, int32_t rows);

// The fastest kernels this CPU runs, chosen once at first use.
MatchSpanFn best_match_span();
MeasureSpanFn best_measure_span();
MeasureRectSpanFn best_measure_rect_span();
