// The two frame conversions written straight from their rules, one byte at
// a time: the reference the fast row loops must match byte for byte (unit
// tests) and be measured against (benchmarks).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <vector>

inline size_t plain_stride(int w) { return (static_cast<size_t>(w) * 3 + 3) / 4 * 4; }

// A bottom-up 24-bit host frame of pseudo-random bytes, padding included.
inline std::vector<uint8_t> noise_frame(int w, int h, uint32_t seed) {
  std::vector<uint8_t> f(plain_stride(w) * h);
  for (uint8_t& b : f) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  return f;
}

inline void plain_bgr24_to_argb32(const uint8_t* frame, int w, int h, uint8_t* picture) {
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = frame + static_cast<size_t>(h - 1 - y) * plain_stride(w);
    for (int x = 0; x < w; ++x) {
      uint8_t* out = picture + (static_cast<size_t>(y) * w + x) * 4;
      out[0] = row[3 * x];
      out[1] = row[3 * x + 1];
      out[2] = row[3 * x + 2];
      out[3] = 255;
    }
  }
}

inline void plain_halves_to_argb32(const uint8_t* frame, int w, int h, uint8_t* picture) {
  int width = w / 2;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = frame + static_cast<size_t>(h - 1 - y) * plain_stride(w);
    for (int x = 0; x < width; ++x) {
      const uint8_t* colour = row + 3 * x;
      const uint8_t* opacity = row + 3 * (width + x);
      uint8_t* out = picture + (static_cast<size_t>(y) * width + x) * 4;
      out[0] = colour[0];
      out[1] = colour[1];
      out[2] = colour[2];
      out[3] = static_cast<uint8_t>((77 * opacity[2] + 150 * opacity[1] + 29 * opacity[0]) / 256);
    }
  }
}
