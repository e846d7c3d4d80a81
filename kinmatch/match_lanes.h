// The writing kernel's per-pixel steps, written once over the lanes of any
// instruction set. Included by the vector kernel files only, which define
// their instruction set's record before using it (see kernels_sse2.cpp);
// everything here has internal linkage, so code built for AVX2 never leaks
// into other files.
//
// An instruction set's record B has B::Int (2N pixels as 32-bit integers)
// and B::Dbl (N doubles). The pipeline runs on Interleaved<B, K>: K blocks
// side by side, each step applied to all of them before the next, so the
// long chain of dependent divisions of one block overlaps the others'.
// Each double operation is the scalar kernel's, in its order and with its
// operand order, so the results match bit for bit:
//   L::max(a, b) is a > b ? a : b and L::min(a, b) is a < b ? a : b (the
//   machine's max and min), the comparisons are false for not-a-number as in
//   C, L::trunc goes through a 32-bit integer as static_cast<int32_t> does
//   (0x80000000 for not-a-number and out-of-range values).
#pragma once
#include <stdint.h>

#include "kernels.h"

#define KINMATCH_LANES_INLINE inline __attribute__((always_inline))

namespace {

#define KINMATCH_EACH(n) _Pragma("GCC unroll 16") for (int j = 0; j < (n); ++j)

// K blocks of B worked on side by side. Int holds the K blocks' pixels, Dbl
// one double per pixel (two B::Dbl per block: its low and high half).
template <class B, int K>
struct Interleaved {
  struct Int {
    typename B::Int v[K];
  };
  struct Dbl {
    typename B::Dbl v[2 * K];
  };
  enum { pixels = B::pixels * K };

  static KINMATCH_LANES_INLINE Int load(const uint32_t* p) {
    Int r;
    KINMATCH_EACH(K) r.v[j] = B::load(p + j * B::pixels);
    return r;
  }
  static KINMATCH_LANES_INLINE void store(uint32_t* p, const Int& a) {
    KINMATCH_EACH(K) B::store(p + j * B::pixels, a.v[j]);
  }
  static KINMATCH_LANES_INLINE bool all_invisible(const Int& a) {
    bool all = true;
    KINMATCH_EACH(K) all = all && B::all_invisible(a.v[j]);
    return all;
  }

  static KINMATCH_LANES_INLINE Int iset(int32_t x) {
    Int r;
    KINMATCH_EACH(K) r.v[j] = B::iset(x);
    return r;
  }
#define KINMATCH_INT_OP(name)                                        \
  static KINMATCH_LANES_INLINE Int name(const Int& a, const Int& b) { \
    Int r;                                                           \
    KINMATCH_EACH(K) r.v[j] = B::name(a.v[j], b.v[j]);               \
    return r;                                                        \
  }
  KINMATCH_INT_OP(iand)
  KINMATCH_INT_OP(ior)
  KINMATCH_INT_OP(isub)
  KINMATCH_INT_OP(imax)
  KINMATCH_INT_OP(imin)
  KINMATCH_INT_OP(icmpeq)
#undef KINMATCH_INT_OP
  template <int n>
  static KINMATCH_LANES_INLINE Int srli(const Int& a) {
    Int r;
    KINMATCH_EACH(K) r.v[j] = B::template srli<n>(a.v[j]);
    return r;
  }
  template <int n>
  static KINMATCH_LANES_INLINE Int slli(const Int& a) {
    Int r;
    KINMATCH_EACH(K) r.v[j] = B::template slli<n>(a.v[j]);
    return r;
  }
  static KINMATCH_LANES_INLINE Int iselect(const Int& m, const Int& a, const Int& b) {
    Int r;
    KINMATCH_EACH(K) r.v[j] = B::iselect(m.v[j], a.v[j], b.v[j]);
    return r;
  }

  static KINMATCH_LANES_INLINE Dbl to_dbl(const Int& a) {
    Dbl r;
    KINMATCH_EACH(K) {
      r.v[2 * j] = B::lo(a.v[j]);
      r.v[2 * j + 1] = B::hi(a.v[j]);
    }
    return r;
  }
  static KINMATCH_LANES_INLINE Int to_int(const Dbl& a) {
    Int r;
    KINMATCH_EACH(K) r.v[j] = B::pack(a.v[2 * j], a.v[2 * j + 1]);
    return r;
  }

