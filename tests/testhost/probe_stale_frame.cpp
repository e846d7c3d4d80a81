// Wrong on purpose: an output plug-in that keeps the first frame's pointer
// and reads it again after asking for the next frame, when the editor has
// already put another picture in that memory.
#include <windows.h>
#include <stdint.h>

#include "../../sdk/host_output.h"

extern "C" {
__declspec(dllexport) uint32_t probe_stale_sum = 0;
}

namespace {

char name[] = "probe stale frame";
char filter[] = "All (*.*)\0*.*\0";

BOOL __cdecl func_output(OUTPUT_INFO* oip) {
  const volatile uint8_t* first = static_cast<const uint8_t*>(oip->func_get_video(0));
  probe_stale_sum = first[0];
  oip->func_get_video(1);
  probe_stale_sum += first[0];
  return TRUE;
}

OUTPUT_PLUGIN_TABLE table = {0, name, filter, nullptr, nullptr, nullptr, func_output, nullptr, nullptr, nullptr, {}};

}  // namespace

extern "C" __declspec(dllexport) OUTPUT_PLUGIN_TABLE* __cdecl GetOutputPluginTable() { return &table; }
