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

// stbi__pnm_info: "P5" or "P6", then three numbers, each after white space
// and # comments; stb tests for the end before it uses the byte in hand.
bool pnm_numbers_fit(const uint8_t* bytes, size_t n) {
  if (n < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6')) return true;
  size_t at = 2;
  auto eof = [&] { return at >= n; };
  auto get8 = [&] { return at < n ? static_cast<char>(bytes[at++]) : '\0'; };
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
  char c = get8();
  for (int number = 0; number < 3; ++number) {
    for (;;) {
      while (!eof() && space(c)) c = get8();
      if (eof() || c != '#') break;
      while (!eof() && c != '\n' && c != '\r') c = get8();
    }
    long long value = 0;
    while (!eof() && c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      if (value > INT_MAX) return false;
      c = get8();
    }
  }
  return true;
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
