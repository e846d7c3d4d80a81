// stillwick's number pattern from outside bytes: the check never reads past
// the bytes it is given; a pattern it accepts formats every 32-bit value
// within its stated longest text (at most 999 bytes) and exactly as printf
// formats it; the frame path built from that text keeps its limits.
//
// Input: 4 bytes of a frame number, then the pattern's bytes (no NUL added:
// the check must stop at the end of the buffer by itself).
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "frame_path.h"
#include "number_pattern.h"

namespace {

void printf_text(const NumberPattern& p, const char* pattern, int32_t v, char* out, size_t cap) {
  bool is_long = p.conversion_at >= 0 &&
                 memchr(p.text + p.conversion_at, 'l', p.conversion_end - p.conversion_at) != nullptr;
  bool is_signed = p.conversion == 'd' || p.conversion == 'i';
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-nonliteral"
#pragma clang diagnostic ignored "-Wformat-security"
  if (p.conversion_at < 0)
    snprintf(out, cap, pattern, 0);
  else if (is_long && is_signed)
    snprintf(out, cap, pattern, static_cast<long>(v));
  else if (is_long)
    snprintf(out, cap, pattern, static_cast<unsigned long>(static_cast<uint32_t>(v)));
  else
    snprintf(out, cap, pattern, v);
#pragma clang diagnostic pop
}

void check_value(const NumberPattern& p, const char* pattern, int32_t v) {
  char mine[NUMBER_TEXT_BYTES];
  char theirs[NUMBER_TEXT_BYTES + 64];
  int n = format_number(p, v, mine, sizeof mine);
  if (n < 0 || n > p.longest || p.longest > NUMBER_TEXT_BYTES - 1 || strlen(mine) != static_cast<size_t>(n)) abort();
  printf_text(p, pattern, v, theirs, sizeof theirs);
  if (strcmp(mine, theirs) != 0) abort();

  SaveName name;
  if (!split_save_name("D:\\out.dir\\clip.png", &name)) abort();
  bool built = build_frame_path(&name, mine);
  size_t length = strlen(name.path);
  if (built != (4 + n + 4 <= FILE_NAME_BYTES - 1)) abort();
  if (length > PATH_BYTES - 1 || memcmp(name.path, "D:\\out.dir\\", 11) != 0) abort();
  if (built && (length != 11u + 4 + n + 4 || strcmp(name.path + length - 4, ".png") != 0)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  int32_t value;
  memcpy(&value, data, 4);
  // Exactly as long as given (new char[0] too is a real pointer that ASan
  // guards), so a read past the end shows.
  size_t n = size - 4;
  std::unique_ptr<char[]> bytes(new char[n]);
  memcpy(bytes.get(), data + 4, n);
  NumberPattern p;
  PatternStatus status = check_number_pattern(bytes.get(), n, &p);
  const char* nul = n ? static_cast<const char*>(memchr(bytes.get(), 0, n)) : nullptr;
  if ((status == PATTERN_UNTERMINATED) != (nul == nullptr)) abort();
  if (status != PATTERN_OK) return 0;
  if (p.length != nul - bytes.get()) abort();
  const int32_t edges[] = {value, 0, 1, -1, 7, 99999, 100000, INT_MAX, INT_MIN, 65535, -32769, 255, -128};
  for (int32_t v : edges) check_value(p, bytes.get(), v);
  return 0;
}
