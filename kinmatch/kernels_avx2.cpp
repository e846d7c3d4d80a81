// The AVX2 kernels, each bit-identical to its scalar twin. Everything from
// the pragma on is built for AVX2 (FMA stays off: separate multiply and
// add, as in the scalar kernel); only kernel_choice.cpp and the tests call
// them, after cpu_runs_avx2(). The kernels are this file's only global code
// (the kinmatch_avx2_symbols test checks that).
#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>

#include "kernels.h"
#include "measure_lanes.h"

#pragma GCC target("avx2")

#include "match_lanes.h"

// Writing kernel: 8 pixels a step, four doubles a lane register.

namespace {

struct Avx2Lanes {
  typedef __m256i Int;
  typedef __m256d Dbl;
  enum { pixels = 8 };

  static Int load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void store(uint32_t* p, Int v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static bool all_invisible(Int w) {
    const Int alpha = _mm256_srli_epi32(w, 24);
    return _mm256_testz_si256(alpha, alpha) != 0;
  }

  static Int iset(int32_t v) { return _mm256_set1_epi32(v); }
  static Int iand(Int a, Int b) { return _mm256_and_si256(a, b); }
  static Int ior(Int a, Int b) { return _mm256_or_si256(a, b); }
  static Int isub(Int a, Int b) { return _mm256_sub_epi32(a, b); }
  template <int n> static Int srli(Int a) { return _mm256_srli_epi32(a, n); }
  template <int n> static Int slli(Int a) { return _mm256_slli_epi32(a, n); }
  static Int imax(Int a, Int b) { return _mm256_max_epi32(a, b); }
  static Int imin(Int a, Int b) { return _mm256_min_epi32(a, b); }
  static Int icmpeq(Int a, Int b) { return _mm256_cmpeq_epi32(a, b); }
  static Int iselect(Int m, Int a, Int b) { return _mm256_blendv_epi8(b, a, m); }

  static Dbl lo(Int a) { return _mm256_cvtepi32_pd(_mm256_castsi256_si128(a)); }
  static Dbl hi(Int a) { return _mm256_cvtepi32_pd(_mm256_extracti128_si256(a, 1)); }
  static Int pack(Dbl lo, Dbl hi) {
    return _mm256_set_m128i(_mm256_cvttpd_epi32(hi), _mm256_cvttpd_epi32(lo));
  }
  static Dbl trunc(Dbl a) { return _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(a)); }

  static Dbl set(double v) { return _mm256_set1_pd(v); }
  static Dbl zero() { return _mm256_setzero_pd(); }
  static Dbl add(Dbl a, Dbl b) { return _mm256_add_pd(a, b); }
  static Dbl sub(Dbl a, Dbl b) { return _mm256_sub_pd(a, b); }
  static Dbl mul(Dbl a, Dbl b) { return _mm256_mul_pd(a, b); }
  static Dbl div(Dbl a, Dbl b) { return _mm256_div_pd(a, b); }
  static Dbl max(Dbl a, Dbl b) { return _mm256_max_pd(a, b); }
  static Dbl min(Dbl a, Dbl b) { return _mm256_min_pd(a, b); }
  static Dbl lt(Dbl a, Dbl b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  static Dbl eq(Dbl a, Dbl b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
  static Dbl or_mask(Dbl a, Dbl b) { return _mm256_or_pd(a, b); }
  static Dbl select(Dbl m, Dbl a, Dbl b) { return _mm256_blendv_pd(b, a, m); }
};

}  // namespace

void match_span_avx2(uint32_t* px, int32_t count, const MatchParams* p) {
  match_span_lanes<Interleaved<Avx2Lanes, 2> >(px, count, p);
}

// Measuring kernels, for a span or a rectangle of rows: 8 pixels a block,
// the SSE2 ones' scheme (blue and red in alternate 16-bit lanes, green
// beside alpha, emptied into 64-bit totals before they can wrap).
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
