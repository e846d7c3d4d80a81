// Every call the filter makes into the effect, each between
// enter_effect_modes and leave_effect_modes (fp_modes.h): the effect runs
// in its own floating-point modes and the caller gets its own back. Only
// these functions call through the effect's entry or AEffect, so an effect
// that stands in for another (a proxy AEffect) is guarded the same way.
// Host's thread.
#pragma once
#include "../sdk/vst2.h"

// Enters a freshly loaded effect; it starts from the caller's modes.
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
