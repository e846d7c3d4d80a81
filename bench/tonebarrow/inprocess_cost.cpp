// The reference for the bridge's cost: 64-bit GainPan in this small 64-bit
// host's own process, stereo blocks of 1600 samples. Usage:
//   gain_pan64_inprocess.exe GAIN_PAN64_DLL BLOCKS
// prints the median time of one processReplacing in microseconds. The
// 32-bit bridge_cost.exe starts it between its own rounds.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

#include "../../sdk/vst2.h"
#include "block_timing.h"

namespace {

VstIntPtr __cdecl host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
  switch (opcode) {
    case audioMasterVersion: return 2400;
    case audioMasterGetSampleRate: return 48000;
    case audioMasterGetBlockSize: return kBenchFrames;
    default: return 0;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  HMODULE m = LoadLibraryA(argv[1]);
  if (!m) return 3;
  auto entry = reinterpret_cast<VstEntryProc>(reinterpret_cast<void*>(GetProcAddress(m, "VSTPluginMain")));
  AEffect* e = entry ? entry(host) : nullptr;
  if (!e) return 4;
  open_for_bench(e);
  printf("%.3f\n", median_block_us(e, atoi(argv[2])));
  e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.0f);
  e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
  return 0;
}
