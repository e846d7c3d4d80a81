/*
 * Runs the plug-in's output function with a table of host callbacks that append each call to the
 * job's one list, in order. The callbacks get no context argument, so they reach the job through a
 * file-level pointer that is set only around the call. Jobs therefore cannot run nested or in
 * parallel.
 */
#include "recorded_job.h"

#include <stdio.h>
#include <string.h>

#include "aligned_call.h"
#include "output_host.h"

namespace {

RecordedJob* job = nullptr;
int abort_calls = 0;

std::string numbered(const char* what, int a) {
  char s[64];
  snprintf(s, sizeof s, "%s %d", what, a);
  return s;
}

void* __cdecl get_video(int frame) {
  job->calls.push_back(numbered("video", frame));
  // The call is logged before this test, so a request for a frame out of range still shows in the
  // list.
  if (frame < 0 || frame >= static_cast<int>(job->frames.size()) || job->frames[frame].empty())
    return nullptr;
  return job->frames[frame].data();
}

void* __cdecl get_audio(int, int, int* read) {
  job->calls.push_back("audio");
  if (read) *read = 0;
  return nullptr;
}

BOOL __cdecl is_abort() {
  job->calls.push_back("abort");
  // With abort_at_call 2, calls 0 and 1 answer FALSE and call 2 and later ones TRUE. A negative
  // value never aborts.
  return job->abort_at_call >= 0 && abort_calls++ >= job->abort_at_call;
}

BOOL __cdecl rest_time_disp(int now, int total) {
  char s[64];
  snprintf(s, sizeof s, "progress %d/%d", now, total);
  job->calls.push_back(s);
  return TRUE;
}

int __cdecl get_flag(int frame) {
  job->calls.push_back(numbered("flag", frame));
  return 0;
}

BOOL __cdecl update_preview() {
  job->calls.push_back("preview");
  return TRUE;
}

void* __cdecl get_video_ex(int frame, DWORD) {
  job->calls.push_back(numbered("video_ex", frame));
  return nullptr;
}

}  // namespace

BOOL run_recorded_job(const PluginDll& dll, RecordedJob& j) {
  OUTPUT_PLUGIN_TABLE* t = output_table(dll);
  OUTPUT_INFO oi;
  memset(&oi, 0, sizeof oi);
  oi.w = j.w;
  oi.h = j.h;
  oi.n = j.n;
  oi.rate = 30;
  oi.scale = 1;
  oi.size = host_frame_stride(j.w) * j.h;
  std::string savefile = host_path(j.savefile);
  // The table gets a writable, terminated copy of the name, which has to live until the output
  // call returns.
  std::vector<char> name(savefile.begin(), savefile.end());
  name.push_back(0);
  oi.savefile = name.data();
  oi.func_get_video = get_video;
  oi.func_get_audio = get_audio;
  oi.func_is_abort = is_abort;
  oi.func_rest_time_disp = rest_time_disp;
  oi.func_get_flag = get_flag;
  oi.func_update_preview = update_preview;
  oi.func_get_video_ex = get_video_ex;
  job = &j;
  // The count outlives a job, so without this reset a second job would abort too early.
  abort_calls = 0;
  BOOL r = plugin_call(t->func_output, &oi);
  job = nullptr;
  return r;
}

std::vector<std::string> frame_calls(int i, int n) {
  char progress[64];
  snprintf(progress, sizeof progress, "progress %d/%d", i, n);
  return {"abort", progress, numbered("video", i), "preview"};
}
