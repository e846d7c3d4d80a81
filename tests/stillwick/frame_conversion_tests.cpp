// Both frame conversions: the rows turned top-down, padding skipped, alpha
// from the right half; the fast row loops against the plain ones over every
// small width, each frame in a buffer of exactly its size.
#include <gtest/gtest.h>

#include <limits.h>

#include <algorithm>

#include <vector>

#include "frame_conversion.h"
#include "plain_conversion.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One colour per half: left (b, g, r), right (b, g, r), every row alike.
Bytes halves_frame(int w, int h, const uint8_t left[3], const uint8_t right[3]) {
  Bytes f(plain_stride(w) * h, 0xEE);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k) f[y * plain_stride(w) + 3 * x + k] = x < w / 2 ? left[k] : right[k];
  return f;
}

// Widths up to 70 reach every tail the vector loops leave to the next
// smaller loop, in both halves.
TEST(FrameConversion, EveryKernelMatchesThePlainLoops) {
  const ConversionKernel kernels[] = {KERNEL_WORDS, KERNEL_SSSE3, KERNEL_AVX2};
  for (ConversionKernel k : kernels)
    for (int w = 1; w <= 70; ++w)
      for (int h = 1; h <= 3; ++h) {
        Bytes frame = noise_frame(w, h, w * 31 + h);
        Bytes fast(4 * w * h), plain(4 * w * h);
        bgr24_to_argb32_with(k, frame.data(), w, h, fast.data());
        plain_bgr24_to_argb32(frame.data(), w, h, plain.data());
        EXPECT_EQ(fast, plain) << "kernel " << k << " " << w << "x" << h;
        if (w < 2) continue;
        Bytes fast_half(4 * (w / 2) * h), plain_half(4 * (w / 2) * h);
        halves_to_argb32_with(k, frame.data(), w, h, fast_half.data());
        plain_halves_to_argb32(frame.data(), w, h, plain_half.data());
        EXPECT_EQ(fast_half, plain_half) << "kernel " << k << " " << w << "x" << h;
      }
}

// Pictures of 16 MiB and more are written past the cache, each row from
// its first 32-byte boundary on: rows of 2053 pixels start at every word
// offset within 32 bytes. A picture that is not word-aligned is not
// streamed; one that starts 4 bytes after a boundary shifts every row.
TEST(FrameConversion, LargePicturesMatchThePlainLoopsAtEveryAlignment) {
  const int w = 2053, h = 2044;  // 4 x 2053 x 2044 bytes: just over 16 MiB
  Bytes frame = noise_frame(2 * w + 1, h, 7);
  Bytes plain(4 * static_cast<size_t>(w) * h), plain_half(plain.size());
  plain_bgr24_to_argb32(frame.data(), w, h, plain.data());
  plain_halves_to_argb32(frame.data(), 2 * w + 1, h, plain_half.data());
  Bytes buffer(plain.size() + 32);
  uint8_t* aligned = buffer.data() + (32 - reinterpret_cast<uintptr_t>(buffer.data()) % 32) % 32;
  const ConversionKernel kernels[] = {KERNEL_WORDS, KERNEL_SSSE3, KERNEL_AVX2};
  for (ConversionKernel k : kernels)
    for (int offset : {0, 1, 4, 28}) {
      uint8_t* picture = buffer.data() + (aligned - buffer.data() + offset) % 32;
      // The frame's first bytes read as a 2053-wide frame of 2044 rows.
      std::fill(buffer.begin(), buffer.end(), 0xCD);
      bgr24_to_argb32_with(k, frame.data(), w, h, picture);
      EXPECT_TRUE(std::equal(plain.begin(), plain.end(), picture))
          << "kernel " << k << " offset " << offset;
      std::fill(buffer.begin(), buffer.end(), 0xCD);
      halves_to_argb32_with(k, frame.data(), 2 * w + 1, h, picture);
      EXPECT_TRUE(std::equal(plain_half.begin(), plain_half.end(), picture))
          << "halves, kernel " << k << " offset " << offset;
    }
}

TEST(FrameConversion, ChoosesTheShufflesWhereTheProcessorHasThem) {
  EXPECT_EQ(best_conversion_kernel(), __builtin_cpu_supports("avx2")    ? KERNEL_AVX2
                                      : __builtin_cpu_supports("ssse3") ? KERNEL_SSSE3
                                                                        : KERNEL_WORDS);
}

