// The benchmarks' references, written straight from the rules with a branch
// wherever the rules choose: one pixel at a time, no attention to speed.
// Bit-identical to match_span_scalar (the benchmark checks that once).
#pragma once
#include <emmintrin.h>
#include <stdint.h>
#include <string.h>

#include "kernels.h"

namespace plain {

inline void to_hsv(double& r, double& g, double& b) {
  double mx = r, mn = r;
  if (g > mx) mx = g;
  if (b > mx) mx = b;
  if (g < mn) mn = g;
  if (b < mn) mn = b;
  const double d = mx - mn;
  double h = 0, s = 0, v = 0;
  if (mx == 0) {
  } else if (d == 0) {
    v = mx / 255;
  } else {
    if (r == mx)
      h = (g - b) * 60 / d;
    else if (g == mx)
      h = (b - r) * 60 / d + 120;
    else
      h = (r - g) * 60 / d + 240;
    if (h < 0) h += 360;
    s = d / mx;
    v = mx / 255;
  }
  r = h, g = s, b = v;
}

inline uint32_t to_byte(double c, double old, const MatchParams* p) {
  double out = ((c * 255) * p->mix + old * (1 - p->mix)) * p->gain;
  if (out < 0) out = 0;
  if (out > 255) out = 255;
  if (out != out) out = 0;
  return static_cast<uint32_t>(static_cast<int32_t>(out));
}

inline void match_span(uint32_t* px, int32_t count, const MatchParams* p) {
  for (int32_t n = 0; n < count; ++n) {
    const uint32_t w = px[n];
    if ((w >> 24) == 0) continue;
    const double r0 = (w >> 16) & 0xFF, g0 = (w >> 8) & 0xFF, b0 = w & 0xFF;
    double h = r0, s = g0, v = b0;
    to_hsv(h, s, v);
    h = (p->hue_shift + 3600) + h;
    const int32_t k = static_cast<int32_t>(h / 360);
    h = h - 360.0 * k;
    s = p->saturation_ratio * s;
    v = v * p->value_ratio;
    if (s < 0) s = 0;
    if (s > 1) s = 1;
    if (v < 0) v = 0;
    if (v > 1) v = 1;
    const double x = h / 60;
    const int32_t i = static_cast<int32_t>(x);
    const double f = x - i;
    const double pp = (1 - s) * v, q = (1 - f * s) * v, t = (1 - s * (1 - f)) * v;
    double r, g, b;
    if (i == 0) r = v, g = t, b = pp;
    else if (i == 1) r = q, g = v, b = pp;
    else if (i == 2) r = pp, g = v, b = t;
    else if (i == 3) r = pp, g = q, b = v;
    else if (i == 4) r = t, g = pp, b = v;
    else r = v, g = pp, b = q;
    px[n] = (w & 0xFF000000u) | to_byte(r, r0, p) << 16 | to_byte(g, g0, p) << 8 |
            to_byte(b, b0, p);
  }
}

inline ColorSums measure_span(const uint32_t* px, int32_t count) {
  ColorSums s = {0, 0, 0, 0};
  for (int32_t n = 0; n < count; ++n) {
    const uint32_t w = px[n];
    if ((w >> 24) == 0) continue;
    s.count += 1;
    s.red += (w >> 16) & 0xFF;
    s.green += (w >> 8) & 0xFF;
    s.blue += w & 0xFF;
  }
  return s;
}

// Read-only pass: every word once, 64 bytes a step into four SSE2 sums,
// about as fast as the memory delivers (a plain loop is not vectorised at
// -O2 and would flatter the kernels).
inline uint32_t read_span(const uint32_t* px, int32_t count) {
  __m128i a = _mm_setzero_si128(), b = a, c = a, d = a;
  int32_t n = 0;
  for (; count - n >= 16; n += 16) {
    const __m128i* q = reinterpret_cast<const __m128i*>(px + n);
    a = _mm_add_epi32(a, _mm_loadu_si128(q));
    b = _mm_add_epi32(b, _mm_loadu_si128(q + 1));
    c = _mm_add_epi32(c, _mm_loadu_si128(q + 2));
    d = _mm_add_epi32(d, _mm_loadu_si128(q + 3));
  }
  uint32_t lanes[4];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes),
                   _mm_add_epi32(_mm_add_epi32(a, b), _mm_add_epi32(c, d)));
  uint32_t x = lanes[0] + lanes[1] + lanes[2] + lanes[3];
  for (; n < count; ++n) x += px[n];
  return x;
}

inline void copy_span(uint32_t* dst, const uint32_t* src, int32_t count) {
  memcpy(dst, src, static_cast<size_t>(count) * 4);
}

}  // namespace plain
