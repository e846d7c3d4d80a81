/*
 * Builds each fixed-size record in a zeroed stack buffer, puts text and little-endian numbers at
 * fixed offsets, and writes the buffer out whole. Inputs that do not fit are refused before the
 * output is opened, so a refusal leaves an existing file as it was.
 */
#include "plugin_records.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "picture.h"

namespace {

bool write_bytes(const std::string& path, const uint8_t* bytes, size_t n) {
  FILE* f = fopen(windows_path(path).c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(bytes, 1, n, f) == n;
  // Buffered bytes may reach the disk only in fclose, so its result counts too; it runs even after
  // a short write.
  return fclose(f) == 0 && ok;
}

void put32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

void put_float(uint8_t* at, float v) {
  uint32_t bits;
  memcpy(&bits, &v, 4);
  put32(at, bits);
}

}  // namespace

bool write_tonebarrow_record(const std::string& out, const std::string& effect_dll, const float* params,
                             int param_count, float sample_rate, int block_size) {
  uint8_t r[784] = {};
  const std::string path = windows_path(effect_dll);  // the filter hands it to LoadLibraryA
  // 259 bytes at most leave a zero after the path. 128 floats from offset 264 end at 776, where
  // the rate starts.
  if (path.size() >= 260 || param_count < 0 || param_count > 128) return false;
  memcpy(r, path.data(), path.size());
  r[261] = static_cast<uint8_t>(param_count);
  for (int i = 0; i < param_count; ++i) put_float(r + 264 + 4 * i, params[i]);
  put_float(r + 776, sample_rate);
  put32(r + 780, static_cast<uint32_t>(block_size));
  return write_bytes(out, r, sizeof r);
}

bool write_stillwick_record(const std::string& out, const std::string& number_pattern, bool right_half_alpha) {
  uint8_t r[260] = {};
  if (number_pattern.size() > 255) return false;
  memcpy(r, number_pattern.data(), number_pattern.size());
  put32(r + 256, right_half_alpha ? 1 : 0);
  return write_bytes(out, r, sizeof r);
}
