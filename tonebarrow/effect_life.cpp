// Loading, opening, resetting, closing and freeing the held effect, in the
// orders the effect interface expects, and host_callback. Host's thread,
// except host_callback (any thread the effect likes).
#include "effect_life.h"

#include <windows.h>
#include <stdio.h>
#include <string.h>

#include "editor_window.h"
#include "effect_bridge.h"
#include "filter_state.h"
#include "fp_modes.h"
#include "host_answers.h"
#include "pe_file.h"
#include "pe_machine.h"
#include "ui_texts.h"

namespace {

// What the effect can be trusted with: not an instrument, a dispatcher to
// call, and channel counts the filter can give it buffers for.
bool effect_usable(const AEffect* e) {
  return !(e->flags & effFlagsIsSynth) && e->dispatcher &&
         channel_count_usable(e->numInputs) && channel_count_usable(e->numOutputs);
}

void free_module() {
  if (filter.handle->module) free_effect_dll(filter.handle->module);
  filter.handle->module = nullptr;
  bridge_close(filter.handle->bridge);  // a 64-bit effect's helper frees its DLL and ends
  filter.handle->bridge = nullptr;
}

// Why the last load failed beyond the plain message (a line of its own),
// empty when the plain message says it all.
char load_failure_detail[MAX_PATH + 128];

// The held effect becomes what the entry gave, when it is usable.
bool take_entered(AEffect* e) {
  if (e && (e->flags & effFlagsIsSynth))
    snprintf(load_failure_detail, sizeof load_failure_detail, "%s", text_instrument);
  if (e && !effect_usable(e)) return false;  // refused: neither opened nor closed
  filter.current_effect = e;
  return true;
}

bool instantiate_effect() {
  HMODULE m = filter.handle->module;
  FARPROC entry = GetProcAddress(m, "VSTPluginMain");
  if (!entry) entry = GetProcAddress(m, "main");
  if (!entry) return false;
  return take_entered(call_entry(reinterpret_cast<VstEntryProc>(reinterpret_cast<void*>(entry)), host_callback));
}

// What the effect is told now, wherever it asks from: in this process
// (host_callback) or in its helper (sent with every request).
HostValues host_values_now() {
  const AEffect* held = filter.current_effect;
  return {filter.reported_sample_rate, filter.reported_block_size, filter.editor_open, held ? held->numInputs : -1};
}

HostValues bridge_values(void*) { return host_values_now(); }

void bridge_failed_close_editor(void*) {
  if (filter.handle && filter.handle->editor_window) PostMessageA(filter.handle->editor_window, WM_CLOSE, 0, 0);
}

// The DLL's own header decides: i386 (or a file that is no PE file, which
// LoadLibraryA refuses as it always did) loads here; AMD64 goes to a helper
// process; any other machine is refused, saying which.
bool map_and_enter() {
  const char* path = filter.record.effect_path;
  uint16_t machine = pe_file_machine(path);
  if (machine == PE_MACHINE_AMD64) {
    AEffect* e = nullptr;
    begin_effect_modes();  // the proxy's own calls start from the caller's modes too
    const BridgeHost host = {bridge_values, bridge_failed_close_editor, nullptr, filter.record.param_values,
                             filter.record.param_count};
    filter.handle->bridge = bridge_open(path, host, &e, load_failure_detail, sizeof load_failure_detail);
    return filter.handle->bridge && take_entered(e);
  }
  if (machine != 0 && machine != PE_MACHINE_I386) {
    snprintf(load_failure_detail, sizeof load_failure_detail, text_foreign_machine, static_cast<unsigned>(machine));
    return false;
  }
  filter.handle->module = load_effect_dll(path);
  return filter.handle->module && instantiate_effect();
}

// Truncates toward zero; a rate out of the unsigned range cannot reach here
// (rates are positive and finite), but the cast must never be undefined.
uint32_t whole_hertz(float rate) {
  if (!(rate > 0.0f)) return 0;
  if (rate >= 4294967296.0f) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(rate);
}

// A block size to tell: never 0 (left by an empty block), since the effect
// may then be handed no sample at all.
int32_t size_to_tell(int32_t frames) { return frames > 0 ? frames : 1; }

void open_effect() {
  AEffect* e = filter.current_effect;
  const int32_t told = size_to_tell(filter.current_block_size);
  dispatch(e, effOpen);
  dispatch(e, effSetSampleRate, 0, nullptr, filter.current_sample_rate);
  dispatch(e, effSetBlockSize, told);
  filter.reported_sample_rate = whole_hertz(filter.current_sample_rate);
  filter.reported_block_size = told;
  dispatch(e, effMainsChanged, 1);
  filter.handle->is_open = true;
}

void close_effect() {
  AEffect* e = filter.current_effect;
  filter.handle->is_open = false;
  dispatch(e, effMainsChanged, 0);
  dispatch(e, effClose);
  filter.current_effect = nullptr;  // the record is the effect's again
  release_counted_save(filter.counted_save);  // nothing counted of it outlives it
}

// The idle that audioMasterIdle asks for. From the effect's own window on
// the host's thread (its timer, say, in the editor window's loop), outside
// any call into it, it goes through the mode switch like every call; from
// inside one of its calls, or from a thread of its own, the effect's modes
// are already the ones in force and the switch (host's thread only) stays
// out of it.
void idle_in_its_modes(AEffect* effect) {
  if (GetCurrentThreadId() == filter.host_thread && !inside_effect_call())
    dispatch(effect, effEditIdle);
  else
    effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
}

}  // namespace

