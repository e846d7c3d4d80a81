// Measuring kernel on SSE2: 4 pixels a step. Invisible pixels are masked to
// 0, each channel is picked out in place and summed with psadbw into 64-bit
// lanes, which cannot overflow; the integer totals convert to the double
// sums exactly, so the result equals measure_span_scalar's.
#include <emmintrin.h>

#include "match_span_vec.h"

namespace {

inline int64_t lane_total(__m128i v) {
  int64_t lanes[2];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), v);
  return lanes[0] + lanes[1];
}

}  // namespace

ColorSums measure_span_sse2(const uint32_t* px, int32_t count) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i blue_mask = _mm_set1_epi32(0xFF), green_mask = _mm_set1_epi32(0xFF00),
                red_mask = _mm_set1_epi32(0xFF0000);
  __m128i red = zero, green = zero, blue = zero;
  __m128i invisible_count = zero;  // -1 per invisible pixel, per lane
  int32_t n = 0;
  for (; count - n >= 4; n += 4) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + n));
    const __m128i invisible = _mm_cmpeq_epi32(_mm_srli_epi32(w, 24), zero);
    const __m128i seen = _mm_andnot_si128(invisible, w);
    invisible_count = _mm_add_epi32(invisible_count, invisible);
    red = _mm_add_epi64(red, _mm_sad_epu8(_mm_and_si128(seen, red_mask), zero));
    green = _mm_add_epi64(green, _mm_sad_epu8(_mm_and_si128(seen, green_mask), zero));
    blue = _mm_add_epi64(blue, _mm_sad_epu8(_mm_and_si128(seen, blue_mask), zero));
  }
  int32_t lanes[4];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), invisible_count);
  int32_t visible = n + lanes[0] + lanes[1] + lanes[2] + lanes[3];
  int64_t r = lane_total(red), g = lane_total(green), b = lane_total(blue);
  for (; n < count; ++n) {
    const uint32_t word = px[n];
    if ((word >> 24) == 0) continue;
    visible += 1;
    r += (word >> 16) & 0xFF;
    g += (word >> 8) & 0xFF;
    b += word & 0xFF;
  }
  ColorSums sums = {visible, static_cast<double>(r), static_cast<double>(g),
                    static_cast<double>(b)};
  return sums;
}
