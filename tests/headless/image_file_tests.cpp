// Pictures through stb: what our encoders write, read back by libpng (an
// independent decoder) and by stb; blue-first order both ways; the size
// limit; files it cannot decode or must not hand to stb; and host frames
// made from pictures and the pattern.
#include <gtest/gtest.h>
#include <png.h>

#include <string>

#include "host_frames.h"
#include "image_file.h"
#include "zero_png.h"

namespace {

Image sample(int w, int h) {
  Image img;
  EXPECT_TRUE(image_alloc(img, w, h));
  for (size_t i = 0; i < img.size(); ++i) img.bgra[i] = static_cast<uint8_t>(i * 7 + i / 4);
  return img;
}

std::vector<uint8_t> pixels(const Image& img) { return std::vector<uint8_t>(img.bgra, img.bgra + img.size()); }

std::vector<uint8_t> bytes_of(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// libpng's simplified API, asked for blue, green, red, alpha.
bool libpng_decode(const std::vector<uint8_t>& png, Image& out) {
  png_image pi;
  memset(&pi, 0, sizeof pi);
  pi.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&pi, png.data(), png.size())) return false;
  pi.format = PNG_FORMAT_BGRA;
  if (!image_alloc(out, static_cast<int>(pi.width), static_cast<int>(pi.height)) || PNG_IMAGE_SIZE(pi) != out.size())
    return false;
  return png_image_finish_read(&pi, nullptr, out.bgra, 0, nullptr) != 0;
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
    EXPECT_EQ(pixels(by_libpng), pixels(img));
    std::string error;
    ASSERT_TRUE(image_decode(png.data(), png.size(), by_stb, error)) << error;
    EXPECT_EQ(pixels(by_stb), pixels(img));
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
  EXPECT_EQ(pixels(img), (std::vector<uint8_t>{0, 0, 255, 255, 255, 0, 0, 255}));
}

// stb's probe gives a BMP stored top row first a negative height.
TEST(ImageFile, TopDownBmpProbesAndDecodesWithItsRealHeight) {
  // 16-bit 5-6-5, 3 x 2, height -2: red, green, blue over white, black, grey.
  std::string bmp = std::string("BM\x4A\x00\x00\x00\x00\x00\x00\x00\x42\x00\x00\x00", 14) +
                    std::string("\x28\x00\x00\x00\x03\x00\x00\x00\xFE\xFF\xFF\xFF\x01\x00\x10\x00\x03\x00\x00\x00", 20) +
                    std::string(20, '\0') + std::string("\x00\xF8\x00\x00\xE0\x07\x00\x00\x1F\x00\x00\x00", 12) +
                    std::string("\x00\xF8\xE0\x07\x1F\x00\x00\x00\xFF\xFF\x00\x00\x10\x84\x00\x00", 16);
  const uint8_t* b = reinterpret_cast<const uint8_t*>(bmp.data());
  int w = 0, h = 0;
  std::string error;
  ASSERT_TRUE(image_probe(b, bmp.size(), w, h, error)) << error;
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  Image img;
  ASSERT_TRUE(image_decode(b, bmp.size(), img, error)) << error;
  ASSERT_EQ(img.h, 2);
  EXPECT_EQ(memcmp(img.bgra, "\x00\x00\xFF\xFF", 4), 0);      // red, top left
  EXPECT_EQ(memcmp(img.bgra + 12, "\xFF\xFF\xFF\xFF", 4), 0);  // white, bottom left
}

// An empty IDAT chunk is allowed anywhere, the first one too.
TEST(ImageFile, PngWithAnEmptyFirstIdatDecodes) {
  std::vector<uint8_t> png = zero_png(3, 2);
  const uint8_t empty_idat[12] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};
  png.insert(png.begin() + 33, empty_idat, empty_idat + 12);
  Image img;
  std::string error;
  ASSERT_TRUE(image_decode(png.data(), png.size(), img, error)) << error;
  EXPECT_EQ(img.w, 3);
  EXPECT_EQ(img.h, 2);
}