LoadResult load_effect() {
  filter.editor_open = false;
  filter.editor_closing = false;
  if (!filter.handle) return LOAD_FAILED;
  load_failure_detail[0] = 0;
  if (!terminate_record_path(filter.record)) return LOAD_FAILED;  // written raw as ex_data
  if (!map_and_enter()) {
    free_module();
    return LOAD_FAILED;
  }
  if (!filter.current_effect) {  // entry gave no effect: loaded, but nothing to keep
    free_module();
    return LOAD_OK;
  }
  open_effect();
  AEffect* e = filter.current_effect;
  if (!channel_count_usable(e->numInputs) || !channel_count_usable(e->numOutputs)) {
    close_effect();  // changed its counts while opening
    free_module();
    return LOAD_FAILED;
  }
  filter.cached_num_inputs = e->numInputs;
  filter.cached_num_outputs = e->numOutputs;
  return LOAD_OK;
}

void unload_effect() {
  if (!filter.handle || !filter.handle->is_open) return;
  request_editor_close();
  close_effect();
  free_module();
}

// The rate and size told here are also what the host callback answers from
// now on, as after an open: an effect that asks in its resume must run at
// the rate it was told, and size its memory by what func_proc hands it.
void reset_effect(int frames) {
  AEffect* e = filter.current_effect;
  const int32_t told = size_to_tell(frames);
  dispatch(e, effMainsChanged, 0);
  dispatch(e, effSetSampleRate, 0, nullptr, filter.current_sample_rate);
  dispatch(e, effSetBlockSize, told);
  filter.reported_sample_rate = whole_hertz(filter.current_sample_rate);
  filter.reported_block_size = told;
  dispatch(e, effMainsChanged, 1);
}

void report_load_failure() {
  char text[LOAD_FAILURE_TEXT_SIZE];
  format_load_failure(text, filter.record);
  char shown[sizeof text + sizeof load_failure_detail];
  snprintf(shown, sizeof shown, "%s%s", text, load_failure_detail);
  load_failure_detail[0] = 0;  // told once: a later failure without a load has no reason of this one
  MessageBoxA(nullptr, shown, text_load_failure_caption, MB_OK);
}

// Any thread. Reads the filter's state and changes none of it, and does no
// floating-point arithmetic, so it runs in whatever modes the effect has.
VstIntPtr __cdecl host_callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float) {
  const HostAnswer a = host_answer(host_values_now(), effect, opcode, index);
  if (a.action == HOST_ACTION_EDIT_IDLE && idle_pass_begin()) {
    idle_in_its_modes(effect);
    idle_pass_end();
  }
  return a.value;
}
