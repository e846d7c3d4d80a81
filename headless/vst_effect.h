// A VST 2 effect hosted by plughost itself (Windows side), for the params
// command: loaded from its DLL, opened, its parameters named, shown, read
// and set, then closed and freed. Every dispatcher and setParameter call
// goes through the test host's checked call (named after its opcode), so a
// fault or a broken calling convention ends the run as any plug-in's does.
// The effect runs in its own floating-point modes as in the effect host
// (tonebarrow/fp_modes.h), from the loading of its DLL to its freeing;
// plughost's own code gets its modes back after each call.
// Host thread only; one effect at a time.
#pragma once
#include <string>
#include <vector>

#include "../sdk/vst2.h"
#include "../tonebarrow/effect_state.h"

struct HostedEffect {
  void* module = nullptr;  // HMODULE
  void* bridge = nullptr;  // a 64-bit effect's BridgedEffect (effect_bridge.h): effect is its proxy
  AEffect* effect = nullptr;
  bool opened = false;
};

// Whether the DLL at path (ANSI) is built for x86-64, which plughost, a
// 32-bit process, cannot load: its PE header's machine is AMD64.
bool is_64bit_dll(const std::string& path);

// Loads the DLL at path (as the effect host would: the bytes as they are;
// a 64-bit one in the effect host's helper, tonebarrow_bridge64.exe next to
// plughost.exe, through its proxy) and opens the effect at rate and block.
// known holds the values a 64-bit effect's proxy answers should its helper
// fail (known_count of them). False with a reason for the user.
bool open_hosted_effect(HostedEffect& e, const std::string& path, float rate, int block, const float* known,
                        int known_count, std::string& why);
void close_hosted_effect(HostedEffect& e);

// Its parameters: numParams, 0..MAX_SAVED_PARAMS (the most a record keeps).
int hosted_param_count(const HostedEffect& e);
struct ParamView {
  std::string name, display, label;  // the effect's texts, ANSI
  float value;
};
ParamView hosted_param(const HostedEffect& e, int index);
void hosted_set_param(const HostedEffect& e, int index, float value);
float hosted_get_param(const HostedEffect& e, int index);

// What the effect host's record needs to know of it (effect_state.h).
EffectIdentity hosted_identity(const HostedEffect& e);

// effGetProgram / effSetProgram; the current program's name
// (effGetProgramName, cut at 24 bytes as VST 2 allows) and effSetProgramName.
int hosted_program(const HostedEffect& e);
void hosted_set_program(const HostedEffect& e, int program);
std::string hosted_program_name(const HostedEffect& e);
void hosted_set_program_name(const HostedEffect& e, const std::string& name);

// effGetChunk, the bank (program false: index 0) or the current program
// (index 1): the effect's own memory, valid until its next call, and its
// size; 0 and null when it gives none.
long long hosted_chunk(const HostedEffect& e, bool program, const void** data);
// effSetChunk: the effect's answer.
long long hosted_set_chunk(const HostedEffect& e, bool program, const void* data, size_t size);
