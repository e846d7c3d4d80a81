// A valid 8-bit grey PNG of w x h black pixels, written without an encoder:
// its IDAT is one fixed-Huffman deflate block of a literal 0 and then
// repeats of the longest match at distance 1, so even 12000 x 12000 (144
// MB of pixels) takes under a megabyte and no memory to make.
#pragma once
#include <stdint.h>

#include <vector>

namespace zero_png_detail {

inline uint32_t crc32(const uint8_t* p, size_t n, uint32_t c = 0xFFFFFFFFu) {
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return c;
}

inline void put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(x >> s));
}

inline void chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  put32(png, static_cast<uint32_t>(data.size()));
  size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  put32(png, crc32(&png[start], png.size() - start) ^ 0xFFFFFFFFu);
}

// Deflate's bits go least significant first; Huffman codes most significant first.
struct Bits {
  std::vector<uint8_t>& out;
  uint32_t buf = 0;
  int count = 0;
  void put(uint32_t v, int n) {
    for (int i = 0; i < n; ++i) {
      buf |= ((v >> i) & 1u) << count;
      if (++count == 8) {
        out.push_back(static_cast<uint8_t>(buf));
        buf = 0;
        count = 0;
      }
    }
  }
  void code(uint32_t c, int n) {
    for (int i = n - 1; i >= 0; --i) put((c >> i) & 1u, 1);
  }
  void flush() {
    if (count) out.push_back(static_cast<uint8_t>(buf));
    buf = 0;
    count = 0;
  }
};

}  // namespace zero_png_detail

inline std::vector<uint8_t> zero_png(uint32_t w, uint32_t h) {
  using namespace zero_png_detail;
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  put32(ihdr, w);
  put32(ihdr, h);
  ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});  // 8-bit grey, not interlaced
  chunk(png, "IHDR", ihdr);
  uint64_t n = static_cast<uint64_t>(w + 1) * h;  // a filter byte (0) before each row
  std::vector<uint8_t> z = {0x78, 0x01};
  Bits b{z};
  b.put(1, 1);          // the last block
  b.put(1, 2);          // fixed Huffman codes
  b.code(0x30, 8);      // literal 0
  uint64_t left = n - 1;
  for (; left >= 258; left -= 258) {
    b.code(0xC5, 8);    // length 258
    b.code(0, 5);       // distance 1
  }
  for (; left > 0; --left) b.code(0x30, 8);
  b.code(0, 7);         // end of block
  b.flush();
  put32(z, static_cast<uint32_t>(n % 65521) << 16 | 1);  // Adler-32 of n zeros
  chunk(png, "IDAT", z);
  chunk(png, "IEND", {});
  return png;
}
