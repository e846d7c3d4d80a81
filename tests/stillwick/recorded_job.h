// An output job whose host calls are logged in one ordered list, so a test
// can check the order of calls inside each frame. Kept here until the test
// host's own job records its calls in order.
#pragma once
#include <windows.h>

#include <stdint.h>
#include <string>
#include <vector>

#include "plugin_dll.h"

struct RecordedJob {
  int w = 0, h = 0, n = 0;
  std::string savefile;                      // passed through host_path
  std::vector<std::vector<uint8_t>> frames;  // frame i; empty or missing: null
  int abort_at_call = -1;                    // is_abort call k (from 0) answers TRUE from here on
  // "abort", "progress i/n", "video i", "preview"; anything else the
  // plug-in calls is logged by its name too.
  std::vector<std::string> calls;
};

BOOL run_recorded_job(const PluginDll& dll, RecordedJob& job);

// The log a frame that is not stopped leaves: abort, progress, video, preview.
std::vector<std::string> frame_calls(int i, int n);
