// Scalar kernels of the colour module, the references the vector kernels
// must match: one pixel at a time, in the exact operation order every vector
// kernel reproduces. Portable C++ only.
#include "kernels.h"

#include <stddef.h>

#include "hsv.h"

namespace {

// Blend of the corrected channel (0 to 1) with the old byte, scaled by the
// gain, clamped to a byte; a not-a-number gives 0. Truncates, never rounds.
inline uint32_t blend_channel(double corrected, double old, const MatchParams* p) {
  double out = ((corrected * 255) * p->mix + old * (1 - p->mix)) * p->gain;
  if (out < 0) out = 0;
  if (out > 255) out = 255;
  if (out != out) out = 0;
  return static_cast<uint32_t>(static_cast<int32_t>(out));
}

inline uint32_t match_pixel(uint32_t word, const MatchParams* p) {
  const double old_r = (word >> 16) & 0xFF;
  const double old_g = (word >> 8) & 0xFF;
  const double old_b = word & 0xFF;
  double h = old_r, s = old_g, v = old_b;
  rgb_to_hsv(h, s, v);

  h = (p->hue_shift + 3600) + h;  // 3600 keeps the sum positive
  const int32_t k = static_cast<int32_t>(h / 360);
  h = h - 360.0 * k;

  s = p->saturation_ratio * s;
  v = v * p->value_ratio;
  if (s < 0) s = 0;  // a not-a-number passes both clamps unchanged
  if (s > 1) s = 1;
  if (v < 0) v = 0;
  if (v > 1) v = 1;

  const double x = h / 60;
  const int32_t i = static_cast<int32_t>(x);
  const double f = x - i;
  const double pp = (1 - s) * v;
  const double q = (1 - f * s) * v;
  const double t = (1 - s * (1 - f)) * v;
  double r, g, b;
  switch (i) {
    case 0: r = v; g = t; b = pp; break;
    case 1: r = q; g = v; b = pp; break;
    case 2: r = pp; g = v; b = t; break;
    case 3: r = pp; g = q; b = v; break;
    case 4: r = t; g = pp; b = v; break;
    default: r = v; g = pp; b = q; break;  // sector 5
  }
  return (word & 0xFF000000u) | (blend_channel(r, old_r, p) << 16) |
         (blend_channel(g, old_g, p) << 8) | blend_channel(b, old_b, p);
}

}  // namespace

void match_span_scalar(uint32_t* px, int32_t count, const MatchParams* p) {
  for (int32_t n = 0; n < count; ++n) {
    if ((px[n] >> 24) == 0) continue;  // invisible pixels are never changed
    px[n] = match_pixel(px[n], p);
  }
}

ColorSums measure_span_scalar(const uint32_t* px, int32_t count) {
  ColorSums sums = {0, 0, 0, 0};
  for (int32_t n = 0; n < count; ++n) {
    const uint32_t word = px[n];
    if ((word >> 24) == 0) continue;
    sums.count += 1;
    sums.red += (word >> 16) & 0xFF;
    sums.green += (word >> 8) & 0xFF;
    sums.blue += word & 0xFF;
  }
  return sums;
}

// What measure_span_scalar does, row after row.
ColorSums measure_rect_span_scalar(const uint32_t* first, int32_t row_stride,
                                   int32_t columns, int32_t rows) {
  ColorSums sums = {0, 0, 0, 0};
  for (int32_t y = 0; y < rows; ++y) {
    const ColorSums row = measure_span_scalar(first + static_cast<ptrdiff_t>(y) * row_stride, columns);
    sums.count += row.count;
    sums.red += row.red;
    sums.green += row.green;
    sums.blue += row.blue;
  }
  return sums;
}
