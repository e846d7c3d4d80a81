// The output settings: one record, the byte image the host keeps for us
// between runs and hands back through func_config_set. Portable: no Win32.
//
// Invariant: sequence_config is the only copy. The dialog writes it on OK,
// config_set replaces it whole; an output job copies it once at its start,
// so a change applies to the next job. Host thread only, no locks.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum {
  NUMBER_PATTERN_BYTES = 256,  // 255 bytes of Shift-JIS text and its NUL
  SEQUENCE_CONFIG_BYTES = 260,
};

struct SequenceConfig {
  // printf-like pattern for the frame number. Bytes behind its NUL are
  // never cleared: they keep the tail of a longer earlier pattern. A record
  // from the host may hold no NUL at all; readers must bound themselves.
  char number_pattern[NUMBER_PATTERN_BYTES];
  int32_t right_half_alpha;  // 0 off, anything else on; the dialog stores 1
};
static_assert(offsetof(SequenceConfig, number_pattern) == 0, "number_pattern offset");
static_assert(offsetof(SequenceConfig, right_half_alpha) == 256, "right_half_alpha offset");
static_assert(sizeof(SequenceConfig) == SEQUENCE_CONFIG_BYTES, "SequenceConfig size");

extern SequenceConfig sequence_config;

// The record as it is at load: "_%05d", zero bytes behind it, option off.
SequenceConfig default_sequence_config();

// func_config_get: copies the record to data when data is given and holds
// at least 260 bytes (a smaller buffer gets nothing); answers 260 always.
int config_get(void* data, int size);

// func_config_set: takes exactly 260 bytes as they are, answers 260; any
// other size changes nothing and answers 0.
int config_set(const void* data, int size);

// The pattern as a C string for the edit field: the bytes up to the first
// NUL, at most 255 of them, copied into out with a NUL behind.
void config_pattern_text(const SequenceConfig& config, char out[NUMBER_PATTERN_BYTES]);
