// The editor's side of an output plug-in, for tests and for plughost:
// settings exchange, the settings dialog call, and output jobs whose
// frames, abort requests and progress are scripted up front or answered by
// callbacks while the job runs, and recorded, each callback in one ordered
// log as well as in a list of its own. The job's callbacks carry no context,
// so the running job is module-wide, as in the editor: one at a time.
// Host thread only. Each frame from func_get_video is a guarded buffer that
// is poisoned at the plug-in's next call into the host (as in the editor,
// the frame is valid only until then); the settings and file name buffers
// handed over are guarded too.
#pragma once
#include <windows.h>

#include <stdint.h>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "../sdk/host_output.h"
#include "plugin_dll.h"

// The OUTPUT_INFO callbacks, named as their members without "func_".
enum class HostCallKind { is_abort, rest_time_disp, get_video, get_video_ex, get_audio, get_flag, update_preview };

// One callback as the plug-in made it. Arguments the callback does not take
// are 0. answer is what the host gave back: the BOOL of is_abort,
// rest_time_disp and update_preview, the flag of get_flag, and 1 for a
// buffer or 0 for null from get_video, get_video_ex and get_audio.
//   is_abort()                      -
//   rest_time_disp(now, total)      arg1 now, arg2 total
//   get_video(frame)                arg1 frame
//   get_video_ex(frame, format)     arg1 frame, arg2 format
//   get_audio(start, length, read)  arg1 start, arg2 length
//   get_flag(frame)                 arg1 frame
//   update_preview()                -
struct HostCall {
  HostCallKind kind = HostCallKind::is_abort;
  int arg1 = 0, arg2 = 0;
  int answer = 0;
};
bool operator==(const HostCall& a, const HostCall& b);
inline bool operator!=(const HostCall& a, const HostCall& b) { return !(a == b); }
// "rest_time_disp(1, 3) -> 1", for test failures.
std::string host_call_text(const HostCall& c);
std::ostream& operator<<(std::ostream& os, const HostCall& c);

struct OutputJob {
  int w = 0, h = 0, n = 0;
  int rate = 30, scale = 1;
  std::string savefile;
  // Frame i as the host hands it: bottom-up 24-bit BGR, rows padded to 4
  // bytes. A missing frame (index past the vector or empty) answers null.
  std::vector<std::vector<uint8_t>> frames;
  int abort_at = -1;  // func_is_abort answers TRUE from its call abort_at (the first is 0) on
  // Live answers, called on the host thread inside the plug-in's callback,
  // for a job whose frames cannot all be held up front or whose user may
  // stop it. Each one that is set takes over from the scripted field.
  // frame_source: frame i (0 <= i < n) for get_video (format 0) or
  // get_video_ex(format), written into out (the host's reused scratch),
  // stride * h bytes as for frames; false answers null. Another size ends
  // the run (host_fatal): it is the caller's fault, not the plug-in's.
  std::function<bool(int i, DWORD format, std::vector<uint8_t>& out)> frame_source;
  // abort_now: asked at every func_is_abort, TRUE also when abort_at says so.
  std::function<bool()> abort_now;
  // on_progress: told every func_rest_time_disp(now, total).
  std::function<void(int now, int total)> on_progress;
  // Recorded; run_output_job empties these first, so abort_at counts the
  // calls of that run alone.
  std::vector<HostCall> calls;  // every callback, in the order made
  int abort_calls = 0;
  std::vector<std::pair<int, int>> progress;  // func_rest_time_disp(now, total)
  std::vector<int> frames_asked;  // get_video and get_video_ex
  int preview_calls = 0;
};

// Bytes of one row of a 24-bit host frame.
inline int host_frame_stride(int w) { return (w * 3 + 3) & ~3; }

OUTPUT_PLUGIN_TABLE* output_table(const PluginDll& dll);

// Runs func_output over job (through a 4-byte aligned stack) and returns
// the plug-in's answer. The job records the callbacks of this run.
BOOL run_output_job(const PluginDll& dll, OutputJob& job);

// func_config_get: the size with no buffer, then the bytes.
std::vector<uint8_t> output_config_get(const PluginDll& dll);
int output_config_set(const PluginDll& dll, const std::vector<uint8_t>& data);
BOOL output_config(const PluginDll& dll, HWND owner);
