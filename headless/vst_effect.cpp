#include "vst_effect.h"

#include <windows.h>
#include <string.h>

#include "../tonebarrow/effect_bridge.h"
#include "../tonebarrow/fp_modes.h"
#include "../tonebarrow/host_answers.h"
#include "../tonebarrow/pe_file.h"
#include "../tonebarrow/pe_machine.h"
#include "aligned_call.h"
#include "code_pages.h"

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

// The same, for a 64-bit effect's callback in its helper.
HostValues bridge_values(void*) {
  return {static_cast<uint32_t>(rate_now), block_now, false, held ? held->numInputs : -1};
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
                   float opt = 0.0f, VstInt32 index = 0) {
  return static_cast<VstIntPtr>(effect_call(what, e.effect->dispatcher, e.effect, opcode, index, value, ptr, opt));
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

namespace {

// A 64-bit effect runs in the effect host's helper (next to plughost.exe),
// through the effect host's own proxy: the effect as AEffect in this
// process, its calls crossing to the helper.
bool enter_bridged(HostedEffect& e, const std::string& path, const float* known, int known_count, std::string& why) {
  const BridgeHost host = {bridge_values, nullptr, nullptr, known, known_count};
  char detail[512] = {};
  begin_effect_modes();  // the proxy's own calls start from plughost's modes too
  e.bridge = bridge_open(path.c_str(), host, &e.effect, detail, sizeof detail);
  if (!e.bridge) {
    why = "a 64-bit effect, which the effect host's helper could not load";
    std::string said = ansi_to_utf8(detail);
    for (char& c : said)
      if (c == '\n' || c == '\r') c = ' ';
    const size_t from = said.find_first_not_of(' ');
    if (from != std::string::npos) why += ": " + said.substr(from);
    return false;
  }
  return true;
}

bool enter_loaded(HostedEffect& e, const std::string& path, std::string& why) {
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
  return true;
}

// Why the entry's answer cannot be hosted; empty when it can.
std::string unusable(const AEffect* e) {
  if (!e) return "its entry gave no effect";
  if (e->magic != kEffectMagic) return "its entry gave no VST 2 effect (no 'VstP')";
  if (!e->dispatcher || !e->setParameter || !e->getParameter)
    return "its effect lacks a dispatcher, setParameter or getParameter";
  if (e->flags & effFlagsIsSynth) return "an instrument, which the effect host refuses";
  return "";
}

}  // namespace

bool open_hosted_effect(HostedEffect& e, const std::string& path, float rate, int block, const float* known,
                        int known_count, std::string& why) {
  e = HostedEffect{};
  rate_now = rate;
  block_now = block;
  if (!(is_64bit_dll(path) ? enter_bridged(e, path, known, known_count, why) : enter_loaded(e, path, why)))
    return false;
  if (why.empty()) why = unusable(e.effect);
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
  if (e.bridge) bridge_close(static_cast<BridgedEffect*>(e.bridge));
  e = HostedEffect{};
}

int hosted_param_count(const HostedEffect& e) {
  int n = e.effect->numParams;
  return n < 0 ? 0 : n > MAX_SAVED_PARAMS ? MAX_SAVED_PARAMS : n;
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

EffectIdentity hosted_identity(const HostedEffect& e) {
  return {e.effect->uniqueID, e.effect->version, e.effect->numParams, e.effect->numPrograms,
          (e.effect->flags & effFlagsProgramChunks) != 0};
}

int hosted_program(const HostedEffect& e) { return static_cast<int>(dispatch(e, "effGetProgram", effGetProgram)); }

void hosted_set_program(const HostedEffect& e, int program) {
  dispatch(e, "effSetProgram", effSetProgram, program);
}

// Names are 24 bytes in VST 2; effects write longer ones, so room to spare.
std::string hosted_program_name(const HostedEffect& e) {
  char text[256] = {};
  dispatch(e, "effGetProgramName", effGetProgramName, 0, text);
  text[24] = 0;
  return text;
}

void hosted_set_program_name(const HostedEffect& e, const std::string& name) {
  char text[256] = {};
  memcpy(text, name.data(), name.size() < 24 ? name.size() : 24);
  dispatch(e, "effSetProgramName", effSetProgramName, 0, text);
}

long long hosted_chunk(const HostedEffect& e, bool program, const void** data) {
  void* p = nullptr;
  VstIntPtr n = dispatch(e, "effGetChunk", effGetChunk, 0, &p, 0.0f, program ? 1 : 0);
  *data = n > 0 ? p : nullptr;
  return n > 0 && p ? static_cast<long long>(n) : 0;
}

long long hosted_set_chunk(const HostedEffect& e, bool program, const void* data, size_t size) {
  return dispatch(e, "effSetChunk", effSetChunk, static_cast<VstIntPtr>(size), const_cast<void*>(data), 0.0f,
                  program ? 1 : 0);
}
