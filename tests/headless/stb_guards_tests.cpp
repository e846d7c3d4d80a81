// The checks made before stb sees a file: each must find the harmful input
// wherever stb's reader would meet it, and pass it wherever stb's reader
// skips it (inside another segment, after the end).
#include <gtest/gtest.h>

#include <string>

#include "stb_guards.h"
#include "zero_png.h"

namespace {

bool jpeg_ok(const std::string& s) { return jpeg_tables_fit(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }
bool pnm_ok(const std::string& s) { return pnm_numbers_fit(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

std::string be16(size_t v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; }

// A DHT segment with one table per entry of counts (16 each), values zero.
std::string dht(std::initializer_list<std::string> tables) {
  std::string body;
  for (const std::string& counts : tables) {
    size_t codes = 0;
    for (unsigned char c : counts) codes += c;
    body += std::string(1, '\0') + counts + std::string(codes, '\0');
  }
  return "\xFF\xC4" + be16(body.size() + 2) + body;
}

TEST(StbGuards, JpegHuffmanTablesWhereverStbReadsThem) {
  const std::string soi = "\xFF\xD8", eoi = "\xFF\xD9";
  const std::string sof = "\xFF\xC2" + be16(11) + std::string("\x08\x00\x01\x00\x01\x01\x01\x11\x00", 9);
  const std::string sos = "\xFF\xDA" + be16(8) + std::string("\x01\x01\x00\x00\x3F\x00", 6);
  const std::string scan = std::string("\x12\xFF\x00\x34\xFF\xD0\x56\xFF\xFF\xD1\x78", 11);  // stuffing, restarts
  const std::string good = dht({std::string(15, '\0') + "\xFF", std::string(1, '\x01') + std::string(15, '\0')});
  const std::string full = dht({std::string("\x10") + std::string(14, '\x11') + "\x00"});  // 16 + 14 * 17 = 254
  const std::string over = dht({std::string(16, '\x11')});                                // 272 codes
  const std::string second_over = dht({std::string(16, '\x01'), std::string(16, '\x11')});
  const std::string app_holding_over = "\xFF\xE1" + be16(over.size() + 2) + over;
  struct Case {
    const char* what;
    std::string bytes;
    bool fits;
  } cases[] = {
      {"tables before the frame", soi + good + full + sof + sos + scan + eoi, true},
      {"too many codes before the frame", soi + over + sof + sos + scan + eoi, false},
      {"the second table of a segment", soi + second_over + sof + sos + scan + eoi, false},
      {"too many codes after a scan", soi + good + sof + sos + scan + over + sos + scan + eoi, false},
      {"after a scan behind fill bytes", soi + sof + sos + scan + "\xFF\xFF" + over + eoi, false},
      {"inside an APP segment, skipped", soi + app_holding_over + sof + sos + scan + eoi, true},
      {"after the end of the picture", soi + good + sof + sos + scan + eoi + over, true},
      {"after a marker stb stops at", soi + "\xFF\xC3" + over + sof, true},
      {"not a JPEG", "\x89PNG" + over, true},
  };
  for (const Case& k : cases) EXPECT_EQ(jpeg_ok(k.bytes), k.fits) << k.what;
}

TEST(StbGuards, PnmHeaderNumbersUpToIntMax) {
  struct Case {
    const char* bytes;
    bool fits;
  } cases[] = {
      {"P6 2147483647 1 255\n", true},   {"P6 2147483648 1 255\n", false},      {"P5 1 99999999999 255\n", false},
      {"P6 1 1 4294967296\n", false},    {"P6 # 99999999999999\n1 1 255\n", true},  // a comment is skipped
      {"P6\t1\r1\v255 ", true},          {"P3 99999999999 1 255\n", true},         // not a format stb reads
      {"P6 1 1 ", true},
  };
  for (const Case& k : cases) EXPECT_EQ(pnm_ok(k.bytes), k.fits) << k.bytes;
}

TEST(StbGuards, PngChunksWithinTheFileUpToIend) {
  std::vector<uint8_t> png = zero_png(3, 2);
  EXPECT_TRUE(png_chunks_fit(png.data(), png.size()));
  std::vector<uint8_t> trailing = png;  // bytes after IEND are never read
  trailing.insert(trailing.end(), {0x7F, 0xFF, 0xFF, 0xFF, 'J', 'U', 'N', 'K'});
  EXPECT_TRUE(png_chunks_fit(trailing.data(), trailing.size()));
  std::vector<uint8_t> cut(png.begin(), png.end() - 18);  // no IEND, IDAT two bytes short
  EXPECT_FALSE(png_chunks_fit(cut.data(), cut.size()));
  std::vector<uint8_t> claims = png;
  claims[33] = 0x7F;  // IDAT's length
  EXPECT_FALSE(png_chunks_fit(claims.data(), claims.size()));
}

}  // namespace
