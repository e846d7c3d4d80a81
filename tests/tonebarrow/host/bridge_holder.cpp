// A stand-in for the editor's process that holds a bridged effect and waits
// to be killed: bridge_holder TONEBARROW_AUF EFFECT_DLL READY_EVENT. It
// loads tonebarrow, loads a project naming the effect, runs one block,
// sets the inherited event and sleeps; the containment test kills it.
#include <windows.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "filter_host.h"
#include "plugin_dll.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  PluginDll dll;
  FilterObject obj;
  if (!load_plugin(dll, argv[1], "GetFilterTable") || !create_filter_object(obj, dll) || !filter_init(obj)) return 3;
  std::vector<uint8_t> record(784, 0);
  strncpy(reinterpret_cast<char*>(record.data()), argv[2], 259);
  const float rate = 44100.0f;
  const int32_t block = 8192;
  memcpy(&record[776], &rate, 4);
  memcpy(&record[780], &block, 4);
  filter_project_load(obj, record);
  std::vector<int16_t> audio(2 * 64, 100);
  if (!filter_proc_audio(obj, audio.data(), 64, 2, 1)) return 4;
  SetEvent(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(strtoull(argv[3], nullptr, 10))));
  Sleep(INFINITE);
  return 0;
}
