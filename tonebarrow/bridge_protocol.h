// What tonebarrow (32-bit, in the editor) and its 64-bit helper process
// share: the layout of the control section and of the audio section, and the
// checks each side makes of what the other wrote. Portable core: no pointers
// in the shared records (their layout is the same for both architectures),
// no Windows types.
//
// One request, one answer: tonebarrow fills the request fields, then bumps
// request_seq; the helper serves it, fills the answer fields, then sets
// answer_seq to the same number. Between the two the request fields belong
// to the helper, otherwise to tonebarrow. The host values at the top are
// written by tonebarrow only and read by the helper's host callback at any
// time, from any of the effect's threads.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "effect_state.h"

#define BRIDGE_MAGIC 0x31424254u  // "TBB1"
#define BRIDGE_CONTROL_SIZE 4096
#define BRIDGE_PATH_SIZE 1024
#define BRIDGE_MAX_CHANNELS 64     // per side, as tonebarrow's own buffers
#define BRIDGE_MAX_FRAMES (1 << 20)
// The largest audio section tonebarrow maps: 256 MB. A shape above it is
// refused (the block passes unchanged) rather than mapped.
#define BRIDGE_MAX_AUDIO_BYTES (256u << 20)
#define BRIDGE_PARAM_CACHE 128
// The largest chunk that crosses: the largest a project keeps.
#define BRIDGE_MAX_CHUNK_BYTES MAX_EFFECT_CHUNK_SIZE
#define BRIDGE_TEXT_SIZE 256  // a parameter's name, label or display text, with its terminating zero

enum BridgeOp {
  BRIDGE_OP_LOAD = 1,       // path: LoadLibrary, entry, answer the effect's description
  BRIDGE_OP_DISPATCH,       // opcode, index, value, opt (and the few ptr forms below)
  BRIDGE_OP_SET_PARAMETER,  // index, opt
  BRIDGE_OP_GET_PARAMETER,  // index; answer fresult
  BRIDGE_OP_PROCESS,        // frames, num_in, num_out over the mapped audio section
  BRIDGE_OP_MAP_AUDIO,      // audio_handle (already the helper's), frames, channels
  BRIDGE_OP_QUIT,           // free the effect's DLL and end
  // The effect's chunk (effGetChunk, effSetChunk) through the chunk section.
  BRIDGE_OP_GET_CHUNK,      // index: effGetChunk; answer chunk_length, the bytes held until the next request
  BRIDGE_OP_MAP_CHUNK,      // chunk_handle (already the helper's), chunk_section_bytes
  BRIDGE_OP_COPY_CHUNK,     // chunk_size: the held bytes into the chunk section
  BRIDGE_OP_SET_CHUNK,      // index, chunk_size bytes of the chunk section: effSetChunk; answer result
  BRIDGE_OP_COUNT
};

enum BridgeStatus {
  BRIDGE_OK = 1,
  BRIDGE_NO_LIBRARY,   // LoadLibrary failed in the helper
  BRIDGE_NO_ENTRY,     // neither entry export
  BRIDGE_NULL_EFFECT,  // the entry gave no effect
  BRIDGE_REFUSED,      // the request did not pass the helper's checks
  BRIDGE_STATUS_END
};

// Dispatcher calls whose ptr is not null: only these forms cross; any other
// opcode with a pointer is answered 0 on tonebarrow's side.
//  - effEditOpen: value carries tonebarrow's editor window; the helper hands
//    the effect a window of its own kept over that one's client area.
//  - effEditGetRect: the helper answers the rectangle in rect[] (rect_set 1).
//  - effGetParamName, effGetParamLabel, effGetParamDisplay (bridge_text_opcode):
//    the helper answers the effect's text in text[] (text_set 1).

// The thread message tonebarrow posts to the helper's main thread when its
// editor window moved, resized, showed or hid: the helper's window holding
// the effect's editor follows it (WM_APP + 1).
#define BRIDGE_MSG_EDITOR_MOVED 0x8001u

// What tonebarrow needs of the effect, as the helper read it after the call.
struct BridgeEffectInfo {
  int32_t num_programs;
  int32_t num_params;
  int32_t num_inputs;
  int32_t num_outputs;
  int32_t flags;
  int32_t initial_delay;
  int32_t unique_id;
  int32_t version;
  float io_ratio;
  int32_t has_replacing;  // processReplacing is not null
};

// What the helper's own fault handlers leave before the process ends.
enum BridgeFault {
  BRIDGE_FAULT_NONE = 0,
  BRIDGE_FAULT_EXCEPTION = 1,  // code: the exception code
  BRIDGE_FAULT_ABORT = 2,
};

