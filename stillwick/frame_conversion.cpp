#include "frame_conversion.h"

#include <string.h>

namespace {

// Both trees are little-endian x86: a picture pixel is one 32-bit word.
const uint32_t OPAQUE = 0xFF000000u;

inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

inline void store32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }

inline uint32_t bgr_at(const uint8_t* p) {
  return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
}

// Four pixels from three words: the row's 12 bytes are read exactly, never
// past the last pixel into the padding or the next row.
inline void four_colours(const uint8_t* src, uint32_t c[4]) {
  uint32_t a = load32(src), b = load32(src + 4), d = load32(src + 8);
  c[0] = a & 0xFFFFFF;
  c[1] = (a >> 24) | (b & 0xFFFF) << 8;
  c[2] = (b >> 16) | (d & 0xFF) << 16;
  c[3] = d >> 8;
}

inline uint32_t brightness(const uint8_t* p) {
  return (77u * p[2] + 150u * p[1] + 29u * p[0]) >> 8;
}

size_t stride_of(int w) { return (static_cast<size_t>(w) * 3 + 3) / 4 * 4; }

void opaque_row(const uint8_t* src, int w, uint8_t* dst) {
  int x = 0;
  for (; x + 4 <= w; x += 4, src += 12, dst += 16) {
    uint32_t c[4];
    four_colours(src, c);
    for (int k = 0; k < 4; ++k) store32(dst + 4 * k, c[k] | OPAQUE);
  }
  for (; x < w; ++x, src += 3, dst += 4) store32(dst, bgr_at(src) | OPAQUE);
}

void halves_row(const uint8_t* src, int width, uint8_t* dst) {
  const uint8_t* opacity = src + 3 * static_cast<size_t>(width);
  int x = 0;
  for (; x + 4 <= width; x += 4, src += 12, opacity += 12, dst += 16) {
    uint32_t c[4];
    four_colours(src, c);
    for (int k = 0; k < 4; ++k) store32(dst + 4 * k, c[k] | brightness(opacity + 3 * k) << 24);
  }
  for (; x < width; ++x, src += 3, opacity += 3, dst += 4)
    store32(dst, bgr_at(src) | brightness(opacity) << 24);
}

}  // namespace

bool frame_sizes(int w, int h, bool right_half_alpha, FrameSizes* out) {
  if (w < 1 || h < 1) return false;
  const uint64_t limit = 0x7FFFFFFF;
  uint64_t stride = (static_cast<uint64_t>(w) * 3 + 3) / 4 * 4;
  int width = right_half_alpha ? w / 2 : w;
  if (width < 1) return false;
  uint64_t frame = stride * static_cast<uint64_t>(h);
  uint64_t picture = 4 * static_cast<uint64_t>(width) * static_cast<uint64_t>(h);
  if (stride > limit || frame > limit || picture > limit) return false;
  out->stride = static_cast<size_t>(stride);
  out->frame_bytes = static_cast<size_t>(frame);
  out->width = width;
  out->picture_bytes = static_cast<size_t>(picture);
  return true;
}

void bgr24_to_argb32(const uint8_t* frame, int w, int h, uint8_t* picture) {
  size_t stride = stride_of(w), row = 4 * static_cast<size_t>(w);
  for (int y = 0; y < h; ++y)
    opaque_row(frame + static_cast<size_t>(h - 1 - y) * stride, w, picture + y * row);
}

void halves_to_argb32(const uint8_t* frame, int w, int h, uint8_t* picture) {
  size_t stride = stride_of(w);
  int width = w / 2;
  size_t row = 4 * static_cast<size_t>(width);
  for (int y = 0; y < h; ++y)
    halves_row(frame + static_cast<size_t>(h - 1 - y) * stride, width, picture + y * row);
}
