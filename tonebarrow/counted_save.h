// The state a save counted at the host's size query, kept until the host
// hands the buffer of that size: portable core. The host asks the size
// first (data null) and writes in a second call; the effect may change in
// between (its chunk grow, a value move), so the second call writes what
// the first counted, from copies taken then, never the effect's state anew.
// One holder, the filter's, used on the host's thread.
//
// The glue's part, in func_project_save:
//   data null:  effect open: count_save with its identity, effGetProgram,
//               a getParameter reader and, for an effect that keeps chunks,
//               effGetChunk index 0's pointer and size; COUNT_CHUNK_REFUSED
//               or COUNT_NO_MEMORY: one message naming the effect.
//               No effect: release_counted_save. *size = counted_size.
//   data given: the record's settings as before; when held, its values from
//               counted_record_params (else read from the effect, as
//               without a query); the 784 bytes, then
//               write_counted_extension into the rest of the counted size;
//               release_counted_save. *size = what was written.
//   unloading the effect: release_counted_save, so no state outlives it.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "effect_state.h"
#include "project_record.h"

// Invariant: held is false and params and chunk are null, or held is true
// and state describes params (state.num_params values) and chunk
// (state.chunk_size bytes), both owned here; extended says whether the
// counted size holds state after the 784 bytes.
struct CountedSave {
  bool held;
  bool extended;
  EffectState state;
  float* params;
  uint8_t* chunk;
};

enum CountResult {
  COUNT_RECORD,          // the 784 bytes hold it
  COUNT_EXTENDED,        // 784 bytes and an extension
  COUNT_CHUNK_REFUSED,   // the chunk is over MAX_EFFECT_CHUNK_SIZE: the 784-byte form
  COUNT_NO_MEMORY,       // no room for the copies: the 784-byte form
};

// Reads the open effect's parameter index (getParameter); ctx is the caller's.
typedef float (*ReadParamFn)(void* ctx, int32_t index);

// Forgets what was held, then takes the state at this size query: every
// value (up to MAX_SAVED_PARAMS) through read, and a copy of chunk_size
// bytes at chunk (effGetChunk's answer; a size over the limit is refused
// whatever the pointer, a null pointer or a size of 0 or less is no chunk).
// The chunk is copied only when an extension is needed.
// A refusal still holds the values for the record.
CountResult count_save(CountedSave& s, const EffectIdentity& e, int32_t program, ReadParamFn read, void* ctx,
                       const void* chunk, int64_t chunk_size);

// The size to answer the host: 784, or 784 and the extension.
int counted_size(const CountedSave& s);

// The record's param_count and values from the counted ones, as a save
// sets them (the first 128 at most, later entries kept). Nothing when none
// is held.
void counted_record_params(const CountedSave& s, EffectProjectData& r);

// Writes the counted extension, exactly counted_size - 784 bytes, into out
// (the host's buffer after the 784 bytes, out_size bytes of it). Answers
// the bytes written: 0 when none is held or extended, or out_size is short.
size_t write_counted_extension(const CountedSave& s, void* out, size_t out_size);

// Frees the copies; the holder is empty. A second call frees nothing.
void release_counted_save(CountedSave& s);

// The copies' memory goes through these so tests can make it fail.
extern void* (*save_alloc)(size_t bytes);
extern void (*save_free)(void* block);
