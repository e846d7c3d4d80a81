/*
 * Writing builds the whole file in a byte vector, header first, and hands it over in one fwrite.
 * Reading loads the whole file and walks its chunks from offset 12, taking the format from "fmt "
 * and stopping at the first "data" chunk after it. The put and get helpers work byte by byte, so
 * the machine's own byte order does not matter.
 */
#include "wav16.h"

#include <stdio.h>
#include <string.h>

#include "picture.h"

namespace {

void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
// The top byte is widened to unsigned before the shift, since 0x80 and above would run into an
// int's sign bit.
uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

bool write_wav16(const std::string& path, const Wav16& wav) {
  const uint32_t data_bytes = static_cast<uint32_t>(wav.samples.size() * 2);
  std::vector<uint8_t> b;
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // Counts what follows this field: 4 bytes of "WAVE", 24 of format chunk, 8 of data header, then
  // the samples.
  put32(b, 36 + data_bytes);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(b, 16);
  put16(b, 1);  // PCM
  put16(b, static_cast<uint16_t>(wav.channels));
  put32(b, static_cast<uint32_t>(wav.rate));
  put32(b, static_cast<uint32_t>(wav.rate * wav.channels * 2));
  put16(b, static_cast<uint16_t>(wav.channels * 2));
  put16(b, 16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put32(b, data_bytes);
  for (int16_t s : wav.samples) put16(b, static_cast<uint16_t>(s));
  FILE* f = fopen(windows_path(path).c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
  return fclose(f) == 0 && ok;
}

bool read_wav16(const std::string& path, Wav16& wav) {
  FILE* f = fopen(windows_path(path).c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> b;
  uint8_t chunk[65536];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;) b.insert(b.end(), chunk, chunk + n);
  fclose(f);
  if (b.size() < 12 || memcmp(b.data(), "RIFF", 4) || memcmp(b.data() + 8, "WAVE", 4)) return false;
  bool have_format = false;
  for (size_t at = 12; at + 8 <= b.size();) {
    const uint32_t size = get32(&b[at + 4]);
    const size_t body = at + 8;
    // Subtracting keeps the test from overflowing on a huge size; body never exceeds b.size()
    // here.
    if (size > b.size() - body) return false;
    if (!memcmp(&b[at], "fmt ", 4) && size >= 16) {
      if (get16(&b[body]) != 1 || get16(&b[body + 14]) != 16) return false;
      wav.channels = get16(&b[body + 2]);
      wav.rate = static_cast<int>(get32(&b[body + 4]));
      have_format = wav.channels > 0;
    } else if (!memcmp(&b[at], "data", 4) && have_format) {
      wav.samples.resize(size / 2);
      for (size_t i = 0; i < wav.samples.size(); ++i) wav.samples[i] = static_cast<int16_t>(get16(&b[body + 2 * i]));
      return true;
    }
    // Chunks start at even offsets: a 5-byte body is followed by one pad byte, so the walk moves
    // on by 8 + 6.
    at = body + size + (size & 1);
  }
  return false;
}
