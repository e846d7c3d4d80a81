// The checks of the shared records: portable core (bridge_protocol.h).
#include "bridge_protocol.h"

#include <string.h>

uint64_t bridge_audio_bytes(int32_t frames, int32_t channels) {
  if (frames < 0 || frames > BRIDGE_MAX_FRAMES) return 0;
  if (channels < 0 || channels > 2 * BRIDGE_MAX_CHANNELS) return 0;
  // The cap can refuse a shape that passes both range tests: 1 << 20 frames by 64 channels is
  // exactly 256 MB and passes, 65 channels give 0.
  uint64_t bytes = static_cast<uint64_t>(frames) * static_cast<uint64_t>(channels) * sizeof(float);
  return bytes <= BRIDGE_MAX_AUDIO_BYTES ? bytes : 0;
}

namespace {

bool channels_in_range(int32_t n) { return n >= 0 && n <= BRIDGE_MAX_CHANNELS; }

// The longest path accepted has 1023 characters; without a zero in the array, load's LoadLibraryA
// would read on into the fields behind it.
bool path_terminated(const char (&path)[BRIDGE_PATH_SIZE]) {
  for (char ch : path)
    if (!ch) return true;
  return false;
}

}  // namespace

bool bridge_request_valid(const BridgeControl& c, int32_t mapped_frames, int32_t mapped_channels) {
  if (c.magic != BRIDGE_MAGIC || c.size != BRIDGE_CONTROL_SIZE) return false;
  switch (c.op) {
    case BRIDGE_OP_LOAD: return path_terminated(c.path);
    case BRIDGE_OP_DISPATCH:
    case BRIDGE_OP_SET_PARAMETER:
    case BRIDGE_OP_GET_PARAMETER:
    case BRIDGE_OP_QUIT: return true;
    case BRIDGE_OP_PROCESS:
      return mapped_frames > 0 && mapped_channels > 0 && c.frames >= 0 && c.frames <= mapped_frames && channels_in_range(c.num_in) &&
             channels_in_range(c.num_out) && c.num_in + c.num_out <= mapped_channels;
    case BRIDGE_OP_GET_CHUNK: return true;
    case BRIDGE_OP_MAP_CHUNK: return c.chunk_section_bytes > 0 && c.chunk_section_bytes <= BRIDGE_MAX_CHUNK_BYTES;
    case BRIDGE_OP_COPY_CHUNK:
    case BRIDGE_OP_SET_CHUNK: return c.chunk_size > 0 && c.chunk_size <= BRIDGE_MAX_CHUNK_BYTES;
    case BRIDGE_OP_MAP_AUDIO:
      return c.audio_frames > 0 && c.audio_channels > 0 &&
             bridge_audio_bytes(c.audio_frames, c.audio_channels) != 0;
  }
  return false;
}

bool bridge_answer_valid(const BridgeControl& c, int32_t seq, int32_t op) {
  if (c.magic != BRIDGE_MAGIC || c.size != BRIDGE_CONTROL_SIZE) return false;
  if (c.answer_seq != seq) return false;
  if (c.status == BRIDGE_OK || c.status == BRIDGE_REFUSED) return true;
  // From here on the status is a load failure or unknown, so no other op may give it.
  if (op != BRIDGE_OP_LOAD) return false;
  return c.status == BRIDGE_NO_LIBRARY || c.status == BRIDGE_NO_ENTRY || c.status == BRIDGE_NULL_EFFECT;
}

// effGetParamLabel, effGetParamDisplay and effGetParamName are 6, 7 and 8
// (sdk/vst2.h, which the portable core does not include).
bool bridge_text_opcode(int32_t opcode) { return opcode >= 6 && opcode <= 8; }

void bridge_take_text(const BridgeControl& c, char (&out)[BRIDGE_TEXT_SIZE]) {
  memset(out, 0, sizeof out);
  if (c.text_set != 1) return;
  size_t n = 0;
  while (n < BRIDGE_TEXT_SIZE - 1 && c.text[n]) ++n;
  memcpy(out, c.text, n);
}

uint32_t bridge_chunk_length(const BridgeControl& c) {
  if (c.chunk_length <= 0) return 0;
  return c.chunk_length > static_cast<int64_t>(BRIDGE_MAX_CHUNK_BYTES) ? BRIDGE_MAX_CHUNK_BYTES + 1
                                                                       : static_cast<uint32_t>(c.chunk_length);
}
