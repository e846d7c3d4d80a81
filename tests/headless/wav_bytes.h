// WAV files built byte by byte for the tests: a chunk at a time, so a case
// can leave out, reorder, shorten or lie about any part of a file.
#pragma once
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

struct WavBytes {
  std::vector<uint8_t> b;

  WavBytes& u16(uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
  }
  WavBytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  WavBytes& tag(const char* t) {
    b.insert(b.end(), t, t + 4);
    return *this;
  }
  WavBytes& raw(const std::vector<uint8_t>& v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
  // "RIFF" with size (or the true size when riff_size < 0, fixed by done()).
  WavBytes& riff() { return tag("RIFF").u32(0).tag("WAVE"); }
  WavBytes& fmt(int channels, uint32_t rate, int bits = 16, int format = 1, int align = -1) {
    if (align < 0) align = channels * bits / 8;
    return tag("fmt ").u32(16).u16(format).u16(channels).u32(rate).u32(rate * align).u16(align).u16(bits);
  }
  WavBytes& fmt_ext(int channels, uint32_t rate, uint32_t mask, bool pcm = true) {
    static const uint8_t pcm_guid[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    tag("fmt ").u32(40).u16(0xFFFE).u16(channels).u32(rate).u32(rate * channels * 2).u16(channels * 2).u16(16);
    u16(22).u16(16).u32(mask);
    for (int i = 0; i < 16; ++i) b.push_back(i == 0 && !pcm ? 3 : pcm_guid[i]);
    return *this;
  }
  WavBytes& chunk(const char* t, const std::vector<uint8_t>& body, bool pad = true) {
    tag(t).u32(static_cast<uint32_t>(body.size())).raw(body);
    if (pad && (body.size() & 1)) b.push_back(0);
    return *this;
  }
  WavBytes& data(const std::vector<int16_t>& s) {
    tag("data").u32(static_cast<uint32_t>(s.size() * 2));
    for (int16_t v : s) u16(static_cast<uint16_t>(v));
    return *this;
  }
  // Sets the RIFF size to what follows it.
  std::vector<uint8_t> done() {
    uint32_t n = static_cast<uint32_t>(b.size() - 8);
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(n >> (8 * i));
    return b;
  }
};