struct BridgeControl {
  uint32_t magic;
  uint32_t size;  // BRIDGE_CONTROL_SIZE
  // Host values, tonebarrow's (current before every request).
  volatile uint32_t reported_sample_rate;
  volatile int32_t reported_block_size;
  volatile int32_t editor_open;
  int32_t reserved0;
  // Signalling: sequence numbers and who sleeps on an event (bridge_signal.h).
  volatile int32_t request_seq;
  volatile int32_t answer_seq;
  volatile int32_t helper_waiting;
  volatile int32_t host_waiting;
  // Request.
  int32_t op;
  int32_t opcode;
  int32_t index;
  int32_t frames;
  int64_t value;
  float opt;
  int32_t num_in;
  int32_t num_out;
  int32_t audio_frames;    // MAP_AUDIO: frames per channel of the new section
  int32_t audio_channels;  // MAP_AUDIO: channels of the new section
  int32_t reserved1;
  uint64_t audio_handle;   // MAP_AUDIO: the section, as a handle of the helper
  // Answer.
  int32_t status;
  float fresult;
  int64_t result;
  BridgeEffectInfo info;
  int16_t rect[4];  // effEditGetRect: top, left, bottom, right
  int32_t rect_set;
  volatile int32_t fault;       // BridgeFault, written by the helper as it dies
  volatile uint32_t fault_code;
  char path[BRIDGE_PATH_SIZE];  // LOAD: zero-terminated
  // The effect's last known parameter values, answered once the helper has
  // failed: tonebarrow writes what it sets and reads, the helper's host
  // callback what the effect reports with audioMasterAutomate (a user
  // moving a control in its editor), from any thread.
  volatile float params[BRIDGE_PARAM_CACHE];
  // Parameter texts: the helper hands the effect a zeroed buffer of
  // BRIDGE_TEXT_SIZE bytes and answers what it wrote, cut at its end.
  int32_t text_set;
  char text[BRIDGE_TEXT_SIZE];
  // Answers the effect cannot give (added last: the offsets above stay).
  // With info: 1 when the effect has a getParameter; the proxy offers one
  // only then, so a save keeps the record's values as it does in-process.
  int32_t has_get_parameter;
  // The effect's chunk. tonebarrow makes the chunk section, of at least
  // the bytes it moves and at most BRIDGE_MAX_CHUNK_BYTES, and checks the
  // length the helper answers before it maps or reads a byte; the helper
  // copies or hands over no more than the section it mapped holds.
  alignas(8) uint64_t chunk_handle;  // MAP_CHUNK: the section, as a handle of the helper
  uint32_t chunk_section_bytes;      // MAP_CHUNK: its size
  uint32_t chunk_size;               // COPY_CHUNK, SET_CHUNK: the bytes moved
  int64_t chunk_length;              // GET_CHUNK answer: what effGetChunk answered (0 with no pointer)
};
static_assert(sizeof(BridgeControl) <= BRIDGE_CONTROL_SIZE, "control section");
static_assert(offsetof(BridgeControl, value) == 56, "same layout on both sides");
static_assert(offsetof(BridgeControl, audio_handle) == 88, "same layout on both sides");
static_assert(offsetof(BridgeControl, result) == 104, "same layout on both sides");
static_assert(offsetof(BridgeControl, path) == 172, "same layout on both sides");
static_assert(offsetof(BridgeControl, chunk_handle) % 8 == 0 && offsetof(BridgeControl, chunk_length) ==
                  offsetof(BridgeControl, chunk_handle) + 16, "same layout on both sides");

// Bytes of an audio section of channels arrays of frames floats, channel c at
// c * frames floats; 0 when the shape is out of bounds.
uint64_t bridge_audio_bytes(int32_t frames, int32_t channels);

// The helper's check of a request against the section it mapped
// (mapped_frames x mapped_channels, 0 x 0 when none): false refuses it.
bool bridge_request_valid(const BridgeControl& c, int32_t mapped_frames, int32_t mapped_channels);

// tonebarrow's check of an answer to the request it numbered seq with op:
// the helper answered that request, with a status that op may give. The
// description's counts are checked where they are used.
bool bridge_answer_valid(const BridgeControl& c, int32_t seq, int32_t op);

// The dispatcher opcodes whose text crosses in text[].
bool bridge_text_opcode(int32_t opcode);

// tonebarrow's copy of an answered text into out (BRIDGE_TEXT_SIZE bytes):
// up to the field's first zero or its end, always terminated; empty when
// the helper set no text. Nothing past the field is read.
void bridge_take_text(const BridgeControl& c, char (&out)[BRIDGE_TEXT_SIZE]);

// tonebarrow's reading of a GET_CHUNK answer: the effect's length when it
// is 1..BRIDGE_MAX_CHUNK_BYTES (then the bytes may be copied), one more
// than that for any longer one (refused, never copied), 0 for no chunk.
uint32_t bridge_chunk_length(const BridgeControl& c);
