// The life of the one effect the filter holds: loading its DLL from the
// record's path, entering it, opening, resetting, closing and freeing it,
// the failure message, and the callback the effect talks back through.
// Everything but host_callback runs on the host's thread.
#pragma once
#include "../sdk/vst2.h"
#include "effect_calls.h"

enum LoadResult { LOAD_OK, LOAD_FAILED };

// Precondition: unload_effect has run and the record holds the path. Ends
// running (effect open) or idle (nothing held, no DLL left loaded).
LoadResult load_effect();
// Closes an open editor, closes the effect and frees its DLL; leaves idle.
void unload_effect();
// The frame-0 reset; only while an effect is held. Like the open, it tells
// the effect the rate and block size (an empty block's 0 is told as 1) and
// the host callback answers those from then on. The effect may take new
// channel counts in it: the caller shapes the buffers afterwards.
void reset_effect(int frames);
void report_load_failure();

VstIntPtr __cdecl host_callback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                VstIntPtr value, void* ptr, float opt);
