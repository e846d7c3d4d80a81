// Each walk follows stb_image 2.27's reader of the format: the same bytes
// read in the same order, and bytes past the end read as 0. Wherever stb
// would stop with an error the walk stops too and answers true.
#include "stb_guards.h"

#include <limits.h>
#include <string.h>

namespace {

constexpr int NONE = 0xFF;  // stb's "no marker"

struct Walk {
  const uint8_t* p;
  size_t n, at;
  int pending;  // a marker stb's scan decoder has already read

  bool eof() const { return at >= n; }
  int get8() { return at < n ? p[at++] : 0; }
  int get16() {
    int hi = get8();
    return (hi << 8) | get8();
  }
  void skip(long k) { at = k < 0 || static_cast<size_t>(k) > n - at ? n : at + static_cast<size_t>(k); }
  int marker() {
    if (pending != NONE) {
      int m = pending;
      pending = NONE;
      return m;
    }
    int x = get8();
    if (x != 0xFF) return NONE;
    while (x == 0xFF) x = get8();
    return x;
  }
};

enum Step { GOES_ON, STOPS, TOO_MANY_CODES };

Step dht(Walk& w) {
  long left = w.get16() - 2;
  while (left > 0) {
    int q = w.get8();
    if ((q >> 4) > 1 || (q & 15) > 3) return STOPS;
    long codes = 0;
    for (int i = 0; i < 16; ++i) codes += w.get8();
    if (codes > 256) return TOO_MANY_CODES;
    w.skip(codes);
    left -= 17 + codes;
  }
  return left == 0 ? GOES_ON : STOPS;
}

Step dqt(Walk& w) {
  long left = w.get16() - 2;
  while (left > 0) {
    int q = w.get8();
    if ((q >> 4) > 1 || (q & 15) > 3) return STOPS;
    bool sixteen = (q >> 4) != 0;
    w.skip(sixteen ? 128 : 64);
    left -= sixteen ? 129 : 65;
  }
  return left == 0 ? GOES_ON : STOPS;
}

// stbi__process_marker.
Step segment(Walk& w, int m) {
  if (m == 0xC4) return dht(w);
  if (m == 0xDB) return dqt(w);
  if (m == 0xDD) {
    if (w.get16() != 4) return STOPS;
    w.get16();
    return GOES_ON;
  }
  if ((m >= 0xE0 && m <= 0xEF) || m == 0xFE) {
    long len = w.get16();
    if (len < 2) return STOPS;
    w.skip(len - 2);
    return GOES_ON;
  }
  return STOPS;  // no marker, or one stb does not know here
}

bool is_sof(int m) { return m == 0xC0 || m == 0xC1 || m == 0xC2; }

// Entropy-coded data after a scan header: stb's decoder reads no further
// than the first marker other than a restart (it may stop earlier, and
// then fails or finds the same marker).
Step entropy_data(Walk& w) {
  for (;;) {
    if (w.eof()) return STOPS;
    if (w.get8() != 0xFF) continue;
    int c = w.get8();
    while (c == 0xFF) c = w.get8();
    if (c == 0 || (c >= 0xD0 && c <= 0xD7)) continue;
    w.pending = c;
    return GOES_ON;
  }
}

}  // namespace

bool jpeg_tables_fit(const uint8_t* bytes, size_t n) {
  Walk w{bytes, n, 0, NONE};
  if (w.marker() != 0xD8) return true;  // no SOI: stb does not take it as a JPEG
  int m = w.marker();
  while (!is_sof(m)) {
    Step s = segment(w, m);
    if (s != GOES_ON) return s != TOO_MANY_CODES;
    m = w.marker();
    while (m == NONE) {
      if (w.eof()) return true;
      m = w.marker();
    }
  }
  w.skip(w.get16() - 2L);  // the frame header
  m = w.marker();
  while (m != 0xD9) {
    Step s = GOES_ON;
    if (m == 0xDA) {
      w.skip(w.get16() - 2L);  // the scan header
      s = entropy_data(w);
    } else if (m == 0xDC) {
      w.skip(4);  // DNL
    } else {
      s = segment(w, m);
    }
    if (s != GOES_ON) return s != TOO_MANY_CODES;
    m = w.marker();
  }
  return true;
}

