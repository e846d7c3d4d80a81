#include "effect_calls.h"

#include <string.h>

#include "fp_modes.h"

HMODULE load_effect_dll(const char* path) {
  begin_effect_modes();
  FpModes caller = enter_effect_modes();
  HMODULE m = LoadLibraryA(path);
  leave_effect_modes(caller);
  return m;
}

void free_effect_dll(HMODULE module) {
  FpModes caller = enter_effect_modes();
  FreeLibrary(module);
  leave_effect_modes(caller);
}

AEffect* call_entry(VstEntryProc entry, audioMasterCallback host) {
  FpModes caller = enter_effect_modes();
  AEffect* e = entry(host);
  leave_effect_modes(caller);
  return e;
}

VstIntPtr dispatch(AEffect* e, VstInt32 opcode, VstIntPtr value, void* ptr, float opt) {
  FpModes caller = enter_effect_modes();
  VstIntPtr answer = e->dispatcher(e, opcode, 0, value, ptr, opt);
  leave_effect_modes(caller);
  return answer;
}

void call_process_replacing(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
  FpModes caller = enter_effect_modes();
  e->processReplacing(e, inputs, outputs, frames);
  leave_effect_modes(caller);
}

void call_set_parameter(AEffect* e, VstInt32 index, float value) {
  FpModes caller = enter_effect_modes();
  e->setParameter(e, index, value);
  leave_effect_modes(caller);
}

// The answer leaves the x87 stack while the effect's modes are still set,
// as it would without the switch.
float call_get_parameter(AEffect* e, VstInt32 index) {
  FpModes caller = enter_effect_modes();
  volatile float v = e->getParameter(e, index);
  leave_effect_modes(caller);
  return v;
}

void call_param_text(AEffect* e, VstInt32 opcode, VstInt32 index, char (&text)[EFFECT_TEXT_SIZE]) {
  memset(text, 0, sizeof text);
  FpModes caller = enter_effect_modes();
  e->dispatcher(e, opcode, index, 0, text, 0.0f);
  leave_effect_modes(caller);
  text[EFFECT_TEXT_SIZE - 1] = 0;
}
