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

struct HostedEffect {
  void* module = nullptr;  // HMODULE
  AEffect* effect = nullptr;
  bool opened = false;
};

// Whether the DLL at path (ANSI) is built for x86-64, which plughost, a
// 32-bit process, cannot load: its PE header's machine is AMD64.
bool is_64bit_dll(const std::string& path);

// Loads the DLL at path (as the effect host would: the bytes as they are)
// and opens the effect at rate and block. False with a reason for the user.
bool open_hosted_effect(HostedEffect& e, const std::string& path, float rate, int block, std::string& why);
void close_hosted_effect(HostedEffect& e);

// How many parameters a record can hold for it: numParams, 0..128.
int hosted_param_count(const HostedEffect& e);
struct ParamView {
  std::string name, display, label;  // the effect's texts, ANSI
  float value;
};
ParamView hosted_param(const HostedEffect& e, int index);
void hosted_set_param(const HostedEffect& e, int index, float value);
float hosted_get_param(const HostedEffect& e, int index);
