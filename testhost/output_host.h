// The editor's side of an output plug-in, for tests: settings exchange, the
// settings dialog call, and output jobs whose frames, abort requests and
// progress are scripted and recorded. The job's callbacks carry no context,
// so the running job is module-wide, as in the editor: one at a time.
// Host thread only. Each frame from func_get_video is a guarded buffer that
// is poisoned at the plug-in's next call into the host (as in the editor,
// the frame is valid only until then); the settings and file name buffers
// handed over are guarded too.
#pragma once
#include <windows.h>

#include <stdint.h>
#include <string>
#include <vector>

#include "../sdk/host_output.h"
#include "plugin_dll.h"

struct OutputJob {
  int w = 0, h = 0, n = 0;
  int rate = 30, scale = 1;
  std::string savefile;
  // Frame i as the host hands it: bottom-up 24-bit BGR, rows padded to 4
  // bytes. A missing frame (index past the vector or empty) answers null.
  std::vector<std::vector<uint8_t>> frames;
  int abort_at = -1;  // func_is_abort answers TRUE from this call count on
  // Recorded.
  int abort_calls = 0;
  std::vector<std::pair<int, int>> progress;  // func_rest_time_disp(now, total)
  std::vector<int> frames_asked;
  int preview_calls = 0;
};

// Bytes of one row of a 24-bit host frame.
inline int host_frame_stride(int w) { return (w * 3 + 3) & ~3; }

OUTPUT_PLUGIN_TABLE* output_table(const PluginDll& dll);

// Runs func_output over job (through a 4-byte aligned stack) and returns
// the plug-in's answer. The job records the callbacks.
BOOL run_output_job(const PluginDll& dll, OutputJob& job);

// func_config_get: the size with no buffer, then the bytes.
std::vector<uint8_t> output_config_get(const PluginDll& dll);
int output_config_set(const PluginDll& dll, const std::vector<uint8_t>& data);
BOOL output_config(const PluginDll& dll, HWND owner);
