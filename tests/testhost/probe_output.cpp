// An output plug-in that runs the job loop the way an output plug-in must
// and keeps a record of what the host gave it. Test host tests only.
#include <windows.h>
#include <stdint.h>
#include <string.h>

#include "../../sdk/host_output.h"
#include "guard_check.h"

struct ProbeConfig {
  int value;
  uint32_t frame_sums[8];  // byte sums of the first frames written
  int frames_done;
  int config_shown;
};

// Whether a guard page follows the OUTPUT_INFO, the file name, the first
// frame, the settings buffer of func_config_get and of func_config_set.
extern "C" {
__declspec(dllexport) int probe_guarded[5] = {-1, -1, -1, -1, -1};
// Set by a test: each frame then also asks for the frame's flag, the frame
// again in another format and its audio, between the frame and the preview.
__declspec(dllexport) int probe_every_callback = 0;
__declspec(dllexport) int probe_audio_read = -1;  // what func_get_audio said it read, last
}

namespace {

ProbeConfig config = {7, {}, 0, 0};
char name[] = "probe output";
char filter[] = "All (*.*)\0*.*\0";

BOOL __cdecl func_output(OUTPUT_INFO* oip) {
  config.frames_done = 0;
  int stride = (oip->w * 3 + 3) & ~3;
  probe_guarded[0] = guard_follows(oip + 1);
  probe_guarded[1] = guard_follows(oip->savefile + strlen(oip->savefile) + 1);
  for (int i = 0; i < oip->n; ++i) {
    if (oip->func_is_abort()) break;
    oip->func_rest_time_disp(i, oip->n);
    const uint8_t* frame = static_cast<const uint8_t*>(oip->func_get_video(i));
    if (frame && i == 0) probe_guarded[2] = guard_follows(frame + stride * oip->h);
    if (frame && i < 8) {
      uint32_t sum = 0;
      for (int k = 0; k < stride * oip->h; ++k) sum += frame[k];
      config.frame_sums[i] = sum;
    }
    ++config.frames_done;
    if (probe_every_callback) {
      oip->func_get_flag(i);
      oip->func_get_video_ex(i, 0x32595559);  // 'YUY2'
      probe_audio_read = -1;
      oip->func_get_audio(i * 1470, 1470, &probe_audio_read);
    }
    oip->func_update_preview();
  }
  return TRUE;
}

BOOL __cdecl func_config(HWND hwnd, HINSTANCE inst) {
  config.config_shown = hwnd != nullptr && inst != nullptr;
  return TRUE;
}

int __cdecl func_config_get(void* data, int size) {
  if (data && size >= static_cast<int>(sizeof config)) memcpy(data, &config, sizeof config);
  if (data) probe_guarded[3] = guard_follows(static_cast<char*>(data) + size);
  return sizeof config;
}

int __cdecl func_config_set(void* data, int size) {
  probe_guarded[4] = guard_follows(static_cast<char*>(data) + size);
  if (size != static_cast<int>(sizeof config)) return 0;
  memcpy(&config, data, sizeof config);
  return size;
}

OUTPUT_PLUGIN_TABLE table = {0, name, filter, nullptr, nullptr, nullptr, func_output,
                             func_config, func_config_get, func_config_set, {}};

}  // namespace

extern "C" __declspec(dllexport) OUTPUT_PLUGIN_TABLE* __cdecl GetOutputPluginTable() { return &table; }
