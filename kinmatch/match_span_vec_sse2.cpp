// Writing kernel on SSE2, the baseline of both builds: 4 pixels a step, two
// doubles a lane register. Bit-identical to match_span_scalar.
#include <emmintrin.h>

#include "match_span_vec.h"
#include "match_span_vec_lanes.h"

namespace {

// Gives the lane templates their SSE2 operations, four pixels or two doubles to a register, with
// no state of its own. The entry point pairs two such blocks, so a full step of match_span_lanes
// takes 8 pixel words through integer channels, four registers of doubles and back to words.
// Selection is done with plain bit logic, which needs masks whose lanes are all ones or all zeros.
struct Sse2Lanes {
  typedef __m128i Int;
  typedef __m128d Dbl;
  enum { pixels = 4 };

  static Int load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void store(uint32_t* p, Int v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  // Each invisible pixel sets four bits of the byte mask; if only pixel 0 is visible the mask is
  // 0xFFF0 and the block is processed.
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
  // The conversion reads only the two low integers, so pixels 2 and 3 are shifted down first.
  static Dbl hi(Int a) { return _mm_cvtepi32_pd(_mm_srli_si128(a, 8)); }
  // Each conversion leaves its two integers in the low 64 bits; joining those halves restores
  // pixel order 0 to 3.
  static Int pack(Dbl lo, Dbl hi) { return _mm_unpacklo_epi64(_mm_cvttpd_epi32(lo), _mm_cvttpd_epi32(hi)); }
  static Dbl trunc(Dbl a) { return _mm_cvtepi32_pd(_mm_cvttpd_epi32(a)); }

  static Dbl set(double v) { return _mm_set1_pd(v); }
  static Dbl zero() { return _mm_setzero_pd(); }
  static Dbl add(Dbl a, Dbl b) { return _mm_add_pd(a, b); }
  static Dbl sub(Dbl a, Dbl b) { return _mm_sub_pd(a, b); }
  static Dbl mul(Dbl a, Dbl b) { return _mm_mul_pd(a, b); }
  static Dbl div(Dbl a, Dbl b) { return _mm_div_pd(a, b); }
  // A not-a-number in either operand yields b, so max(out, 0) gives 0 while max(0, s) keeps it.
  static Dbl max(Dbl a, Dbl b) { return _mm_max_pd(a, b); }
  static Dbl min(Dbl a, Dbl b) { return _mm_min_pd(a, b); }
  static Dbl lt(Dbl a, Dbl b) { return _mm_cmplt_pd(a, b); }
  static Dbl eq(Dbl a, Dbl b) { return _mm_cmpeq_pd(a, b); }
  static Dbl or_mask(Dbl a, Dbl b) { return _mm_or_pd(a, b); }
  // The AND drops every bit of the unchosen value, so the result of a grey lane's division by 0
  // leaves no trace.
  static Dbl select(Dbl m, Dbl a, Dbl b) { return _mm_or_pd(_mm_and_pd(m, a), _mm_andnot_pd(m, b)); }
};

}  // namespace

// A count of 21 makes two steps of 8 and sends 5 pixels through the padded tail.
void match_span_sse2(uint32_t* px, int32_t count, const MatchParams* p) {
  match_span_lanes<Interleaved<Sse2Lanes, 2> >(px, count, p);
}
