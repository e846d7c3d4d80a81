// stillwick's settings record from outside bytes, as the host hands it back
// through func_config_set: only exactly 260 bytes are taken, as they are,
// and come back unchanged; the edit field's text taken from it stays within
// 255 bytes; the output job's pattern check reads no further than the
// pattern's 256 bytes, and an accepted pattern formats within its limit.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>
#include <memory>

#include "number_pattern.h"
#include "sequence_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sequence_config = default_sequence_config();
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);  // exactly as long as given
  if (size) memcpy(bytes.get(), data, size);
  int taken = config_set(bytes.get(), static_cast<int>(size));
  uint8_t back[SEQUENCE_CONFIG_BYTES];
  if (config_get(back, sizeof back) != SEQUENCE_CONFIG_BYTES) abort();
  if (size != SEQUENCE_CONFIG_BYTES) {
    SequenceConfig fresh = default_sequence_config();
    if (taken != 0 || memcmp(back, &fresh, sizeof back) != 0) abort();
    return 0;
  }
  if (taken != SEQUENCE_CONFIG_BYTES || memcmp(back, data, sizeof back) != 0) abort();

  char text[NUMBER_PATTERN_BYTES];
  config_pattern_text(sequence_config, text);
  size_t shown = strlen(text);
  if (shown > NUMBER_PATTERN_BYTES - 1 || memcmp(text, data, shown) != 0) abort();

  // The job reads the pattern from a copy of the record, bounded by its field.
  SequenceConfig job = sequence_config;
  NumberPattern p;
  if (check_number_pattern(job.number_pattern, sizeof job.number_pattern, &p) != PATTERN_OK) return 0;
  if (p.length != static_cast<int>(shown)) abort();
  char number[NUMBER_TEXT_BYTES];
  for (int32_t frame : {0, 1, 41, 99999, 100000, 0x7FFFFFFF}) {
    int n = format_number(p, frame, number, sizeof number);
    if (n < 0 || n > p.longest || n > NUMBER_TEXT_BYTES - 1) abort();
  }
  return 0;
}
