// The host's side of the effect host filter: the filter table, its
// callbacks and the shut-down they share. The host calls every callback on
// its own thread, one at a time, but possibly nested inside the editor's
// modal loop (editor_window.cpp). The effect's life is in effect_life.cpp;
// the conversions, buffers and record checks are the portable core.
#include <windows.h>
#include <string.h>

#include "../sdk/host_filter.h"
#include "audio_conversion.h"
#include "editor_window.h"
#include "effect_bridge.h"
#include "effect_life.h"
#include "filter_state.h"
#include "project_state.h"
#include "ui_texts.h"

FilterState filter = {
    nullptr, nullptr, 44100.0f, DEFAULT_BLOCK_SIZE, 0, 0, false, false,
    44100, DEFAULT_BLOCK_SIZE, {}, {}, {}, 0, {},
};

float project_audio_rate(FILTER* fp, void* editp, float fallback) {
  FILE_INFO info = {};
  if (!fp || !fp->exfunc || !fp->exfunc->get_file_info) return fallback;
  if (!fp->exfunc->get_file_info(editp, &info) || info.audio_rate <= 0) return fallback;
  return static_cast<float>(info.audio_rate);
}

namespace {

char filter_name[] = "Tonebarrow #1";
char filter_information[] = "Tonebarrow: one VST 2 effect";
LPSTR check_names[] = {text_check_reset, text_check_select, text_check_editor};
int check_defaults[] = {1, -1, -1};  // -1: a push button
char default_project_data[PROJECT_RECORD_SIZE];  // ex_data_def: never written

EffectHandle handle_storage;  // the one EffectHandle; no allocation that could fail

// Shared by WM_FILTER_EXIT and func_exit; the second run finds nothing.
void release_all() {
  if (filter.handle) {
    unload_effect();
    handle_storage = EffectHandle{};
    filter.handle = nullptr;
  }
  release_buffers(filter.input_buffers);
  release_buffers(filter.output_buffers);
}

// Buffers of the effect's current counts for blocks of n samples; false
// leaves the block to pass untouched.
bool shape_buffers(const AEffect* e, int n) {
  int32_t ins = e->numInputs, outs = e->numOutputs;
  if (!channel_count_usable(ins) || !channel_count_usable(outs) || !block_frames_usable(n)) return false;
  filter.current_block_size = n;
  return ensure_buffers(filter.input_buffers, ins, n) != ENSURE_FAILED &&
         ensure_buffers(filter.output_buffers, outs, n) != ENSURE_FAILED;
}

// The block through processReplacing in pieces of at most the size last
// told, in order, each piece the next stretch of the same arrays: an effect
// sizes its memory by what it was told, and a suspend and resume to tell it
// more would clear its state (a reverb's tail). A side without channels is
// handed one null pointer. False when a piece did not reach the effect (a
// 64-bit effect's helper refused it): the rest are not sent.
bool process_in_pieces(AEffect* e, int32_t frames) {
  const ChannelBuffers &in = filter.input_buffers, &out = filter.output_buffers;
  float* ins[MAX_EFFECT_CHANNELS + 1] = {nullptr};
  float* outs[MAX_EFFECT_CHANNELS + 1] = {nullptr};
  const int32_t most = filter.reported_block_size > 0 ? filter.reported_block_size : 1;
  int32_t done = 0;
  do {
    const int32_t piece = frames - done < most ? frames - done : most;
    for (int32_t c = 0; c < in.channel_count; ++c) ins[c] = in.channels[c] + done;
    for (int32_t c = 0; c < out.channel_count; ++c) outs[c] = out.channels[c] + done;
    call_process_replacing(e, ins, outs, piece);
    if (bridge_block_refused(e)) return false;
    done += piece;
  } while (done < frames);
  return true;
}

bool can_process(const AEffect* e) { return (e->flags & effFlagsCanReplacing) && e->processReplacing; }

BOOL __cdecl func_proc(FILTER* fp, FILTER_PROC_INFO* fpip) {
  if (!filter.handle || !filter.handle->is_open || !filter.current_effect) return FALSE;
  AEffect* e = filter.current_effect;
  const int n = fpip->audio_n, ch = fpip->audio_ch;
  if (!fpip->audiop || !shape_buffers(e, n)) return FALSE;
  if (fp->check && fp->check[0] && fpip->frame == 0) {
    filter.current_sample_rate = project_audio_rate(fp, fpip->editp, filter.current_sample_rate);
    reset_effect(n);
    if (!shape_buffers(e, n)) return FALSE;  // the resume may have brought other counts
  }
  // A block the effect does not process stays as it came: neither silence
  // nor the last block it did process.
  if (!can_process(e)) return FALSE;
  convert_input(fpip->audiop, ch, filter.input_buffers);
  // A piece a 64-bit effect's helper refused (a dead helper refuses them
  // all) leaves the block as it came.
  if (!process_in_pieces(e, filter.current_block_size)) return FALSE;
  convert_output(fpip->audiop, ch, filter.output_buffers);
  return TRUE;
}

// A second func_init without func_exit starts afresh as the first did: what
// the filter held is ended first (editor closed, effect closed, its DLL
// freed), never dropped while open.
BOOL __cdecl func_init(FILTER*) {
  release_all();
  filter.host_thread = GetCurrentThreadId();
  handle_storage = EffectHandle{};
  filter.handle = &handle_storage;
  filter.current_effect = nullptr;
  filter.editor_open = false;
  filter.editor_closing = false;
  filter.current_sample_rate = 44100.0f;
  filter.current_block_size = DEFAULT_BLOCK_SIZE;
  return TRUE;
}

BOOL __cdecl func_exit(FILTER*) {
  release_all();
  return TRUE;
}

BOOL __cdecl func_update(FILTER*, int) { return TRUE; }  // check 0 is read by func_proc

BOOL __cdecl func_WndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, void*, FILTER* fp) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
      // The host's shortcuts keep working while the filter window has the
      // focus; a null owner would post to our own thread's queue instead.
      if (HWND owner = GetWindow(hwnd, GW_OWNER)) PostMessageA(owner, message, wparam, lparam);
      break;
    case WM_COMMAND: handle_command(fp, LOWORD(wparam)); break;
    case WM_FILTER_EXIT: release_all(); break;
  }
  return FALSE;
}