  static KINMATCH_LANES_INLINE Dbl set(double x) {
    Dbl r;
    KINMATCH_EACH(2 * K) r.v[j] = B::set(x);
    return r;
  }
  static KINMATCH_LANES_INLINE Dbl zero() { return set(0); }
  static KINMATCH_LANES_INLINE Dbl trunc(const Dbl& a) {
    Dbl r;
    KINMATCH_EACH(2 * K) r.v[j] = B::trunc(a.v[j]);
    return r;
  }
#define KINMATCH_DBL_OP(name)                                        \
  static KINMATCH_LANES_INLINE Dbl name(const Dbl& a, const Dbl& b) { \
    Dbl r;                                                           \
    KINMATCH_EACH(2 * K) r.v[j] = B::name(a.v[j], b.v[j]);           \
    return r;                                                        \
  }
  KINMATCH_DBL_OP(add)
  KINMATCH_DBL_OP(sub)
  KINMATCH_DBL_OP(mul)
  KINMATCH_DBL_OP(div)
  KINMATCH_DBL_OP(max)
  KINMATCH_DBL_OP(min)
  KINMATCH_DBL_OP(lt)
  KINMATCH_DBL_OP(eq)
  KINMATCH_DBL_OP(or_mask)
#undef KINMATCH_DBL_OP
  static KINMATCH_LANES_INLINE Dbl select(const Dbl& m, const Dbl& a, const Dbl& b) {
    Dbl r;
    KINMATCH_EACH(2 * K) r.v[j] = B::select(m.v[j], a.v[j], b.v[j]);
    return r;
  }
};

// Steering values broadcast once per span.
template <class L>
struct LaneParams {
  typename L::Dbl shift;  // hue_shift + 3600, as the scalar kernel adds it
  typename L::Dbl saturation_ratio, value_ratio, mix, keep, gain;  // keep = 1 - mix
};

template <class L>
LaneParams<L> lane_params(const MatchParams* p) {
  LaneParams<L> k;
  k.shift = L::set(p->hue_shift + 3600);
  k.saturation_ratio = L::set(p->saturation_ratio);
  k.value_ratio = L::set(p->value_ratio);
  k.mix = L::set(p->mix);
  k.keep = L::set(1 - p->mix);
  k.gain = L::set(p->gain);
  return k;
}

// What the integer stage hands to the double stage, per lane.
template <class L>
struct HsvInputs {
  typename L::Int red, green, blue, max, delta, hue_numerator, hue_offset;
};

template <class L>
KINMATCH_LANES_INLINE HsvInputs<L> hsv_inputs(typename L::Int word) {
  typedef typename L::Int I;
  const I ff = L::iset(0xFF);
  HsvInputs<L> in;
  in.red = L::iand(L::template srli<16>(word), ff);
  in.green = L::iand(L::template srli<8>(word), ff);
  in.blue = L::iand(word, ff);
  in.max = L::imax(in.red, L::imax(in.green, in.blue));
  const I min = L::imin(in.red, L::imin(in.green, in.blue));
  in.delta = L::isub(in.max, min);
  // Red is tested first, then green: ties go to the earlier channel.
  const I red_max = L::icmpeq(in.red, in.max);
  const I green_max = L::icmpeq(in.green, in.max);
  in.hue_numerator =
      L::iselect(red_max, L::isub(in.green, in.blue),
                 L::iselect(green_max, L::isub(in.blue, in.red), L::isub(in.red, in.green)));
  in.hue_offset = L::iselect(red_max, L::iset(0),
                             L::iselect(green_max, L::iset(120), L::iset(240)));
  return in;
}

// One channel's blend with its old byte, gain and clamp, still a double.
// max(out, 0) turns a not-a-number into 0 as the scalar's last test does.
template <class L>
KINMATCH_LANES_INLINE typename L::Dbl blend_lanes(typename L::Dbl corrected,
                                                  typename L::Dbl old,
                                                  const LaneParams<L>& k) {
  const typename L::Dbl c255 = L::set(255);
  typename L::Dbl out =
      L::mul(L::add(L::mul(L::mul(corrected, c255), k.mix), L::mul(old, k.keep)), k.gain);
  return L::min(L::max(out, L::zero()), c255);
}

template <class L>
struct LaneColor {
  typename L::Dbl red, green, blue;
};

// The double stage for N lanes: rgb_to_hsv, hue turn, ratios, sector table
// and blend. Inputs are exact small integers converted to doubles.
template <class L>
KINMATCH_LANES_INLINE LaneColor<L> match_lanes(typename L::Dbl red, typename L::Dbl green,
                                               typename L::Dbl blue, typename L::Dbl max,
                                               typename L::Dbl delta,
                                               typename L::Dbl numerator,
                                               typename L::Dbl offset,
                                               const LaneParams<L>& k) {
  typedef typename L::Dbl D;
  const D zero = L::zero(), one = L::set(1), c60 = L::set(60), c360 = L::set(360);

  // rgb_to_hsv. A grey or black lane divides by 0 here; its hue and
  // saturation are replaced by 0 below, as the scalar never divides.
  // Red's offset is 0, and x + 0 is x here: the quotient is never -0.
  const D grey = L::eq(delta, zero);
  D hue = L::add(L::div(L::mul(numerator, c60), delta), offset);
  hue = L::select(L::lt(hue, zero), L::add(hue, c360), hue);
  hue = L::select(grey, zero, hue);
  D s = L::select(grey, zero, L::div(delta, max));
  D v = L::div(max, L::set(255));

  D h = L::add(k.shift, hue);
  const D turns = L::trunc(L::div(h, c360));
  h = L::sub(h, L::mul(c360, turns));

  s = L::mul(k.saturation_ratio, s);
  v = L::mul(v, k.value_ratio);
  s = L::min(one, L::max(zero, s));  // not-a-number passes both
  v = L::min(one, L::max(zero, v));

  const D x = L::div(h, c60);
  const D i = L::trunc(x);
  const D f = L::sub(x, i);
  const D p = L::mul(L::sub(one, s), v);
  const D q = L::mul(L::sub(one, L::mul(f, s)), v);
  const D t = L::mul(L::sub(one, L::mul(s, L::sub(one, f))), v);

  // Sector table; any i outside 0 to 4 takes sector 5, like the default.
  const D e0 = L::eq(i, zero), e1 = L::eq(i, one), e2 = L::eq(i, L::set(2));
  const D e3 = L::eq(i, L::set(3)), e4 = L::eq(i, L::set(4));
  const D r = L::select(e1, q, L::select(L::or_mask(e2, e3), p, L::select(e4, t, v)));
  const D g = L::select(e0, t, L::select(L::or_mask(e1, e2), v, L::select(e3, q, p)));
  const D b = L::select(L::or_mask(e0, e1), p, L::select(e2, t, L::select(L::or_mask(e3, e4), v, q)));

  LaneColor<L> out;
  out.red = blend_lanes<L>(r, red, k);
  out.green = blend_lanes<L>(g, green, k);
  out.blue = blend_lanes<L>(b, blue, k);
  return out;
}

// A block of pixel words in, the same out; invisible pixels unchanged.
template <class L>
KINMATCH_LANES_INLINE typename L::Int match_words(typename L::Int word, const LaneParams<L>& k) {
  typedef typename L::Int I;
  const HsvInputs<L> in = hsv_inputs<L>(word);
  const LaneColor<L> out = match_lanes<L>(
      L::to_dbl(in.red), L::to_dbl(in.green), L::to_dbl(in.blue), L::to_dbl(in.max),
      L::to_dbl(in.delta), L::to_dbl(in.hue_numerator), L::to_dbl(in.hue_offset), k);
  const I red = L::to_int(out.red);
  const I green = L::to_int(out.green);
  const I blue = L::to_int(out.blue);
  const I rgb = L::ior(L::template slli<16>(red), L::ior(L::template slli<8>(green), blue));
  const I result = L::ior(L::iand(word, L::iset(static_cast<int32_t>(0xFF000000u))), rgb);
  const I invisible = L::icmpeq(L::template srli<24>(word), L::iset(0));
  return L::iselect(invisible, word, result);
}

// The whole span: full blocks in place, the last partial block through a
// small copy padded with invisible pixels, so every pixel takes the lane path.
template <class L>
KINMATCH_LANES_INLINE void match_span_lanes(uint32_t* px, int32_t count, const MatchParams* p) {
  const int block = L::pixels;
  const LaneParams<L> k = lane_params<L>(p);
  int32_t n = 0;
  for (; count - n >= block; n += block) {
    const typename L::Int word = L::load(px + n);
    if (L::all_invisible(word)) continue;
    L::store(px + n, match_words<L>(word, k));
  }
  const int32_t rest = count - n;
  if (rest > 0) {
    uint32_t tail[L::pixels] = {0};
    for (int32_t j = 0; j < rest; ++j) tail[j] = px[n + j];
    L::store(tail, match_words<L>(L::load(tail), k));
    for (int32_t j = 0; j < rest; ++j) px[n + j] = tail[j];
  }
}

}  // namespace
