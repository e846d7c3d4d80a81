// Pictures through stb: what our PNG encoder writes, read back by libpng
// (an independent decoder) and by stb; blue-first order both ways; files
// it cannot decode; and host frames made from pictures and the pattern.
#include <gtest/gtest.h>
#include <png.h>

#include "host_frames.h"
#include "image_file.h"

namespace {

Image sample(int w, int h) {
  Image img;
  img.w = w;
  img.h = h;
  img.bgra.resize(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < img.bgra.size(); ++i) img.bgra[i] = static_cast<uint8_t>(i * 7 + i / 4);
  return img;
}

// libpng's simplified API, asked for blue, green, red, alpha.
bool libpng_decode(const std::vector<uint8_t>& png, Image& out) {
  png_image pi;
  memset(&pi, 0, sizeof pi);
  pi.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&pi, png.data(), png.size())) return false;
  pi.format = PNG_FORMAT_BGRA;
  out.w = static_cast<int>(pi.width);
  out.h = static_cast<int>(pi.height);
  out.bgra.resize(PNG_IMAGE_SIZE(pi));
  return png_image_finish_read(&pi, nullptr, out.bgra.data(), 0, nullptr) != 0;
}

TEST(ImageFile, EncodedPngDecodesTheSameInLibpngAndStb) {
  for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {17, 5}}) {
    Image img = sample(w, h);
    std::vector<uint8_t> png;
    ASSERT_TRUE(image_encode_png(img, png));
    Image by_libpng, by_stb;
    ASSERT_TRUE(libpng_decode(png, by_libpng));
    EXPECT_EQ(by_libpng.w, w);
    EXPECT_EQ(by_libpng.h, h);
    EXPECT_EQ(by_libpng.bgra, img.bgra);
    std::string error;
    ASSERT_TRUE(image_decode(png.data(), png.size(), by_stb, error)) << error;
    EXPECT_EQ(by_stb.bgra, img.bgra);
  }
}

TEST(ImageFile, PictureWithoutAlphaReadsOpaqueBlueFirst) {
  // A 2 x 1 RGB PNG written by libpng: red, then blue.
  png_image pi;
  memset(&pi, 0, sizeof pi);
  pi.version = PNG_IMAGE_VERSION;
  pi.width = 2;
  pi.height = 1;
  pi.format = PNG_FORMAT_RGB;
  const uint8_t rgb[] = {255, 0, 0, 0, 0, 255};
  png_alloc_size_t size = 0;
  ASSERT_TRUE(png_image_write_to_memory(&pi, nullptr, &size, 0, rgb, 0, nullptr));
  std::vector<uint8_t> png(size);
  ASSERT_TRUE(png_image_write_to_memory(&pi, png.data(), &size, 0, rgb, 0, nullptr));
  Image img;
  std::string error;
  ASSERT_TRUE(image_decode(png.data(), size, img, error)) << error;
  EXPECT_EQ(img.bgra, (std::vector<uint8_t>{0, 0, 255, 255, 255, 0, 0, 255}));
}

TEST(ImageFile, RefusesWhatItCannotDecode) {
  Image img;
  std::string error;
  const std::vector<uint8_t> junk = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
  EXPECT_FALSE(image_decode(junk.data(), junk.size(), img, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(img.bgra.empty());
  std::vector<uint8_t> png;
  ASSERT_TRUE(image_encode_png(sample(8, 8), png));
  png.resize(png.size() / 2);
  EXPECT_FALSE(image_decode(png.data(), png.size(), img, error));
  EXPECT_FALSE(image_encode_png(Image{}, png));
  Image wrong = sample(4, 4);
  wrong.bgra.pop_back();
  EXPECT_FALSE(image_encode_png(wrong, png));
}

TEST(HostFrames, PictureBecomesBottomUpBgrWithPaddedRows) {
  Image img = sample(3, 2);  // 9 bytes a row, padded to 12
  std::vector<uint8_t> f;
  host_frame_from_image(img, f);
  ASSERT_EQ(f.size(), 24u);
  EXPECT_EQ(frame_stride(3), 12);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(f[(1 - y) * 12 + x * 3 + c], img.bgra[(y * 3 + x) * 4 + c]) << x << "," << y;
  EXPECT_EQ(f[9], 0);
  EXPECT_EQ(f[23], 0);
}

TEST(HostFrames, TestPatternRightHalfRampsTopToBottomAndFramesDiffer) {
  const int w = 64, h = 32;
  std::vector<uint8_t> a, b;
  test_pattern_frame(0, 10, w, h, a);
  test_pattern_frame(9, 10, w, h, b);
  ASSERT_EQ(a.size(), static_cast<size_t>(frame_stride(w)) * h);
  EXPECT_NE(a, b);
  // Right half is grey; the bottom row of the picture (first in memory) is white.
  const uint8_t* bottom = &b[0];
  EXPECT_EQ(bottom[3 * (w - 1)], 255);
  const uint8_t* top = &b[static_cast<size_t>(h - 1) * frame_stride(w)];
  EXPECT_EQ(top[3 * (w - 1)], 0);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(top[3 * (w - 1) + c], top[3 * (w - 1)]);
  // Left half: frame 0 starts with the white bar, the last frame one bar on (yellow: no blue).
  const uint8_t* top0 = &a[static_cast<size_t>(h - 1) * frame_stride(w)];
  EXPECT_EQ(top0[0], 255);
  EXPECT_EQ(top0[1], 255);
  EXPECT_EQ(top0[2], 255);
  EXPECT_EQ(top[0], 0);
  EXPECT_EQ(top[2], 255);
}

}  // namespace
