#include "counted_save.h"

#include <stdlib.h>
#include <string.h>

void* (*save_alloc)(size_t bytes) = malloc;
void (*save_free)(void* block) = free;

void release_counted_save(CountedSave& s) {
  if (s.params) save_free(s.params);
  if (s.chunk) save_free(s.chunk);
  memset(&s, 0, sizeof s);
}

// A program the effect cannot have (negative, or past its count) is saved
// as the first: the load would never set it anyway.
static int32_t usable_program(const EffectIdentity& e, int32_t program) {
  return program >= 0 && program < e.num_programs ? program : 0;
}

// The size is judged before the pointer: a 64-bit effect's helper answers
// the length of a chunk over the limit with no bytes to go with it.
static CountResult take_chunk(CountedSave& s, const void* chunk, int64_t chunk_size) {
  if (chunk_size > static_cast<int64_t>(MAX_EFFECT_CHUNK_SIZE)) return COUNT_CHUNK_REFUSED;
  if (!chunk || chunk_size <= 0) return COUNT_EXTENDED;
  s.chunk = static_cast<uint8_t*>(save_alloc(static_cast<size_t>(chunk_size)));
  if (!s.chunk) return COUNT_NO_MEMORY;
  memcpy(s.chunk, chunk, static_cast<size_t>(chunk_size));
  s.state.chunk = s.chunk;
  s.state.chunk_size = static_cast<uint32_t>(chunk_size);
  return COUNT_EXTENDED;
}

CountResult count_save(CountedSave& s, const EffectIdentity& e, int32_t program, ReadParamFn read, void* ctx,
                       const void* chunk, int64_t chunk_size) {
  release_counted_save(s);
  uint32_t n = e.num_params <= 0 ? 0u
               : e.num_params > MAX_SAVED_PARAMS ? static_cast<uint32_t>(MAX_SAVED_PARAMS)
                                                 : static_cast<uint32_t>(e.num_params);
  if (n) {
    s.params = static_cast<float*>(save_alloc(sizeof(float) * n));
    if (!s.params) return COUNT_NO_MEMORY;  // nothing held: the save reads the effect as without a query
    for (uint32_t i = 0; i < n; ++i) s.params[i] = read(ctx, static_cast<int32_t>(i));
  }
  s.held = true;
  s.state.unique_id = e.unique_id;
  s.state.effect_version = e.version;
  s.state.program = usable_program(e, program);
  s.state.num_params = n;
  s.state.params = s.params;
  if (!effect_state_needed(e, s.state.program)) return COUNT_RECORD;
  CountResult r = e.keeps_chunks ? take_chunk(s, chunk, chunk_size) : COUNT_EXTENDED;
  s.extended = r == COUNT_EXTENDED;
  return r;
}

int counted_size(const CountedSave& s) {
  if (!s.held || !s.extended) return PROJECT_RECORD_SIZE;
  return PROJECT_RECORD_SIZE + static_cast<int>(effect_state_size(s.state));
}

void counted_record_params(const CountedSave& s, EffectProjectData& r) {
  if (!s.held) return;
  int32_t n = params_to_save(static_cast<int32_t>(s.state.num_params));
  r.param_count = static_cast<uint8_t>(n);
  for (int32_t i = 0; i < n; ++i) r.param_values[i] = s.params[i];
}

size_t write_counted_extension(const CountedSave& s, void* out, size_t out_size) {
  if (!s.held || !s.extended) return 0;
  return write_effect_state(s.state, out, out_size);
}
