// The proxy of one 64-bit effect and what tonebarrow's side of the bridge
// keeps for it (effect_bridge.h), shared by the files of that side only:
// bridge_helper.cpp starts and ends the helper process, bridge_proxy.cpp is
// the proxy AEffect and its requests, bridge_fault.cpp the message a failed
// helper gives, effect_bridge.cpp the open and the close. Host's thread.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "bridge_protocol.h"
#include "bridge_signal.h"
#include "effect_bridge.h"
#include "project_record.h"

struct BridgedEffect {
  AEffect proxy;  // first: the AEffect* handed out is the bridge
  BridgeHost host;
  HANDLE process, job, control_section, request_event, answer_event;
  DWORD helper_thread;  // its main thread, which holds the effect's editor
  BridgeControl* control;
  HANDLE audio_section;
  float* audio;
  int32_t audio_frames, audio_channels;  // shape of the mapped audio section
  int32_t seq;
  bool failed, told;
  bool block_refused;  // the last processReplacing did not reach the effect
  ERect rect;
  char path[EFFECT_PATH_SIZE];
  // The chunk section (bridge_chunk.cpp): made and sized here, grown only
  // when a chunk needs more; chunk holds chunk_bytes bytes.
  HANDLE chunk_section;
  uint8_t* chunk;
  uint32_t chunk_bytes;
};

void close_handle(HANDLE& h);

// bridge_helper.cpp. The helper's file, next to the module holding this
// code; false when that path does not fit.
bool helper_path(char (&out)[MAX_PATH]);
// Starts the helper suspended with its four handles, puts it in a job that
// ends it with this process, then lets it run.
bool start_helper(BridgedEffect* b, const char* exe);
// Ends the helper (already ended when it quit as asked) and closes its
// process and job.
void end_helper(BridgedEffect* b);

// bridge_proxy.cpp. The proxy's calls, set up for b.
void init_proxy(BridgedEffect* b);
// One request and its answer; false when the helper failed on it (and so
// is failed from now on).
bool bridge_call(BridgedEffect* b, int32_t op, DWORD timeout_ms);
// Takes the effect's description into the proxy; with counts, its channel
// counts too.
void take_info(BridgedEffect* b, bool counts);
void unmap_audio(BridgedEffect* b);
bool is_proxy(const AEffect* effect);
// A new section of bytes, mapped here (view) and duplicated into the
// helper (theirs, its handle value there); false leaves nothing open.
bool share_section(BridgedEffect* b, uint64_t bytes, HANDLE& section, void*& view, uint64_t& theirs);

// bridge_chunk.cpp. The proxy's effGetChunk and effSetChunk, through the
// chunk section; the bytes effGetChunk points at stay good until the next
// chunk call or the close.
VstIntPtr proxy_get_chunk(BridgedEffect* b, VstInt32 index, void* ptr);
VstIntPtr proxy_set_chunk(BridgedEffect* b, VstInt32 index, VstIntPtr size, void* ptr);
void unmap_chunk(BridgedEffect* b);

// bridge_fault.cpp. The one message box for a failed helper: the effect's
// path and what happened (why, after a wait of timeout_ms).
void report_bridge_fault(const BridgedEffect* b, BridgeWait why, DWORD timeout_ms);
