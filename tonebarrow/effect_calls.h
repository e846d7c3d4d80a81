// Every call the filter makes into the effect, its DLL's loading and
// freeing included, each between enter_effect_modes and leave_effect_modes
// (fp_modes.h): the effect runs in its own floating-point modes and the
// caller gets its own back. Only
// these functions call through the effect's entry or AEffect, so an effect
// that stands in for another (a proxy AEffect) is guarded the same way.
// Host's thread.
#pragma once
#include <windows.h>

#include "../sdk/vst2.h"

// Loading and freeing the DLL run its code too (constructors, destructors,
// DllMain): the load starts the effect's modes from the caller's, and what
// the DLL's start-up leaves is what the entry runs in; the freeing runs in
// what its last call left.
HMODULE load_effect_dll(const char* path);
void free_effect_dll(HMODULE module);
AEffect* call_entry(VstEntryProc entry, audioMasterCallback host);
VstIntPtr dispatch(AEffect* e, VstInt32 opcode, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);
void call_process_replacing(AEffect* e, float** inputs, float** outputs, VstInt32 frames);
void call_set_parameter(AEffect* e, VstInt32 index, float value);
float call_get_parameter(AEffect* e, VstInt32 index);

// A parameter's name, label or display text (effGetParamName,
// effGetParamLabel, effGetParamDisplay) in a zeroed buffer of
// EFFECT_TEXT_SIZE bytes: the interface allows 8 characters, but effects
// write longer ones. Cut at its end whatever the effect wrote.
#define EFFECT_TEXT_SIZE 256
void call_param_text(AEffect* e, VstInt32 opcode, VstInt32 index, char (&text)[EFFECT_TEXT_SIZE]);
