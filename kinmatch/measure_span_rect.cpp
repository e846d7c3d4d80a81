// Scalar rectangle measuring kernel: the reference the vector ones must
// match, and what measure_span_scalar does, row after row.
#include <stddef.h>

#include "match_span.h"

ColorSums measure_rect_span_scalar(const uint32_t* first, int32_t row_stride,
                                   int32_t columns, int32_t rows) {
  ColorSums sums = {0, 0, 0, 0};
  for (int32_t y = 0; y < rows; ++y) {
    const uint32_t* row = first + static_cast<ptrdiff_t>(y) * row_stride;
    for (int32_t x = 0; x < columns; ++x) {
      const uint32_t word = row[x];
      if ((word >> 24) == 0) continue;
      sums.count += 1;
      sums.red += (word >> 16) & 0xFF;
      sums.green += (word >> 8) & 0xFF;
      sums.blue += word & 0xFF;
    }
  }
  return sums;
}