TEST(ImageFile, RefusesWhatItCannotDecode) {
  Image img;
  std::string error;
  const std::vector<uint8_t> junk = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
  EXPECT_FALSE(image_decode(junk.data(), junk.size(), img, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(img.bgra, nullptr);
  std::vector<uint8_t> png;
  ASSERT_TRUE(image_encode_png(sample(8, 8), png));
  png.resize(png.size() / 2);
  EXPECT_FALSE(image_decode(png.data(), png.size(), img, error));
  EXPECT_FALSE(image_encode_png(Image{}, png));
  EXPECT_FALSE(image_encode(sample(4, 4), IMAGE_UNKNOWN, png));
}

// Inputs stb 2.27 mishandles (reading or writing past its buffers, a
// signed overflow, memory set aside for a chunk the file does not hold),
// formats it has but we do not build, and pictures over the limit: each is
// refused from its header, with one line saying why.
TEST(ImageFile, RefusesFilesStbMustNotSeeAndPicturesOverTheLimit) {
  std::string ppm16 = "P6\n16 16\n65535\n" + std::string(16 * 16 * 6, '\x7f');
  std::string pgm16 = "P5 4 4 1000\n" + std::string(32, '\x01');
  std::string huge_number = "P6 99999999999 1 255\n" + std::string(3, 'x');
  // A DHT segment whose 16 counts add up to 16 x 255 codes.
  std::string dht = "\xFF\xD8\xFF\xC4" + std::string("\x00\x13\x00", 3) + std::string(16, '\xFF');
  std::vector<uint8_t> long_chunk = zero_png(4, 4);
  long_chunk[33 + 0] = 0x40;  // IDAT's length: 1 GB
  std::string hdr = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\n\x80\x80\x80\x81";
  struct Case {
    std::vector<uint8_t> bytes;
    const char* says;
  } cases[] = {
      {bytes_of(ppm16), "16-bit PGM/PPM is not supported"},
      {bytes_of(pgm16), "16-bit PGM/PPM is not supported"},
      {bytes_of(huge_number), "a number in its header is too large"},
      {bytes_of(dht), "a Huffman table of over 256 codes"},
      {long_chunk, "a chunk longer than the file"},
      {bytes_of(hdr), "not of any known type"},
      {zero_png(12000, 12000), "12000x12000 is larger than plughost takes (at most 33554432 pixels and 16384 a side)"},
      {zero_png(16385, 1), "16385x1 is larger than plughost takes"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.says);
    int w = -1, h = -1;
    std::string error;
    EXPECT_FALSE(image_probe(k.bytes.data(), k.bytes.size(), w, h, error));
    EXPECT_NE(error.find(k.says), std::string::npos) << error;
    Image img;
    error.clear();
    EXPECT_FALSE(image_decode(k.bytes.data(), k.bytes.size(), img, error));
    EXPECT_NE(error.find(k.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_EQ(img.bgra, nullptr);
  }
}

TEST(ImageFile, LimitIsTwoToThe25PixelsAnd16384ASide) {
  struct Case {
    int w, h;
    bool fits;
  } cases[] = {{1, 1, true},         {16384, 2048, true},  {2048, 16384, true}, {8192, 4096, true},
               {7680, 4320, true},   {16384, 2049, false}, {8192, 4097, false}, {16385, 1, false},
               {1, 16385, false},    {0, 5, false},        {5, -1, false},      {12000, 12000, false}};
  for (const Case& k : cases) EXPECT_EQ(image_fits(k.w, k.h), k.fits) << k.w << "x" << k.h;
  // The largest picture is read from its header without being decoded.
  std::vector<uint8_t> png = zero_png(8192, 4096);
  int w = 0, h = 0;
  std::string error;
  EXPECT_TRUE(image_probe(png.data(), png.size(), w, h, error)) << error;
  EXPECT_EQ(w, 8192);
  EXPECT_EQ(h, 4096);
  Image img;
  EXPECT_FALSE(image_alloc(img, 8192, 4097));
  EXPECT_EQ(img.bgra, nullptr);
  png = zero_png(300, 7);
  ASSERT_TRUE(image_decode(png.data(), png.size(), img, error)) << error;
  for (size_t i = 0; i < img.size(); ++i) ASSERT_EQ(img.bgra[i], i % 4 == 3 ? 255 : 0) << i;
}

// A file cut short anywhere before its last pixel is refused, never
// decoded with black or transparent pixels stb makes up for what is
// missing: each case decodes whole, and every shorter cut fails, saying
// "truncated" once the cut is past the header.
TEST(ImageFile, TruncatedPgmPpmBmpAndGifAreRefused) {
  // 2 x 2 GIF, two colours (red, green), pixels 0 1 1 0: LZW codes clear,
  // 0, 1, 1 (3 bits), 0, end (4 bits), in one sub-block, then the trailer.
  const std::string gif = std::string("GIF89a\x02\x00\x02\x00\x80\x00\x00", 13) + std::string("\xFF\x00\x00\x00\xFF\x00", 6) +
                          std::string("\x2C\x00\x00\x00\x00\x02\x00\x02\x00\x00\x02\x03\x44\x02\x05\x00\x3B", 17);
  // The same pixels behind a graphic control extension and a comment.
  const std::string gif_ext = gif.substr(0, 19) + std::string("\x21\xF9\x04\x00\x00\x00\x00\x00", 8) +
                              std::string("\x21\xFE\x02hi\x00", 6) + gif.substr(19);
  // 24-bit, 3 x 2: rows of 9 bytes padded to 12, the last row's padding left out.
  std::string bmp = std::string("BM\x00\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00", 14) +
                    std::string("\x28\x00\x00\x00\x03\x00\x00\x00\x02\x00\x00\x00\x01\x00\x18\x00", 16) +
                    std::string(24, '\0') + std::string(12, '\x40') + std::string(9, '\x80');  // last row unpadded
  std::vector<uint8_t> bmp32;  // our own writer's, 32-bit with alpha
  ASSERT_TRUE(image_encode(sample(3, 2), IMAGE_BMP, bmp32));
  const size_t bmp32_pixels = bmp32[10] | bmp32[11] << 8;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t header;  // cuts from here on say "truncated"
    size_t whole;   // the shortest length that decodes
  } cases[] = {
      {"pgm", bytes_of("P5 3 2 255\n" + std::string(6, '\x11')), 11, 17},
      {"ppm", bytes_of("P6\n# a comment\n2 2\n255\n" + std::string(12, '\x22')), 23, 35},
      {"bmp 24-bit", bytes_of(bmp), 54, 54 + 12 + 9},
      {"bmp 32-bit", bmp32, bmp32_pixels, bmp32.size()},
      {"gif", bytes_of(gif), 13, gif.size() - 1},
      {"gif with extensions", bytes_of(gif_ext), 13, gif_ext.size() - 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Image img;
    std::string error;
    ASSERT_TRUE(image_decode(k.bytes.data(), k.whole, img, error)) << error;
    for (size_t n = 1; n < k.whole; ++n) {
      error.clear();
      ASSERT_FALSE(image_decode(k.bytes.data(), n, img, error)) << "cut at " << n << " decoded";
      EXPECT_EQ(img.bgra, nullptr);
      if (n >= k.header) {
        ASSERT_NE(error.find("truncated"), std::string::npos) << "cut at " << n << ": " << error;
      }
    }
  }
}

// A size below 1 in a header is no picture at all, not one too large.
TEST(ImageFile, ASideBelowOneIsAnInvalidSize) {
  std::string bmp = std::string("BM\x00\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00", 14) +
                    std::string("\x28\x00\x00\x00\xFC\xFF\xFF\xFF\x02\x00\x00\x00\x01\x00\x20\x00", 16) +  // width -4
                    std::string(24 + 32, '\0');
  for (const std::string& bytes : {std::string("P5 -4 4 255\n") + std::string(16, '\0'), bmp}) {
    int w = 0, h = 0;
    std::string error;
    EXPECT_FALSE(image_probe(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), w, h, error));
    EXPECT_NE(error.find("is not a valid picture size"), std::string::npos) << error;
    EXPECT_EQ(error.find("larger"), std::string::npos) << error;
  }
  EXPECT_EQ(image_size_refusal(-4, 3), "-4x3 is not a valid picture size (each side at least 1)");
}

// stb leaves the rows of a truncated TGA unwritten and takes a BMP's
// missing palette entries from its stack: those pixels must be black, never
// what the heap or stack held.
TEST(ImageFile, WhatAFileDoesNotGiveReadsBlack) {
  // Uncompressed 24-bit TGA, 4 x 4, top row first, with its top row only (blue, green, red).
  std::string tga = std::string("\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x04\x00\x04\x00\x18\x20", 18) +
                    "\x30\x20\x10" + std::string(9, '\x30');
  // 8-bit BMP, 2 x 1, with a one-entry palette (red) and indices 0 and 200.
  std::string bmp = std::string("BM\x3E\x00\x00\x00\x00\x00\x00\x00\x3A\x00\x00\x00", 14) +
                    std::string("\x28\x00\x00\x00\x02\x00\x00\x00\x01\x00\x00\x00\x01\x00\x08\x00", 16) +
                    std::string(24, '\0') + std::string("\x00\x00\xFF\x00", 4) + std::string("\x00\xC8\x00\x00", 4);
  struct Case {
    const char* name;
    std::string bytes;
    int w, h, given;  // pixels stb takes from the file, from the top left
    uint8_t first[3];  // the first pixel, blue first
  } cases[] = {{"tga", tga, 4, 4, 4, {0x30, 0x20, 0x10}},
               {"bmp", bmp, 2, 1, 1, {0x00, 0x00, 0xFF}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Image img;
    std::string error;
    ASSERT_TRUE(image_decode(reinterpret_cast<const uint8_t*>(k.bytes.data()), k.bytes.size(), img, error)) << error;
    ASSERT_EQ(img.w, k.w);
    ASSERT_EQ(img.h, k.h);
    EXPECT_EQ(memcmp(img.bgra, k.first, 3), 0);
    for (int i = k.given; i < k.w * k.h; ++i)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(img.bgra[i * 4 + c], 0) << "pixel " << i << " channel " << c;
  }
}

TEST(ImageFile, WritesTheFormatItsNameAsksFor) {
  struct Name {
    const char* name;
    ImageFormat format;
  } names[] = {{"out.png", IMAGE_PNG},    {"OUT.PNG", IMAGE_PNG},         {"a.b.bmp", IMAGE_BMP},
               {"x.jpg", IMAGE_JPEG},     {"x.JPEG", IMAGE_JPEG},         {"x.gif", IMAGE_UNKNOWN},
               {"x.tga", IMAGE_UNKNOWN},  {"noext", IMAGE_UNKNOWN},       {"dir.png/out", IMAGE_UNKNOWN},
               {"dir.png\\out", IMAGE_UNKNOWN}, {"x.png.txt", IMAGE_UNKNOWN}, {".png", IMAGE_PNG}};
  for (const Name& n : names) EXPECT_EQ(image_format_for_name(n.name), n.format) << n.name;

  // Each format's own signature, and the picture back from stb: exactly for
  // PNG and BMP, within JPEG's loss for a picture of flat colour bands.
  Image img;
  ASSERT_TRUE(image_alloc(img, 16, 8));
  for (int i = 0; i < 16 * 8; ++i) {
    uint8_t* p = img.bgra + i * 4;
    p[0] = 40, p[1] = (i % 16) < 8 ? 200 : 90, p[2] = 150, p[3] = i % 3 == 0 ? 128 : 255;
  }
  struct Out {
    ImageFormat format;
    std::vector<uint8_t> signature;
    int tolerance;  // -1: alpha dropped too
  } outs[] = {{IMAGE_PNG, {0x89, 'P', 'N', 'G'}, 0}, {IMAGE_BMP, {'B', 'M'}, 0}, {IMAGE_JPEG, {0xFF, 0xD8, 0xFF}, -1}};
  for (const Out& o : outs) {
    SCOPED_TRACE(o.format);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(image_encode(img, o.format, bytes));
    ASSERT_GT(bytes.size(), o.signature.size());
    EXPECT_TRUE(std::equal(o.signature.begin(), o.signature.end(), bytes.begin()));
    Image back;
    std::string error;
    ASSERT_TRUE(image_decode(bytes.data(), bytes.size(), back, error)) << error;
    ASSERT_EQ(back.w, 16);
    ASSERT_EQ(back.h, 8);
    if (o.tolerance == 0) {
      EXPECT_EQ(pixels(back), pixels(img));
      continue;
    }
    for (int i = 0; i < 16 * 8; ++i) {
      if (i % 16 == 7 || i % 16 == 8) continue;  // the edge between the bands rings
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(back.bgra[i * 4 + c], img.bgra[i * 4 + c], 4) << i << " " << c;
      EXPECT_EQ(back.bgra[i * 4 + 3], 255);
    }
  }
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
