// The SSE2 kernels, the baseline of both builds (x86-64, and i686 with
// -msse2); each bit-identical to its scalar twin.
#include <emmintrin.h>
#include <stddef.h>
#include <xmmintrin.h>

#include "kernels.h"
#include "match_lanes.h"
#include "measure_lanes.h"

// Writing kernel: 4 pixels a step, two doubles a lane register.

namespace {

struct Sse2Lanes {
  typedef __m128i Int;
  typedef __m128d Dbl;
  enum { pixels = 4 };

  static Int load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void store(uint32_t* p, Int v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static bool all_invisible(Int w) {
    const Int alpha = _mm_srli_epi32(w, 24);
    return _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xFFFF;
  }

  static Int iset(int32_t v) { return _mm_set1_epi32(v); }
  static Int iand(Int a, Int b) { return _mm_and_si128(a, b); }
  static Int ior(Int a, Int b) { return _mm_or_si128(a, b); }
  static Int isub(Int a, Int b) { return _mm_sub_epi32(a, b); }
  template <int n> static Int srli(Int a) { return _mm_srli_epi32(a, n); }
  template <int n> static Int slli(Int a) { return _mm_slli_epi32(a, n); }
  // Channels are 0 to 255 with zero upper halves, so 16-bit max and min
  // give the 32-bit answer (SSE2 has no 32-bit ones).
  static Int imax(Int a, Int b) { return _mm_max_epi16(a, b); }
  static Int imin(Int a, Int b) { return _mm_min_epi16(a, b); }
  static Int icmpeq(Int a, Int b) { return _mm_cmpeq_epi32(a, b); }
  static Int iselect(Int m, Int a, Int b) { return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b)); }

  static Dbl lo(Int a) { return _mm_cvtepi32_pd(a); }
  static Dbl hi(Int a) { return _mm_cvtepi32_pd(_mm_srli_si128(a, 8)); }
  static Int pack(Dbl lo, Dbl hi) { return _mm_unpacklo_epi64(_mm_cvttpd_epi32(lo), _mm_cvttpd_epi32(hi)); }
  static Dbl trunc(Dbl a) { return _mm_cvtepi32_pd(_mm_cvttpd_epi32(a)); }

  static Dbl set(double v) { return _mm_set1_pd(v); }
  static Dbl zero() { return _mm_setzero_pd(); }
  static Dbl add(Dbl a, Dbl b) { return _mm_add_pd(a, b); }
  static Dbl sub(Dbl a, Dbl b) { return _mm_sub_pd(a, b); }
  static Dbl mul(Dbl a, Dbl b) { return _mm_mul_pd(a, b); }
  static Dbl div(Dbl a, Dbl b) { return _mm_div_pd(a, b); }
  static Dbl max(Dbl a, Dbl b) { return _mm_max_pd(a, b); }
  static Dbl min(Dbl a, Dbl b) { return _mm_min_pd(a, b); }
  static Dbl lt(Dbl a, Dbl b) { return _mm_cmplt_pd(a, b); }
  static Dbl eq(Dbl a, Dbl b) { return _mm_cmpeq_pd(a, b); }
  static Dbl or_mask(Dbl a, Dbl b) { return _mm_or_pd(a, b); }
  static Dbl select(Dbl m, Dbl a, Dbl b) { return _mm_or_pd(_mm_and_pd(m, a), _mm_andnot_pd(m, b)); }
};

}  // namespace

void match_span_sse2(uint32_t* px, int32_t count, const MatchParams* p) {
  match_span_lanes<Interleaved<Sse2Lanes, 2> >(px, count, p);
}

// Measuring kernels, for a span or a rectangle of rows: 4 pixels a block.
// Invisible pixels are masked to 0; blue and red are summed in alternate
// 16-bit lanes, green (with alpha beside it) in another register, and the
// lanes are emptied into 64-bit totals before they can wrap. Integer totals
// convert to the double sums exactly, so the results equal the scalar
// kernels'.
namespace {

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

// Empties the 16-bit lane sums of the blocks into the 64-bit totals.
inline void flush(__m128i* br, __m128i* ga, __m128i* blue, __m128i* red, __m128i* green) {
  // Two blocks' sums add up to at most 65280 per lane, still an unsigned
  // 16-bit number.
  __m128i br_sum = br[0], ga_sum = ga[0];
  for (int k = 1; k < kBlocksPerStep; ++k) {
    br_sum = _mm_add_epi16(br_sum, br[k]);
    ga_sum = _mm_add_epi16(ga_sum, ga[k]);
  }
  widen_add(br_sum, blue, red);
  widen_add(ga_sum, green, nullptr);
  for (int k = 0; k < kBlocksPerStep; ++k) br[k] = ga[k] = _mm_setzero_si128();
}

}  // namespace

ColorSums measure_rect_span_sse2(const uint32_t* first, int32_t row_stride,
                                 int32_t columns, int32_t rows) {
  __m128i invisible_count = _mm_setzero_si128();  // -1 per invisible pixel, per lane
  __m128i blue = _mm_setzero_si128(), red = blue, green = blue;  // 64-bit lanes
  __m128i br[kBlocksPerStep], ga[kBlocksPerStep];  // since the last flush
  for (int k = 0; k < kBlocksPerStep; ++k) br[k] = ga[k] = _mm_setzero_si128();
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
    while (columns - x >= 4) {
      if (steps_left == 0) {
        flush(br, ga, &blue, &red, &green);
        steps_left = kStepsPerFlush;
      }
      int32_t steps = (columns - x) / (4 * kBlocksPerStep);
      if (steps > steps_left) steps = steps_left;
      for (int32_t step = 0; step < steps; ++step, x += 4 * kBlocksPerStep)
        for (int k = 0; k < kBlocksPerStep; ++k)
          add_block(row + x + 4 * k, &invisible_count, &br[k], &ga[k]);
      steps_left -= steps;
      if (steps == 0) {  // fewer lone blocks than a step takes: one step more
        for (int k = 0; columns - x >= 4; ++k, x += 4)
          add_block(row + x, &invisible_count, &br[k], &ga[k]);
        steps_left -= 1;
      }
    }
    visible += x;
    for (; x < columns; ++x) {  // the row's last 0 to 3 pixels
      const uint32_t word = row[x];
      if ((word >> 24) == 0) continue;
      visible += 1;
      r += (word >> 16) & 0xFF;
      g += (word >> 8) & 0xFF;
      b += word & 0xFF;
    }
  }
  flush(br, ga, &blue, &red, &green);
  int32_t lanes[4];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), invisible_count);
  visible += lanes[0] + lanes[1] + lanes[2] + lanes[3];
  r += lane_total(red);
  g += lane_total(green);
  b += lane_total(blue);
  ColorSums sums = {visible, static_cast<double>(r), static_cast<double>(g),
                    static_cast<double>(b)};
  return sums;
}

// A span is a rectangle of one row.
ColorSums measure_span_sse2(const uint32_t* px, int32_t count) {
  return measure_rect_span_sse2(px, count, count, 1);
}
