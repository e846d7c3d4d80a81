/*
 * Holds the settings record and moves it in and out as raw bytes, checking only pointer and size.
 */
#include "sequence_config.h"

#include <string.h>

SequenceConfig sequence_config = default_sequence_config();

SequenceConfig default_sequence_config() {
  SequenceConfig c;
  memset(&c, 0, sizeof c);
  // Copies five characters without their NUL; the memset above supplies it.
  memcpy(c.number_pattern, "_%05d", 5);
  return c;
}

int config_get(void* data, int size) {
  if (data && size >= SEQUENCE_CONFIG_BYTES) memcpy(data, &sequence_config, SEQUENCE_CONFIG_BYTES);
  return SEQUENCE_CONFIG_BYTES;
}

int config_set(const void* data, int size) {
  if (size != SEQUENCE_CONFIG_BYTES || !data) return 0;
  memcpy(&sequence_config, data, SEQUENCE_CONFIG_BYTES);
  return SEQUENCE_CONFIG_BYTES;
}

void config_pattern_text(const SequenceConfig& config, char out[NUMBER_PATTERN_BYTES]) {
  // Stopping at 255 leaves room for the NUL when the record has none.
  size_t n = 0;
  while (n < NUMBER_PATTERN_BYTES - 1 && config.number_pattern[n]) ++n;
  memcpy(out, config.number_pattern, n);
  out[n] = 0;
}
