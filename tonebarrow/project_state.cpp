#include "project_state.h"

#include <windows.h>
#include <stdio.h>
#include <string.h>

#include "counted_save.h"
#include "effect_bridge.h"
#include "effect_calls.h"
#include "effect_state.h"
#include "filter_state.h"
#include "ui_texts.h"

namespace {

bool effect_open() { return filter.handle && filter.handle->is_open && filter.current_effect; }

// An effect without the call that reads (or sets) values has none to save
// (or restore).
EffectIdentity identity_of(const AEffect* e, bool has_params) {
  EffectIdentity id = {};
  id.unique_id = e->uniqueID;
  id.version = e->version;
  id.num_params = has_params ? e->numParams : 0;
  id.num_programs = e->numPrograms;
  id.keeps_chunks = (e->flags & effFlagsProgramChunks) != 0;
  return id;
}

float read_param(void* ctx, int32_t index) { return call_get_parameter(static_cast<AEffect*>(ctx), index); }

// Room for the longest head, the path and a line of why.
#define STATE_MESSAGE_SIZE 640

void show_state_message(const char* head, const char* why) {
  char text[STATE_MESSAGE_SIZE];
  size_t n = format_effect_message(text, sizeof text, head, filter.record);
  snprintf(text + n, sizeof text - n, "%s", why);
  MessageBoxA(nullptr, text, text_state_caption, MB_OK);
}

}  // namespace

int count_project_state() {
  CountedSave& s = filter.counted_save;
  // A 64-bit effect whose helper failed has only its last known first
  // values left: the record's form keeps those, where an extension would
  // write values, a program and a chunk it no longer has.
  if (!effect_open() || bridge_failed(filter.current_effect)) {
    release_counted_save(s);
    return counted_size(s);
  }
  AEffect* e = filter.current_effect;
  const EffectIdentity id = identity_of(e, e->getParameter != nullptr);
  // With one program or none there is nothing to ask: the first is saved.
  const int32_t program = id.num_programs > 1 ? static_cast<int32_t>(dispatch(e, effGetProgram)) : 0;
  void* chunk = nullptr;
  int64_t chunk_size = 0;
  if (id.keeps_chunks) chunk_size = dispatch(e, effGetChunk, 0, &chunk);  // index 0: the bank form
  const CountResult r = count_save(s, id, program, read_param, e, chunk, chunk_size);
  char head[256];
  if (r == COUNT_CHUNK_REFUSED) {
    snprintf(head, sizeof head, text_state_too_large, static_cast<unsigned>(MAX_EFFECT_CHUNK_SIZE >> 20),
             MAX_STORED_PARAMS);
    show_state_message(head, "");
  } else if (r == COUNT_NO_MEMORY) {
    snprintf(head, sizeof head, text_state_no_memory, MAX_STORED_PARAMS);
    show_state_message(head, "");
  }
  return counted_size(s);
}

void take_saved_params() {
  EffectProjectData& r = filter.record;
  if (!effect_open() || !filter.current_effect->getParameter) return;
  if (filter.counted_save.held) {
    counted_record_params(filter.counted_save, r);
    return;
  }
  AEffect* e = filter.current_effect;
  int32_t n = params_to_save(e->numParams);
  r.param_count = static_cast<uint8_t>(n);
  for (int32_t i = 0; i < n; ++i) r.param_values[i] = call_get_parameter(e, i);
}

size_t write_project_state(void* out) {
  CountedSave& s = filter.counted_save;
  const size_t room = static_cast<size_t>(counted_size(s) - PROJECT_RECORD_SIZE);
  const size_t written = write_counted_extension(s, out, room);
  release_counted_save(s);
  return written;
}

void restore_project_state(const void* data, int size) {
  AEffect* e = filter.current_effect;
  if (!e) return;
  const StateRestorePlan p = plan_state_restore(data, size, identity_of(e, e->setParameter != nullptr));
  if (p.record_params && e->setParameter) {
    int32_t n = params_to_restore(filter.record, e->numParams);
    for (int32_t i = 0; i < n; ++i) call_set_parameter(e, i, filter.record.param_values[i]);
  }
  // The effect takes the chunk as a pointer of its own; it only reads it.
  if (p.chunk) dispatch(e, effSetChunk, static_cast<VstIntPtr>(p.chunk_size), const_cast<uint8_t*>(p.chunk));
  if (p.set_program) dispatch(e, effSetProgram, p.program);
  for (uint32_t i = p.param_begin; i < p.param_end; ++i)
    call_set_parameter(e, static_cast<VstInt32>(i), state_param(p.view, i));
  if (p.report) show_state_message(text_state_not_restored, p.foreign ? text_state_foreign : text_state_damaged);
}
