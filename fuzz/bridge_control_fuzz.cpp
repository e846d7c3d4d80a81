// The checks tonebarrow and its helper make of each other's shared memory,
// over arbitrary bytes: neither check may read outside the record or fault,
// an accepted process request must fit the section it names, and a
// parameter text taken is terminated.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "bridge_protocol.h"
#include "pe_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BridgeControl c;
  memset(&c, 0, sizeof c);
  memcpy(&c, data, size < sizeof c ? size : sizeof c);
  int32_t frames = c.audio_frames, channels = c.audio_channels;
  if (bridge_request_valid(c, frames, channels) && c.op == BRIDGE_OP_PROCESS) {
    if (c.frames < 0 || c.frames > frames || c.num_in < 0 || c.num_out < 0 || c.num_in + c.num_out > channels)
      __builtin_trap();
  }
  for (int32_t op = 0; op <= BRIDGE_OP_COUNT; ++op) bridge_answer_valid(c, c.request_seq, op);
  // A parameter text is always terminated within its buffer.
  char text[BRIDGE_TEXT_SIZE];
  bridge_take_text(c, text);
  if (!memchr(text, 0, sizeof text)) __builtin_trap();
  uint64_t bytes = bridge_audio_bytes(c.frames, c.num_in);
  if (bytes > BRIDGE_MAX_AUDIO_BYTES) __builtin_trap();
  // The same bytes as the start of a DLL.
  int64_t at = pe_header_offset(data, size, size);
  if (at >= 0) pe_machine_at(data + at, size - static_cast<size_t>(at));
  return 0;
}
