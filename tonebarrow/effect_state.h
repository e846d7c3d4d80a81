// The saved effect state: the extension that follows the 784-byte project
// record when those bytes cannot hold what the effect needs (its chunk, its
// parameters beyond 128, its program). Portable core: plain bytes in and
// out, no host or effect calls. The record before it keeps its layout and
// meaning (project_record.h); a state that fits there gets no extension, so
// such projects stay exactly 784 bytes.
//
// Layout, little-endian, offsets from the extension's first byte (record
// byte 784); n = num_params, c = chunk_size:
//
//   0       4  magic "TBES"
//   4       4  version, 1
//   8       4  the effect's uniqueID
//   12      4  the effect's version
//   16      4  n, 0..MAX_SAVED_PARAMS
//   20      4  program (effGetProgram), 0 or more
//   24      4  c, 0..MAX_EFFECT_CHUNK_SIZE; 0: no chunk
//   28      4n parameter i's value (IEEE 754 single) at 28 + 4i
//   28+4n   c  the chunk's bytes
//   28+4n+c 4  CRC-32 of bytes 0 .. 27+4n+c
//
// The extension ends exactly where the host's data ends: the sizes in it
// must add up to the size the host handed back, no byte more or less.
//
// The chunk is the bank form (effGetChunk / effSetChunk with index 0): it
// holds every program of the effect, so edits to programs other than the
// current one survive as well; the program form would keep only the
// current one.
//
// A load applies, after the 784 bytes have loaded and opened the effect:
//   1. the chunk (bank form), when one was saved and the effect keeps chunks;
//   2. the program, when the effect has it;
//   3. the parameters, ascending, when no chunk was applied.
// The chunk goes first because setting a bank may move the effect's current
// program; the program before the parameters because switching programs
// replaces the effect's values with the program's. With a matching
// extension the 784 bytes' own values are therefore not set before the
// program (they would be written into the program the effect opened with):
// the extension holds them all, and step 3 sets them after the program.
// See plan_state_restore.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "project_record.h"

#define EFFECT_STATE_HEADER_SIZE 28
#define EFFECT_STATE_MIN_SIZE 32  // header and checksum: no parameter, no chunk
#define EFFECT_STATE_VERSION 1

// The most parameter values saved; an effect claiming more keeps its first
// MAX_SAVED_PARAMS (as the record keeps its first 128).
#define MAX_SAVED_PARAMS 65536

// The largest chunk kept. A larger chunk is refused at the save (the record
// keeps its 784-byte form) and never read at a load.
#define MAX_EFFECT_CHUNK_SIZE (63u << 20)

// The most project data a save answers: the record, an extension of
// MAX_SAVED_PARAMS values and the largest chunk fit.
#define MAX_PROJECT_DATA_SIZE (64u << 20)
static_assert(PROJECT_RECORD_SIZE + EFFECT_STATE_MIN_SIZE + 4ull * MAX_SAVED_PARAMS + MAX_EFFECT_CHUNK_SIZE <=
                  MAX_PROJECT_DATA_SIZE,
              "largest record");

// What the filter knows of the open effect. keeps_chunks is its
// effFlagsProgramChunks flag.
struct EffectIdentity {
  int32_t unique_id;
  int32_t version;
  int32_t num_params;
  int32_t num_programs;
  bool keeps_chunks;
};

// True when the 784 bytes cannot hold the state: the effect keeps chunks,
// has more than 128 parameters, or is on a program other than the first of
// several.
bool effect_state_needed(const EffectIdentity& e, int32_t program);

// A state to write. params holds num_params values; chunk holds chunk_size
// bytes (null when 0). Both are the caller's.
struct EffectState {
  int32_t unique_id;
  int32_t effect_version;
  int32_t program;
  uint32_t num_params;
  const float* params;
  uint32_t chunk_size;
  const void* chunk;
};

// The extension's size in bytes for s; 0 when s cannot be written (more
// than MAX_SAVED_PARAMS values, a chunk over the limit, a negative program):
// the writer never makes what the parser refuses.
size_t effect_state_size(const EffectState& s);

// Writes exactly effect_state_size(s) bytes to out and answers that count;
// writes nothing and answers 0 when out_size is smaller or s cannot be
// written.
size_t write_effect_state(const EffectState& s, void* out, size_t out_size);

enum EffectStateStatus {
  STATE_OK,
  STATE_TOO_SHORT,        // fewer bytes than header and checksum
  STATE_BAD_MAGIC,
  STATE_BAD_VERSION,
  STATE_TOO_MANY_PARAMS,  // n over MAX_SAVED_PARAMS
  STATE_BAD_PROGRAM,      // negative
  STATE_CHUNK_TOO_LARGE,  // c over MAX_EFFECT_CHUNK_SIZE
  STATE_PAST_END,         // n and c need more bytes than there are
  STATE_TRAILING_BYTES,   // bytes after the checksum
  STATE_BAD_CHECKSUM,
};

// A short English name of a status, for logs and tests.
const char* effect_state_status_name(EffectStateStatus s);

// A parsed extension. The pointers are into the parsed bytes (not aligned),
// valid as long as those are.
struct EffectStateView {
  int32_t unique_id;
  int32_t effect_version;
  int32_t program;
  uint32_t num_params;
  const uint8_t* params;  // num_params little-endian floats; read with state_param
  uint32_t chunk_size;
  const uint8_t* chunk;   // null when chunk_size is 0
};

// Checks size bytes at data (the extension alone, the host's size less 784)
// and fills v on STATE_OK; v is left untouched otherwise. A uniqueID other
// than the effect's is no error here: plan_state_restore compares it.
EffectStateStatus parse_effect_state(const void* data, size_t size, EffectStateView& v);

// Parameter i's value, i below v.num_params.
float state_param(const EffectStateView& v, uint32_t i);

// The bytes of the host's data that take_loaded_record reads: the 784-byte
// record when the data holds at least that, any other size as it is (and
// so refused as a wrong size).
inline int record_part_size(int size) { return size > PROJECT_RECORD_SIZE ? PROJECT_RECORD_SIZE : size; }

// What the load does after the 784 bytes opened the effect, in this order:
// the 784 bytes' values (record_params, the record's own rule), the chunk,
// the program, then the extension's values param_begin .. param_end - 1.
struct StateRestorePlan {
  bool extended;             // the data went on past the 784 bytes
  EffectStateStatus status;  // the extension's check, when extended
  bool foreign;              // sound, but saved for another uniqueID
  bool report;               // one message: the saved state could not be restored
  bool record_params;
  const uint8_t* chunk;      // effSetChunk index 0 (bank) with chunk_size bytes; null: none
  uint32_t chunk_size;
  bool set_program;
  int32_t program;
  uint32_t param_begin, param_end;
  EffectStateView view;      // the parsed extension, on STATE_OK
};

// data and size are the whole of what the host handed func_project_load;
// e is the effect the 784 bytes opened. Only 784 bytes: the record's own
// values, nothing else. A damaged extension: the same, and report. Another
// uniqueID: the same plus the extension's values beyond 128 up to the
// effect's numParams (the record's rule carried on), no chunk, no program,
// and report. A matching one: the order above, values up to the smaller of
// the saved and the effect's numParams, the program only when the effect
// has that many. The chunk pointer is into data.
StateRestorePlan plan_state_restore(const void* data, int size, const EffectIdentity& e);
