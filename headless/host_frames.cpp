/*
 * Builds bottom-up 24-bit frames from a picture or a test pattern: both functions size the
 * caller's buffer and zero it, so row padding stays 0, then store picture row y at h - 1 - y.
 */
#include "host_frames.h"

#include <string.h>

void host_frame_from_image(const Image& img, std::vector<uint8_t>& frame) {
  int stride = frame_stride(img.w);
  frame.assign(static_cast<size_t>(stride) * img.h, 0);
  for (int y = 0; y < img.h; ++y) {
    const uint8_t* src = &img.bgra[static_cast<size_t>(y) * img.w * 4];
    uint8_t* dst = &frame[static_cast<size_t>(img.h - 1 - y) * stride];
    for (int x = 0; x < img.w; ++x) memcpy(dst + 3 * x, src + 4 * x, 3);
  }
}

void test_pattern_frame(int i, int n, int w, int h, std::vector<uint8_t>& frame) {
  static const uint8_t bars[8][3] = {{255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0},
                                     {255, 0, 255},   {0, 0, 255},   {255, 0, 0},   {0, 0, 0}};
  int stride = frame_stride(w);
  frame.assign(static_cast<size_t>(stride) * h, 0);
  int half = (w + 1) / 2;
  int bar_w = half / 8 > 0 ? half / 8 : 1;
  // Grows from 0 to bar_w over the clip: at w 640, n 5, frame 2 gives 2 * 40 / 4 = 20. A single
  // frame must skip the division by n - 1 = 0.
  int shift = n > 1 ? static_cast<int>(static_cast<int64_t>(i) * bar_w / (n - 1)) : 0;
  int band = n > 0 ? static_cast<int>(static_cast<int64_t>(i) * h / n) : 0;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = &frame[static_cast<size_t>(h - 1 - y) * stride];  // y counts from the top
    // Wraps to the first bar once shift or leftover columns pass the eighth.
    for (int x = 0; x < half; ++x) memcpy(row + 3 * x, bars[((x + shift) / bar_w) % 8], 3);
    int ramp = h > 1 ? y * 255 / (h - 1) : 255;
    int d = y - band;
    // The + 1 keeps the band visible when h is under 8.
    if (d >= 0 && d < h / 8 + 1) ramp = 255;
    for (int x = half; x < w; ++x) memset(row + 3 * x, ramp, 3);
  }
}
