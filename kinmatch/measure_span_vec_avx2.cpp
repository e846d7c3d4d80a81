// Measuring kernel on AVX2: 8 pixels a block, same scheme as the SSE2 one
// (blue and red in alternate 16-bit lanes, green beside alpha, emptied into
// 64-bit totals before they can wrap). Built for AVX2; called only after
// cpu_runs_avx2().
#include <immintrin.h>
#include <stdint.h>

#include "match_span.h"

#pragma GCC target("avx2")

#include "match_span_vec.h"

namespace {

// 128 steps add at most 128 x 255 = 32640 to a 16-bit lane.
const int32_t kStepsPerFlush = 128;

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

}  // namespace

ColorSums measure_span_avx2(const uint32_t* px, int32_t count) {
  __m256i invisible_count = _mm256_setzero_si256();  // -1 per invisible pixel, per lane
  __m256i blue = _mm256_setzero_si256(), red = blue, green = blue;  // 64-bit lanes
  int32_t n = 0;
  while (count - n >= 8) {
    __m256i br = _mm256_setzero_si256(), ga = br;
    int32_t steps = (count - n) / 8;
    if (steps > kStepsPerFlush) steps = kStepsPerFlush;
    for (int32_t step = 0; step < steps; ++step, n += 8) add_block(px + n, &invisible_count, &br, &ga);
    widen_add(br, &blue, &red);
    widen_add(ga, &green, nullptr);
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
