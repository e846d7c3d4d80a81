// 64-bit effects through a helper process (tonebarrow_bridge64.exe, next to
// the module holding this code: tonebarrow.auf, or plughost.exe): the
// editor's side. bridge_open starts one helper for the
// effect and gives back a proxy AEffect that lives in this process; its
// dispatcher, parameters and processReplacing forward to the real effect in
// the helper, so effect_life.cpp drives it as it drives an effect it loaded
// itself. Host's thread only. A helper that crashes, hangs or ends makes the
// proxy "failed": one message box names the effect and what happened, every
// later call does nothing (getParameter answers the last known values) and
// bridge_failed tells func_proc to leave the block unchanged.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "../sdk/vst2.h"
#include "host_answers.h"

struct BridgedEffect;

// What the bridge needs of the program that holds the proxy, given at the
// open and kept for the bridge's life: the proxy reads nothing else of it.
struct BridgeHost {
  // What the effect's host callback inside the helper answers: sent with
  // every request (held_inputs is not used here).
  HostValues (*values)(void* ctx);
  // The helper failed (after its message): tonebarrow closes the editor
  // window, whose effect part died with it. May be null.
  void (*failed)(void* ctx);
  void* ctx;
  // The last known parameter values until the effect says others (what a
  // save answers once the helper has failed).
  const float* known_params;
  int known_count;
};

// Starts the helper and enters the effect. Null when the helper is missing,
// cannot start, cannot load the DLL or finds no entry; why is appended to
// detail (a line of the load-failure message, empty when the plain message
// says it all). Otherwise *effect is the proxy, or null when the entry gave
// no effect; the caller ends the bridge with bridge_close either way.
BridgedEffect* bridge_open(const char* path, const BridgeHost& host, AEffect** effect, char* detail,
                           size_t detail_size);

// Frees the effect's DLL in the helper, lets it end (or ends it) and
// releases every handle; the proxy is gone afterwards.
void bridge_close(BridgedEffect* bridge);

// True when effect is a proxy whose helper failed; false for every other
// effect, an in-process one included.
bool bridge_failed(const AEffect* effect);

// Tells a proxy's helper that tonebarrow's editor window moved, resized,
// showed or hid, so the helper's window holding the effect's editor
// follows it; nothing for any other effect.
void bridge_editor_moved(const AEffect* effect);
// True when effect is a proxy whose last processReplacing did not reach the
// effect (no audio section for that shape, a refused request, a failed
// helper): its outputs hold nothing of this block. False for every other
// effect.
bool bridge_block_refused(const AEffect* effect);

// How long tonebarrow waits for the helper: a block and the small calls,
// then loading, effOpen and the editor's opening.
#define BRIDGE_TIMEOUT_SHORT_MS 2000
#define BRIDGE_TIMEOUT_LONG_MS 10000