namespace {

// stbi__pnm_info's walk: "P5" or "P6", then three numbers (width, height,
// maximum value), each after white space and # comments; stb tests for the
// end before it uses the byte in hand, and its pixels start right after
// the byte that ended the third number. False for any other file; a
// number over INT_MAX stops the walk with too_large set.
struct PnmHeader {
  int channels;
  long long numbers[3];
  size_t pixels_at;
  bool too_large;
};

bool pnm_header(const uint8_t* bytes, size_t n, PnmHeader& h) {
  if (n < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6')) return false;
  h = PnmHeader{bytes[1] == '6' ? 3 : 1, {0, 0, 0}, 0, false};
  size_t at = 2;
  auto eof = [&] { return at >= n; };
  auto get8 = [&] { return at < n ? static_cast<char>(bytes[at++]) : '\0'; };
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
  char c = get8();
  for (long long& value : h.numbers) {
    for (;;) {
      while (!eof() && space(c)) c = get8();
      if (eof() || c != '#') break;
      while (!eof() && c != '\n' && c != '\r') c = get8();
    }
    while (!eof() && c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      if (value > INT_MAX) {
        h.too_large = true;
        return true;
      }
      c = get8();
    }
  }
  h.pixels_at = at;
  return true;
}

uint32_t le16(const uint8_t* p) { return p[0] | p[1] << 8; }
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

}  // namespace

bool pnm_numbers_fit(const uint8_t* bytes, size_t n) {
  PnmHeader h;
  return !pnm_header(bytes, n, h) || !h.too_large;
}

// stbi__pnm_load takes its pixels with one stbi__getn, which copies nothing
// when the file holds fewer bytes than asked.
bool pnm_pixels_there(const uint8_t* bytes, size_t n) {
  PnmHeader h;
  if (!pnm_header(bytes, n, h) || h.too_large || h.numbers[2] > 255) return true;  // 16-bit: refused elsewhere
  const unsigned long long want = static_cast<unsigned long long>(h.numbers[0]) * h.numbers[1] * h.channels;
  return want <= n - h.pixels_at;
}

// stbi__bmp_load: the pixels start at the header's offset (stb refuses an
// offset that is not where its reading stands, except for palette
// pictures, whose palette size it takes from the offset, and which read
// from the file's end when the offset lies inside the header), each row
// is read whole and then its padding to 4 bytes skipped; the last row's
// padding need not be there.
bool bmp_pixels_there(const uint8_t* bytes, size_t n) {
  if (n < 26 || bytes[0] != 'B' || bytes[1] != 'M') return true;
  const uint32_t offset = le32(bytes + 10), hsz = le32(bytes + 14);
  if (hsz != 12 && hsz != 40 && hsz != 56 && hsz != 108 && hsz != 124) return true;
  if (n < 14 + (hsz == 12 ? 12u : 16u)) return false;
  long long w, h;
  uint32_t bpp;
  if (hsz == 12) {
    w = le16(bytes + 18), h = le16(bytes + 20), bpp = le16(bytes + 24);
  } else {
    w = static_cast<int32_t>(le32(bytes + 18)), h = static_cast<int32_t>(le32(bytes + 22)), bpp = le16(bytes + 28);
  }
  if (h < 0) h = -h;
  if (w <= 0 || h <= 0 || offset > 0x7FFFFFFF) return true;  // stb or the size check refuses these
  long long row;
  switch (bpp) {
    case 1: row = (w + 7) / 8; break;
    case 4: row = (w + 1) / 2; break;
    case 8: row = w; break;
    case 16: row = 2 * w; break;
    case 24: row = 3 * w; break;
    case 32: row = 4 * w; break;
    default: return true;  // stb refuses it
  }
  const long long start = bpp < 16 && offset < 14 + hsz ? static_cast<long long>(n) : offset;
  const long long end = start + (h - 1) * ((row + 3) / 4 * 4) + row;
  return end <= static_cast<long long>(n);
}

// stbi__gif_load_next up to the end of the first frame: header, global
// colour table, extensions (the graphic control one, and sub-blocks), the
// image descriptor, its local colour table, the code size and the data's
// sub-blocks up to their terminator. stb reads bytes past the end as 0,
// which ends the sub-blocks, so a cut anywhere before that terminator
// gives a frame with its rows left transparent.
bool gif_frame_there(const uint8_t* bytes, size_t n) {
  if (n < 6 || memcmp(bytes, "GIF8", 4) != 0) return true;
  if (n < 13) return false;
  size_t at = 13;
  auto table = [](uint8_t flags) { return flags & 0x80 ? 3 * (size_t{2} << (flags & 7)) : 0; };
  at += table(bytes[10]);
  auto sub_blocks = [&]() {  // true when the terminator is in the file
    while (at < n) {
      const uint8_t len = bytes[at++];
      if (len == 0) return true;
      at += len;
    }
    return false;
  };
  while (at < n) {
    const uint8_t tag = bytes[at++];
    if (tag == 0x2C) {
      if (n - at < 9) return false;
      const uint8_t flags = bytes[at + 8];
      at += 9 + table(flags) + 1;  // the descriptor, its table, the code size
      return sub_blocks();
    }
    if (tag != 0x21) return true;  // the trailer or a code stb refuses
    if (at >= n) return false;
    const uint8_t label = bytes[at++];
    if (label == 0xF9) {
      if (at >= n) return false;
      const uint8_t len = bytes[at++];
      at += len;
      if (len != 4) continue;  // stb skips it and reads the next tag
    }
    if (!sub_blocks()) return false;
  }
  return false;
}

bool png_chunks_fit(const uint8_t* bytes, size_t n) {
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (n < 8 || memcmp(bytes, signature, 8) != 0) return true;
  size_t at = 8;
  while (n - at >= 8) {
    const uint8_t* c = bytes + at;
    uint32_t length = static_cast<uint32_t>(c[0]) << 24 | c[1] << 16 | c[2] << 8 | c[3];
    if (length > n - at - 8) return false;
    if (memcmp(c + 4, "IEND", 4) == 0) return true;
    at += 8 + static_cast<size_t>(length);
    at = n - at < 4 ? n : at + 4;  // the CRC
  }
  return true;
}
