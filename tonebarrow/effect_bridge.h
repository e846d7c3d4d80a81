// 64-bit effects through a helper process (tonebarrow_bridge64.exe, next to
// tonebarrow.auf): tonebarrow's side. bridge_open starts one helper for the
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

struct BridgedEffect;

// Starts the helper and enters the effect. Null when the helper is missing,
// cannot start, cannot load the DLL or finds no entry; why is appended to
// detail (a line of the load-failure message, empty when the plain message
// says it all). Otherwise *effect is the proxy, or null when the entry gave
// no effect; the caller ends the bridge with bridge_close either way.
BridgedEffect* bridge_open(const char* path, AEffect** effect, char* detail, size_t detail_size);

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

// How long tonebarrow waits for the helper: a block and the small calls,
// then loading, effOpen and the editor's opening.
#define BRIDGE_TIMEOUT_SHORT_MS 2000
#define BRIDGE_TIMEOUT_LONG_MS 10000
