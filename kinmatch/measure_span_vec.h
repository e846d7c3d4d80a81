// The vector rectangle kernels, each bit-identical to
// measure_rect_span_scalar. span_dispatch.cpp picks one for
// best_measure_rect_span(); the kernel tests call each directly.
#pragma once
#include "match_span_vec.h"

ColorSums measure_rect_span_sse2(const uint32_t* first, int32_t row_stride,
                                 int32_t columns, int32_t rows);
// Call only where cpu_runs_avx2() is true.
ColorSums measure_rect_span_avx2(const uint32_t* first, int32_t row_stride,
                                 int32_t columns, int32_t rows);