// The size query counts the effect's state as it is then, and the second
// call writes exactly that (project_state.h): 784 bytes, or 784 and the
// extension when those cannot hold it.
BOOL __cdecl func_project_save(FILTER* fp, void* editp, void* data, int* size) {
  if (!data) {
    if (size) *size = count_project_state();  // no size to tell: nothing counted, nothing more written
    return TRUE;
  }
  EffectProjectData& r = filter.record;
  take_saved_params();
  r.block_size = filter.current_block_size;
  filter.current_sample_rate = project_audio_rate(fp, editp, filter.current_sample_rate);
  r.sample_rate = filter.current_sample_rate;
  memcpy(data, &r, PROJECT_RECORD_SIZE);
  const size_t extension = write_project_state(static_cast<uint8_t*>(data) + PROJECT_RECORD_SIZE);
  if (size) *size = PROJECT_RECORD_SIZE + static_cast<int>(extension);
  return TRUE;
}

struct RateSource {
  FILTER* fp;
  void* editp;
};

float rate_of_project(void* ctx) {
  RateSource* s = static_cast<RateSource*>(ctx);
  return project_audio_rate(s->fp, s->editp, filter.current_sample_rate);
}

BOOL __cdecl func_project_load(FILTER* fp, void* editp, void* data, int size) {
  if (!filter.handle) return TRUE;  // before func_init or after the end: nothing to load into
  unload_effect();
  RateSource source = {fp, editp};
  // Data beyond the 784 bytes is the effect's saved state: the record is the first 784.
  ProjectLoadPlan plan = take_loaded_record(filter.record, data, record_part_size(size), rate_of_project, &source);
  filter.current_sample_rate = plan.sample_rate;
  filter.current_block_size = plan.block_size;
  if (plan.load && load_effect() == LOAD_OK) {
    ensure_buffers(filter.input_buffers, filter.cached_num_inputs, filter.current_block_size);
    ensure_buffers(filter.output_buffers, filter.cached_num_outputs, filter.current_block_size);
    restore_project_state(data, size);
    return TRUE;
  }
  if (plan.report) report_load_failure();
  return TRUE;
}

FILTER_DLL filter_table = {
    FILTER_FLAG_AUDIO_FILTER | FILTER_FLAG_EX_INFORMATION | FILTER_FLAG_EX_DATA | FILTER_FLAG_ACTIVE,
    FILTER_WINDOW_SIZE_ADD + 240, FILTER_WINDOW_SIZE_ADD + 160,
    filter_name,
    0, nullptr, nullptr, nullptr, nullptr,  // no tracks
    3, check_names, check_defaults,
    func_proc, func_init, func_exit, func_update, func_WndProc,
    nullptr, nullptr,  // track, check: the host's
    &filter.record, PROJECT_RECORD_SIZE,
    filter_information,
    nullptr, nullptr,           // save hooks
    nullptr, nullptr, nullptr,  // exfunc, hwnd, dll_hinst: the host's
    default_project_data,
    nullptr,
    func_project_load, func_project_save,
    nullptr,
    nullptr,
    {0, 0},
};
static_assert((FILTER_FLAG_AUDIO_FILTER | FILTER_FLAG_EX_INFORMATION | FILTER_FLAG_EX_DATA |
               FILTER_FLAG_ACTIVE) == 0x240401, "filter flags");

}  // namespace

extern "C" FILTER_DLL* __cdecl GetFilterTable() { return &filter_table; }
