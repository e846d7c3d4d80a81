// Pixel buffers for the kernel tests and benchmarks (0xAARRGGBB words).
// "Natural" pictures change slowly from pixel to pixel, with flat greys,
// black, white and saturated areas, as filmed or drawn frames do; "random"
// ones change every pixel. Deterministic for a given seed.
#pragma once
#include <stdint.h>

#include <vector>

namespace test_pictures {

// splitmix32-like step: cheap, well spread, no library state.
inline uint32_t mix32(uint32_t x) {
  x += 0x9E3779B9u;
  x = (x ^ (x >> 16)) * 0x85EBCA6Bu;
  x = (x ^ (x >> 13)) * 0xC2B2AE35u;
  return x ^ (x >> 16);
}

inline uint32_t pack(int a, int r, int g, int b) {
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 |
         static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

inline int clamp_byte(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Every word random. With `visible` all alphas are 255; otherwise a quarter
// of the pixels have alpha 0 and the rest any alpha.
inline std::vector<uint32_t> random_words(size_t n, uint32_t seed, bool visible) {
  std::vector<uint32_t> px(n);
  for (size_t k = 0; k < n; ++k) {
    uint32_t w = mix32(seed ^ static_cast<uint32_t>(k * 0x27D4EB2Fu));
    if (visible)
      w |= 0xFF000000u;
    else if ((w >> 30) == 0)
      w &= 0x00FFFFFFu;
    px[k] = w;
  }
  return px;
}

// A landscape-like frame: sky gradient, a sun, grey blocks with black
// windows, a saturated disc, ground with texture, light noise. With
// `visible` all alphas are 255; otherwise the left eighth is transparent
// (alpha 0) and a band has partial alpha.
inline std::vector<uint32_t> natural_picture(int w, int h, uint32_t seed, bool visible) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const int fy = y * 1000 / h;
    for (int x = 0; x < w; ++x) {
      const int fx = x * 1000 / w;
      int r, g, b;
      if (fy < 450) {  // sky
        r = 90 + fy * 110 / 450;
        g = 140 + fy * 80 / 450;
        b = 220 + fy * 20 / 450;
      } else {  // ground, with a slow stripe texture
        const int stripe = ((fx / 7 + fy / 5) % 9) - 4;
        r = 70 + (fy - 450) * 50 / 550 + stripe * 3;
        g = 110 - (fy - 450) * 20 / 550 + stripe * 2;
        b = 40 + (fy - 450) * 20 / 550;
      }
      const int sx = fx - 750, sy = fy - 200;
      if (sx * sx + sy * sy < 60 * 60) {
        r = 255, g = 245, b = 210;  // sun, clipped white-yellow
      }
      const int cx = fx - 250, cy = fy - 620;
      if (cx * cx + cy * cy < 90 * 90) {
        r = 200, g = 30, b = 20;  // saturated red disc
      }
      if (fx >= 420 && fx < 600 && fy >= 300 && fy < 700) {
        r = g = b = 128;  // flat grey block
        if ((fx / 20) % 2 == 1 && (fy / 25) % 2 == 1) r = g = b = 0;  // windows
      }
      if (fy >= 960) r = g = b = 0;  // black border at the bottom
      const uint32_t noise = mix32(seed ^ static_cast<uint32_t>(y * 65537 + x));
      if (!(r == g && g == b)) {  // greys stay exact, colours get +-2
        r = clamp_byte(r + static_cast<int>(noise & 3) - 2);
        g = clamp_byte(g + static_cast<int>((noise >> 2) & 3) - 2);
        b = clamp_byte(b + static_cast<int>((noise >> 4) & 3) - 2);
      }
      int a = 255;
      if (!visible) {
        if (fx < 125) a = 0;
        else if (fy >= 800 && fy < 850) a = 1 + static_cast<int>((noise >> 8) & 0xFE);
      }
      px[static_cast<size_t>(y) * w + x] = pack(a, r, g, b);
    }
  }
  return px;
}

// All 2^24 colours, alpha 255, blue fastest.
inline std::vector<uint32_t> colour_cube() {
  std::vector<uint32_t> px(1u << 24);
  for (uint32_t c = 0; c < px.size(); ++c) px[c] = 0xFF000000u | c;
  return px;
}

}  // namespace test_pictures
