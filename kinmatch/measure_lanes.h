// What both vector measuring kernels share: the 16-bit lane budget and the
// fetching of short rows ahead. Included by the kernel files only; internal
// linkage, so the AVX2 file's copy never leaks into other code.
#pragma once
#include <stdint.h>
#include <xmmintrin.h>

namespace {

// 128 steps add at most 128 x 255 = 32640 to a 16-bit lane.
const int32_t kStepsPerFlush = 128;

// Rows of a thread's block that are shorter than a page are fetched this
// many rows ahead: the hardware finds no stream in such short pieces, and
// with every thread reading every page of the frame, each row would wait on
// its cache lines (and page walk) in turn.
const int32_t kRowsAhead = 4;
const int32_t kShortRow = 1024;  // pixels: 4 KiB

// Asks for the cache lines of `columns` pixels from `row` on, one a line.
// columns > 0.
inline void fetch_row(const uint32_t* row, int32_t columns) {
  for (int32_t x = 0; x < columns; x += 16)
    _mm_prefetch(reinterpret_cast<const char*>(row + x), _MM_HINT_T0);
  // The last line, when the row does not start on a line boundary.
  _mm_prefetch(reinterpret_cast<const char*>(row + columns - 1), _MM_HINT_T0);
}

}  // namespace
