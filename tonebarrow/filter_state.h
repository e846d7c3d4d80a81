// The filter's process-wide state: there is one filter per loaded DLL. Every
// field is written on the host's thread only; host_callback reads some of
// them from whatever thread the effect calls it on.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "../sdk/host_filter.h"
#include "../sdk/vst2.h"
#include "channel_buffers.h"
#include "counted_save.h"
#include "project_record.h"

// Exists from func_init to release_all: while it does, the filter is alive.
struct BridgedEffect;

struct EffectHandle {
  HMODULE module;       // the effect's DLL, null when none
  HWND editor_window;   // the open editor window, null when none
  bool is_open;         // the held effect was opened and not closed since
  BridgedEffect* bridge;  // a 64-bit effect's helper (effect_bridge.h), null when none
};

// Invariants, between callbacks:
//  - current_effect is set exactly when handle->is_open, and then module
//    holds its DLL (or bridge its helper); a DLL that gave no usable effect
//    is freed at once, so module and bridge are null whenever no effect is
//    open.
//  - editor_open only while an effect is held; both editor flags are
//    cleared whenever an effect DLL is about to be loaded.
//  - while an effect runs, input_buffers and output_buffers have the same
//    frame_count, equal to current_block_size (the last block's length,
//    which the record saves); reported_block_size, what the effect was
//    told, is at least 1 and may be smaller.
struct FilterState {
  EffectHandle* handle;           // null before func_init and after release_all
  AEffect* current_effect;        // owned by the effect; never touched after effClose
  float current_sample_rate;      // told to the effect at open and reset
  int32_t current_block_size;     // samples per channel of the buffers
  int32_t cached_num_inputs;      // counts of the last effect a load obtained
  int32_t cached_num_outputs;
  bool editor_open;
  bool editor_closing;            // a close was asked and not yet carried out
  uint32_t reported_sample_rate;  // what host_callback answers; set at open and frame-0 reset
  // The block size last told to the effect (open and frame-0 reset), and so
  // what host_callback answers: processReplacing never gets more samples.
  int32_t reported_block_size;
  ChannelBuffers input_buffers;   // handed to the effect as its inputs
  ChannelBuffers output_buffers;  // and its outputs
  EffectProjectData record;       // also the filter's ex_data
  DWORD host_thread;              // the thread func_init came on: the host's
  CountedSave counted_save;       // the open effect's state a save's size query took
};

extern FilterState filter;

// The project's audio rate from the host's file info, or fallback when the
// host cannot give a positive one. Host's thread.
float project_audio_rate(FILTER* fp, void* editp, float fallback);
