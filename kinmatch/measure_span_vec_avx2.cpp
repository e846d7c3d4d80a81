// Measuring kernels on AVX2, for a span or a rectangle of rows: 8 pixels a
// block, same scheme as the SSE2 ones (blue and red in alternate 16-bit
// lanes, green beside alpha, emptied into 64-bit totals before they can
// wrap). Built for AVX2; called only after cpu_runs_avx2().
#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>

#include "measure_span_rows.h"
#include "measure_span_vec.h"

#pragma GCC target("avx2")

namespace {

// Adds the even 16-bit lanes of v to the 64-bit lanes of *even, and the odd
// ones to *odd (each when given): vector work only, once per 2048 pixels.
inline void widen_add(__m256i v, __m256i* even, __m256i* odd) {
  const __m256i low32 = _mm256_set1_epi64x(0xFFFFFFFF);
  const __m256i e = _mm256_and_si256(v, _mm256_set1_epi32(0xFFFF));
  *even = _mm256_add_epi64(*even, _mm256_add_epi64(_mm256_and_si256(e, low32), _mm256_srli_epi64(e, 32)));
  if (odd) {
    const __m256i o = _mm256_srli_epi32(v, 16);
    *odd = _mm256_add_epi64(*odd, _mm256_add_epi64(_mm256_and_si256(o, low32), _mm256_srli_epi64(o, 32)));
  }
}

inline int64_t lane_total(__m256i v) {
  int64_t lanes[4];
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), v);
  return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}

inline void add_block(const uint32_t* p, __m256i* invisible_count, __m256i* br, __m256i* ga) {
  const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i invisible = _mm256_cmpeq_epi32(_mm256_srli_epi32(w, 24), _mm256_setzero_si256());
  const __m256i seen = _mm256_andnot_si256(invisible, w);
  *invisible_count = _mm256_add_epi32(*invisible_count, invisible);
  *br = _mm256_add_epi16(*br, _mm256_and_si256(seen, _mm256_set1_epi32(0x00FF00FF)));
  *ga = _mm256_add_epi16(*ga, _mm256_srli_epi16(seen, 8));
}

inline void flush(__m256i* br, __m256i* ga, __m256i* blue, __m256i* red, __m256i* green) {
  widen_add(*br, blue, red);
  widen_add(*ga, green, nullptr);
  *br = *ga = _mm256_setzero_si256();
}

}  // namespace

ColorSums measure_rect_span_avx2(const uint32_t* first, int32_t row_stride,
                                 int32_t columns, int32_t rows) {
  __m256i invisible_count = _mm256_setzero_si256();  // -1 per invisible pixel, per lane
  __m256i blue = _mm256_setzero_si256(), red = blue, green = blue;  // 64-bit lanes
  __m256i br = _mm256_setzero_si256(), ga = br;  // since the last flush
  // The flush budget runs across rows: narrow rows cost no flush each.
  int32_t steps_left = kStepsPerFlush;
  int32_t visible = 0;
  int64_t r = 0, g = 0, b = 0;
  const bool prefetch = columns > 0 && columns < kShortRow;
  const ptrdiff_t stride = row_stride;
  for (int32_t y = 0; y < rows; ++y) {
    const uint32_t* row = first + y * stride;
    if (prefetch && y + kRowsAhead < rows) fetch_row(row + kRowsAhead * stride, columns);
    int32_t x = 0;
    while (columns - x >= 8) {
      if (steps_left == 0) {
        flush(&br, &ga, &blue, &red, &green);
        steps_left = kStepsPerFlush;
      }
      int32_t steps = (columns - x) / 8;
      if (steps > steps_left) steps = steps_left;
      for (int32_t step = 0; step < steps; ++step, x += 8)
        add_block(row + x, &invisible_count, &br, &ga);
      steps_left -= steps;
    }
    visible += x;
    for (; x < columns; ++x) {  // the row's last 0 to 7 pixels
      const uint32_t word = row[x];
      if ((word >> 24) == 0) continue;
      visible += 1;
      r += (word >> 16) & 0xFF;
      g += (word >> 8) & 0xFF;
      b += word & 0xFF;
    }
  }
  flush(&br, &ga, &blue, &red, &green);
  int32_t lanes[8];
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), invisible_count);
  for (int j = 0; j < 8; ++j) visible += lanes[j];
  r += lane_total(red);
  g += lane_total(green);
  b += lane_total(blue);
  ColorSums sums = {visible, static_cast<double>(r), static_cast<double>(g),
                    static_cast<double>(b)};
  return sums;
}

// A span is a rectangle of one row.
ColorSums measure_span_avx2(const uint32_t* px, int32_t count) {
  return measure_rect_span_avx2(px, count, count, 1);
}
