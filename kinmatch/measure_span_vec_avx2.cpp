// Measuring kernel on AVX2: 8 pixels a step, same scheme as the SSE2 one
// (masked channels summed with psadbw into 64-bit lanes). Built for AVX2;
// called only after cpu_runs_avx2().
#include <immintrin.h>
#include <stdint.h>

#include "match_span.h"

#pragma GCC target("avx2")

#include "match_span_vec.h"

namespace {

inline int64_t lane_total(__m256i v) {
  int64_t lanes[4];
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), v);
  return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}

}  // namespace

ColorSums measure_span_avx2(const uint32_t* px, int32_t count) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i blue_mask = _mm256_set1_epi32(0xFF), green_mask = _mm256_set1_epi32(0xFF00),
                red_mask = _mm256_set1_epi32(0xFF0000);
  __m256i red = zero, green = zero, blue = zero;
  __m256i invisible_count = zero;  // -1 per invisible pixel, per lane
  int32_t n = 0;
  for (; count - n >= 8; n += 8) {
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + n));
    const __m256i invisible = _mm256_cmpeq_epi32(_mm256_srli_epi32(w, 24), zero);
    const __m256i seen = _mm256_andnot_si256(invisible, w);
    invisible_count = _mm256_add_epi32(invisible_count, invisible);
    red = _mm256_add_epi64(red, _mm256_sad_epu8(_mm256_and_si256(seen, red_mask), zero));
    green = _mm256_add_epi64(green, _mm256_sad_epu8(_mm256_and_si256(seen, green_mask), zero));
    blue = _mm256_add_epi64(blue, _mm256_sad_epu8(_mm256_and_si256(seen, blue_mask), zero));
  }
  int32_t lanes[8];
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), invisible_count);
  int32_t visible = n;
  for (int j = 0; j < 8; ++j) visible += lanes[j];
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
