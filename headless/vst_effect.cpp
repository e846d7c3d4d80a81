#include "vst_effect.h"

#include <windows.h>
#include <string.h>

#include "../tonebarrow/fp_modes.h"
#include "../tonebarrow/host_answers.h"
#include "../tonebarrow/pe_file.h"
#include "../tonebarrow/pe_machine.h"
#include "aligned_call.h"

namespace {

float rate_now = 44100;
int block_now = 1024;

// What an effect may ask while its parameters are listed: what the effect
// host would answer, with no editor open, at the rate and block it opened
// the effect with.
AEffect* held = nullptr;
VstIntPtr __cdecl host_callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float) {
  const HostValues now = {static_cast<uint32_t>(rate_now), block_now, false, held ? held->numInputs : -1};
  return host_answer(now, effect, opcode, index).value;
}

// Every call into the effect's code, its DLL's loading and freeing
// included: checked, in the effect's modes.
template <class Fn, class... A>
uint32_t effect_call(const char* what, Fn fn, A... args) {
  const FpModes mine = enter_effect_modes();
  const uint32_t answer = plugin_call_in_own_modes(what, HostModes{mine.mxcsr, mine.x87}, fn, args...);
  leave_effect_modes(mine);
  return answer;
}

VstIntPtr dispatch(const HostedEffect& e, const char* what, VstInt32 opcode, VstIntPtr value = 0, void* ptr = nullptr,
                   float opt = 0.0f) {
  return static_cast<VstIntPtr>(effect_call(what, e.effect->dispatcher, e.effect, opcode, VstInt32{0}, value, ptr, opt));
}

// A parameter text: effects are asked for 8 bytes and often write more,
// so they get room to spare and the text is cut at its end.
std::string param_text(const HostedEffect& e, const char* what, VstInt32 opcode, int index) {
  char text[256] = {};
  effect_call(what, e.effect->dispatcher, e.effect, opcode, static_cast<VstInt32>(index), VstIntPtr{0},
              static_cast<void*>(text), 0.0f);
  text[sizeof text - 1] = 0;
  return text;
}

HMODULE __cdecl load_library(const char* path) { return LoadLibraryA(path); }
BOOL __cdecl free_library(HMODULE m) { return FreeLibrary(m); }

}  // namespace

// The effect host's own PE reader (portable, fuzzed).
bool is_64bit_dll(const std::string& path) { return pe_file_machine(path.c_str()) == PE_MACHINE_AMD64; }

bool open_hosted_effect(HostedEffect& e, const std::string& path, float rate, int block, std::string& why) {
  e = HostedEffect{};
  rate_now = rate;
  block_now = block;
  begin_effect_modes();  // the effect starts from plughost's modes; its start-up's are its own
  auto m = reinterpret_cast<HMODULE>(effect_call("DllMain (loading)", load_library, path.c_str()));
  if (!m) {
    why = "cannot load it (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  e.module = m;
  FARPROC entry = GetProcAddress(m, "VSTPluginMain");
  if (!entry) entry = GetProcAddress(m, "main");
  if (!entry) why = "not a VST 2 effect (no VSTPluginMain or main)";
  else e.effect = reinterpret_cast<AEffect*>(effect_call("VSTPluginMain", entry, host_callback));
  if (entry && !e.effect) why = "its entry gave no effect";
  else if (e.effect && e.effect->magic != kEffectMagic) why = "its entry gave no VST 2 effect (no 'VstP')";
  else if (e.effect && (!e.effect->dispatcher || !e.effect->setParameter || !e.effect->getParameter))
    why = "its effect lacks a dispatcher, setParameter or getParameter";
  else if (e.effect && (e.effect->flags & effFlagsIsSynth)) why = "an instrument, which the effect host refuses";
  if (!why.empty()) {
    e.effect = nullptr;  // never opened, so never closed
    close_hosted_effect(e);
    return false;
  }
  held = e.effect;
  dispatch(e, "effOpen", effOpen);
  dispatch(e, "effSetSampleRate", effSetSampleRate, 0, nullptr, rate);
  dispatch(e, "effSetBlockSize", effSetBlockSize, block);
  e.opened = true;
  return true;
}

void close_hosted_effect(HostedEffect& e) {
  if (e.effect && e.opened) dispatch(e, "effClose", effClose);
  held = nullptr;
  if (e.module) effect_call("DllMain (unloading)", free_library, static_cast<HMODULE>(e.module));
  e = HostedEffect{};
}

int hosted_param_count(const HostedEffect& e) {
  int n = e.effect->numParams;
  return n < 0 ? 0 : n > 128 ? 128 : n;
}

ParamView hosted_param(const HostedEffect& e, int index) {
  ParamView v;
  v.name = param_text(e, "effGetParamName", effGetParamName, index);
  v.display = param_text(e, "effGetParamDisplay", effGetParamDisplay, index);
  v.label = param_text(e, "effGetParamLabel", effGetParamLabel, index);
  v.value = hosted_get_param(e, index);
  return v;
}

void hosted_set_param(const HostedEffect& e, int index, float value) {
  effect_call("setParameter", e.effect->setParameter, e.effect, static_cast<VstInt32>(index), value);
}

// Called directly: a float comes back in the x87 stack, which the checked
// call (it gives back eax) does not carry. It leaves that stack while the
// effect's modes are still set.
float hosted_get_param(const HostedEffect& e, int index) {
  const FpModes mine = enter_effect_modes();
  volatile float v = e.effect->getParameter(e.effect, index);
  leave_effect_modes(mine);
  return v;
}
