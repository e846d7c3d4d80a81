// Writing kernel on AVX2: 8 pixels a step, four doubles a lane register.
// Bit-identical to match_span_scalar. The whole file is built for AVX2
// (FMA stays off: separate multiply and add, as in the scalar kernel); only
// span_dispatch.cpp and the tests call it, after cpu_runs_avx2().
#include <immintrin.h>
#include <stdint.h>

#include "match_span.h"

#pragma GCC target("avx2")

#include "match_span_vec.h"
#include "match_span_vec_lanes.h"

namespace {

// Gives the lane templates their AVX2 operations, eight pixels or four doubles to a register, with
// no state of its own. The entry point runs match_span_lanes over two such blocks side by side, so
// a full step loads 16 pixel words, widens them to doubles through lo and hi, and packs the
// results back into words. Comparisons yield lanes of all ones or all zeros, the only masks the
// select operations are given.
struct Avx2Lanes {
  typedef __m256i Int;
  typedef __m256d Dbl;
  enum { pixels = 8 };

  static Int load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void store(uint32_t* p, Int v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  // testz reports whether the AND of its operands is zero, so this holds only when all eight alpha
  // bytes are 0.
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
  // blendv takes its second source where the mask is set, hence b before a.
  static Int iselect(Int m, Int a, Int b) { return _mm256_blendv_epi8(b, a, m); }

  static Dbl lo(Int a) { return _mm256_cvtepi32_pd(_mm256_castsi256_si128(a)); }
  static Dbl hi(Int a) { return _mm256_cvtepi32_pd(_mm256_extracti128_si256(a, 1)); }
  // The high half comes first in set_m128i; swapping the two would exchange pixels 0 to 3 with 4
  // to 7.
  static Int pack(Dbl lo, Dbl hi) {
    return _mm256_set_m128i(_mm256_cvttpd_epi32(hi), _mm256_cvttpd_epi32(lo));
  }
  // The hue turn relies on this: 3725 / 360 is about 10.35, cut to 10, which leaves 125 degrees.
  static Dbl trunc(Dbl a) { return _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(a)); }

  static Dbl set(double v) { return _mm256_set1_pd(v); }
  static Dbl zero() { return _mm256_setzero_pd(); }
  static Dbl add(Dbl a, Dbl b) { return _mm256_add_pd(a, b); }
  static Dbl sub(Dbl a, Dbl b) { return _mm256_sub_pd(a, b); }
  static Dbl mul(Dbl a, Dbl b) { return _mm256_mul_pd(a, b); }
  static Dbl div(Dbl a, Dbl b) { return _mm256_div_pd(a, b); }
  // With a not-a-number in either operand the machine returns b, so operand order decides whether
  // it survives.
  static Dbl max(Dbl a, Dbl b) { return _mm256_max_pd(a, b); }
  static Dbl min(Dbl a, Dbl b) { return _mm256_min_pd(a, b); }
  static Dbl lt(Dbl a, Dbl b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  static Dbl eq(Dbl a, Dbl b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
  static Dbl or_mask(Dbl a, Dbl b) { return _mm256_or_pd(a, b); }
  // Only the top bit of each mask lane is read, so m must come from lt, eq or or_mask.
  static Dbl select(Dbl m, Dbl a, Dbl b) { return _mm256_blendv_pd(b, a, m); }
};

}  // namespace

// A count of 37 makes two steps of 16 and sends 5 pixels through the padded tail; a count of 0
// writes nothing.
void match_span_avx2(uint32_t* px, int32_t count, const MatchParams* p) {
  match_span_lanes<Interleaved<Avx2Lanes, 2> >(px, count, p);
}
