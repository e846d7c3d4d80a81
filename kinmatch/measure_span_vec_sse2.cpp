// Measuring kernel on SSE2: 4 pixels a step. Invisible pixels are masked to
// 0; blue and red are summed in alternate 16-bit lanes, green (with alpha
// beside it) in another register, and the lanes are emptied into 64-bit
// totals before they can wrap. Integer totals convert to the double sums
// exactly, so the result equals measure_span_scalar's.
#include <emmintrin.h>

#include "match_span_vec.h"

namespace {

// 128 steps add at most 128 x 255 = 32640 to a 16-bit lane.
const int32_t kStepsPerFlush = 128;

// i686 has 8 vector registers: the sums of two blocks a step would be kept
// in memory there, and the loop would wait on those stores.
#if defined(__x86_64__)
const int kBlocksPerStep = 2;
#else
const int kBlocksPerStep = 1;
#endif

// Adds the even 16-bit lanes of v to the 64-bit lanes of *even, and the odd
// ones to *odd (each when given): vector work only, once per 1024 pixels.
inline void widen_add(__m128i v, __m128i* even, __m128i* odd) {
  const __m128i low32 = _mm_set_epi32(0, -1, 0, -1);
  const __m128i e = _mm_and_si128(v, _mm_set1_epi32(0xFFFF));
  *even = _mm_add_epi64(*even, _mm_add_epi64(_mm_and_si128(e, low32), _mm_srli_epi64(e, 32)));
  if (odd) {
    const __m128i o = _mm_srli_epi32(v, 16);
    *odd = _mm_add_epi64(*odd, _mm_add_epi64(_mm_and_si128(o, low32), _mm_srli_epi64(o, 32)));
  }
}

inline int64_t lane_total(__m128i v) {
  int64_t lanes[2];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), v);
  return lanes[0] + lanes[1];
}

// One block of 4 pixels into the lane sums.
inline void add_block(const uint32_t* p, __m128i* invisible_count, __m128i* br, __m128i* ga) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i invisible = _mm_cmpeq_epi32(_mm_srli_epi32(w, 24), zero);
  const __m128i seen = _mm_andnot_si128(invisible, w);
  *invisible_count = _mm_add_epi32(*invisible_count, invisible);
  *br = _mm_add_epi16(*br, _mm_and_si128(seen, _mm_set1_epi32(0x00FF00FF)));
  *ga = _mm_add_epi16(*ga, _mm_srli_epi16(seen, 8));
}

}  // namespace

ColorSums measure_span_sse2(const uint32_t* px, int32_t count) {
  __m128i invisible_count = _mm_setzero_si128();  // -1 per invisible pixel, per lane
  __m128i blue = _mm_setzero_si128(), red = blue, green = blue;  // 64-bit lanes
  int32_t n = 0;
  while (count - n >= 4) {
    // Per block of a step its own sums; two of them add up to at most 65280
    // per lane, still an unsigned 16-bit number.
    __m128i br[kBlocksPerStep], ga[kBlocksPerStep];
    for (int k = 0; k < kBlocksPerStep; ++k) br[k] = ga[k] = _mm_setzero_si128();
    int32_t steps = (count - n) / (4 * kBlocksPerStep);
    if (steps > kStepsPerFlush) steps = kStepsPerFlush;
    for (int32_t step = 0; step < steps; ++step, n += 4 * kBlocksPerStep)
      for (int k = 0; k < kBlocksPerStep; ++k) add_block(px + n + 4 * k, &invisible_count, &br[k], &ga[k]);
    if (steps < kStepsPerFlush) {  // the last lone blocks
      for (int k = 0; k < kBlocksPerStep && count - n >= 4; ++k, n += 4)
        add_block(px + n, &invisible_count, &br[k], &ga[k]);
    }
    __m128i br_sum = br[0], ga_sum = ga[0];
    for (int k = 1; k < kBlocksPerStep; ++k) {
      br_sum = _mm_add_epi16(br_sum, br[k]);
      ga_sum = _mm_add_epi16(ga_sum, ga[k]);
    }
    widen_add(br_sum, &blue, &red);
    widen_add(ga_sum, &green, nullptr);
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
