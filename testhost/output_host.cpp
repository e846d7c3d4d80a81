#include "output_host.h"

#include <string.h>

#include "aligned_call.h"

namespace {

OutputJob* running_job = nullptr;

void* __cdecl host_get_video(int frame) {
  OutputJob& job = *running_job;
  job.frames_asked.push_back(frame);
  if (frame < 0 || frame >= static_cast<int>(job.frames.size()) || job.frames[frame].empty())
    return nullptr;
  return job.frames[frame].data();
}

void* __cdecl host_get_audio(int, int, int* read) {
  if (read) *read = 0;
  return nullptr;
}

BOOL __cdecl host_is_abort() {
  OutputJob& job = *running_job;
  ++job.abort_calls;
  return job.abort_at >= 0 && job.abort_calls > job.abort_at;
}

BOOL __cdecl host_rest_time_disp(int now, int total) {
  running_job->progress.push_back({now, total});
  return TRUE;
}

int __cdecl host_get_flag(int) { return 0; }

BOOL __cdecl host_update_preview() {
  ++running_job->preview_calls;
  return TRUE;
}

void* __cdecl host_get_video_ex(int frame, DWORD) { return host_get_video(frame); }

}  // namespace

OUTPUT_PLUGIN_TABLE* output_table(const PluginDll& dll) {
  return static_cast<OUTPUT_PLUGIN_TABLE*>(dll.table);
}

BOOL run_output_job(const PluginDll& dll, OutputJob& job) {
  OUTPUT_PLUGIN_TABLE* t = output_table(dll);
  if (!t || !t->func_output) return FALSE;
  OUTPUT_INFO oi;
  memset(&oi, 0, sizeof oi);
  oi.w = job.w;
  oi.h = job.h;
  oi.rate = job.rate;
  oi.scale = job.scale;
  oi.n = job.n;
  oi.size = host_frame_stride(job.w) * job.h;
  std::string savefile = host_path(job.savefile);
  std::vector<char> name(savefile.begin(), savefile.end());
  name.push_back(0);
  oi.savefile = name.data();
  oi.func_get_video = host_get_video;
  oi.func_get_audio = host_get_audio;
  oi.func_is_abort = host_is_abort;
  oi.func_rest_time_disp = host_rest_time_disp;
  oi.func_get_flag = host_get_flag;
  oi.func_update_preview = host_update_preview;
  oi.func_get_video_ex = host_get_video_ex;
  running_job = &job;
  BOOL r = plugin_call(t->func_output, &oi);
  running_job = nullptr;
  return r;
}

std::vector<uint8_t> output_config_get(const PluginDll& dll) {
  OUTPUT_PLUGIN_TABLE* t = output_table(dll);
  if (!t || !t->func_config_get) return {};
  int size = static_cast<int>(plugin_call(t->func_config_get, static_cast<void*>(nullptr), 0));
  if (size <= 0) return {};
  std::vector<uint8_t> data(static_cast<size_t>(size), 0);
  int got = static_cast<int>(plugin_call(t->func_config_get, static_cast<void*>(data.data()), size));
  if (got >= 0 && got < size) data.resize(static_cast<size_t>(got));
  return data;
}

int output_config_set(const PluginDll& dll, const std::vector<uint8_t>& data) {
  OUTPUT_PLUGIN_TABLE* t = output_table(dll);
  if (!t || !t->func_config_set) return 0;
  std::vector<uint8_t> copy = data;
  return static_cast<int>(plugin_call(t->func_config_set, static_cast<void*>(copy.data()),
                                      static_cast<int>(copy.size())));
}

BOOL output_config(const PluginDll& dll, HWND owner) {
  OUTPUT_PLUGIN_TABLE* t = output_table(dll);
  if (!t || !t->func_config) return FALSE;
  return plugin_call(t->func_config, owner, static_cast<HINSTANCE>(dll.module));
}