TEST(FrameConversion, BottomRowFirstBecomesTopRowFirst) {
  // 4 x 2: bottom row (first in memory) red, top row blue; no padding.
  Bytes frame = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255,
                 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0};
  Bytes picture(4 * 4 * 2);
  bgr24_to_argb32(frame.data(), 4, 2, picture.data());
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(Bytes(picture.begin() + 4 * x, picture.begin() + 4 * x + 4), (Bytes{255, 0, 0, 255}));
    EXPECT_EQ(Bytes(picture.begin() + 16 + 4 * x, picture.begin() + 20 + 4 * x), (Bytes{0, 0, 255, 255}));
  }
}

TEST(FrameConversion, PaddingBytesAreNeverPixels) {
  for (int w = 1; w <= 4; ++w) {
    int h = 2;
    Bytes frame(plain_stride(w) * h, 0xAB);  // padding 0xAB, pixels 0x10 + row
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < 3 * w; ++x) frame[y * plain_stride(w) + x] = static_cast<uint8_t>(0x10 + y);
    Bytes picture(4 * w * h);
    bgr24_to_argb32(frame.data(), w, h, picture.data());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        EXPECT_EQ(Bytes(picture.begin() + 4 * (y * w + x), picture.begin() + 4 * (y * w + x) + 4),
                  (Bytes{uint8_t(0x11 - y), uint8_t(0x11 - y), uint8_t(0x11 - y), 255}))
            << "w " << w;
  }
  EXPECT_EQ(plain_stride(2), 8u);
  EXPECT_EQ(plain_stride(4), 12u);
}

TEST(FrameConversion, OpacityIsTheRightHalfsBrightness) {
  const uint8_t colour[3] = {10, 20, 30};
  struct Case {
    uint8_t bgr[3];
    uint8_t alpha;
  } cases[] = {
      {{255, 255, 255}, 255}, {{0, 0, 0}, 0},   {{128, 128, 128}, 128},
      {{0, 0, 255}, 76},      {{0, 255, 0}, 149}, {{255, 0, 0}, 28},
  };
  for (const Case& c : cases)
    for (int w : {2, 8, 33, 641}) {
      Bytes frame = halves_frame(w, 3, colour, c.bgr);
      Bytes picture(4 * (w / 2) * 3);
      halves_to_argb32(frame.data(), w, 3, picture.data());
      for (size_t p = 0; p < picture.size(); p += 4)
        ASSERT_EQ(Bytes(picture.begin() + p, picture.begin() + p + 4),
                  (Bytes{10, 20, 30, c.alpha}))
            << "w " << w << " pixel " << p / 4 << " alpha " << int(c.alpha);
    }
}

TEST(FrameConversion, OddWidthLeavesTheLastColumnOut) {
  // 641 wide: colour 0..319, opacity 320..639, column 640 black (it would
  // make the last pixel transparent if it were read as opacity).
  const int w = 641;
  Bytes frame(plain_stride(w), 0);
  for (int x = 0; x < 640; ++x) frame[3 * x] = frame[3 * x + 1] = frame[3 * x + 2] = 255;
  Bytes picture(4 * 320);
  halves_to_argb32(frame.data(), w, 1, picture.data());
  for (int x = 0; x < 320; ++x) ASSERT_EQ(picture[4 * x + 3], 255) << x;
}

TEST(FrameConversion, SizesRefuseWhatCannotBeHeld) {
  FrameSizes s;
  ASSERT_TRUE(frame_sizes(641, 3, true, &s));
  EXPECT_EQ(s.stride, 1924u);
  EXPECT_EQ(s.frame_bytes, 1924u * 3);
  EXPECT_EQ(s.width, 320);
  EXPECT_EQ(s.picture_bytes, 4u * 320 * 3);
  ASSERT_TRUE(frame_sizes(1, 1, false, &s));
  EXPECT_EQ(s.stride, 4u);
  EXPECT_FALSE(frame_sizes(1, 5, true, &s));  // no half to keep
  EXPECT_FALSE(frame_sizes(0, 5, false, &s));
  EXPECT_FALSE(frame_sizes(5, 0, false, &s));
  EXPECT_FALSE(frame_sizes(-4, 5, false, &s));
  EXPECT_FALSE(frame_sizes(INT_MAX, 1, false, &s));
  EXPECT_FALSE(frame_sizes(1 << 16, 1 << 15, false, &s));  // 4 GiB picture
  EXPECT_FALSE(frame_sizes(1 << 16, 1 << 15, true, &s));   // 2 GiB
  EXPECT_TRUE(frame_sizes(1 << 14, 1 << 14, true, &s));    // 512 MiB
}

}  // namespace
