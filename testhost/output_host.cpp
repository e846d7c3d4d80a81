#include "output_host.h"

#include <string.h>

#include "aligned_call.h"
#include "guarded_buffer.h"
#include "host_failure.h"

namespace {

OutputJob* running_job = nullptr;

// The frame handed out last lives in one of two guarded buffers, used in
// turn: at the plug-in's next call into the host it is poisoned, so a
// pointer kept past that faults instead of reading another frame.
GuardedBuffer frame_slot[2];
int frame_current = -1;  // slot of the frame handed out last, or -1

void poison_frame() {
  if (frame_current >= 0) guarded_poison(frame_slot[frame_current]);
}

void free_frames() {
  for (GuardedBuffer& b : frame_slot) guarded_free(b);
  frame_current = -1;
}

void* hand_out_frame(const std::vector<uint8_t>& bytes) {
  int slot = frame_current == 0 ? 1 : 0;
  GuardedBuffer& b = frame_slot[slot];
  if (b.base && b.size != bytes.size()) guarded_free(b);
  if (!b.base && !guarded_alloc(b, bytes.size(), "frame")) host_fatal("func_get_video: out of memory for a guarded frame");
  guarded_unpoison(b);
  memcpy(b.data, bytes.data(), bytes.size());
  frame_current = slot;
  return b.data;
}

// Every callback starts here: a call into the host ends the last frame.
OutputJob& entered(const char* what) {
  if (!running_job) host_fatal(std::string(what) + ": called with no output job running");
  poison_frame();
  return *running_job;
}

void* frame_for(OutputJob& job, int frame) {
  job.frames_asked.push_back(frame);
  if (frame < 0 || frame >= static_cast<int>(job.frames.size()) || job.frames[frame].empty()) return nullptr;
  return hand_out_frame(job.frames[frame]);
}

void* __cdecl host_get_video(int frame) { return frame_for(entered("func_get_video"), frame); }

void* __cdecl host_get_video_ex(int frame, DWORD) { return frame_for(entered("func_get_video_ex"), frame); }

void* __cdecl host_get_audio(int, int, int* read) {
  entered("func_get_audio");
  if (read) *read = 0;
  return nullptr;
}

BOOL __cdecl host_is_abort() {
  OutputJob& job = entered("func_is_abort");
  ++job.abort_calls;
  return job.abort_at >= 0 && job.abort_calls > job.abort_at;
}

BOOL __cdecl host_rest_time_disp(int now, int total) {
  entered("func_rest_time_disp").progress.push_back({now, total});
  return TRUE;
}

int __cdecl host_get_flag(int) {
  entered("func_get_flag");
  return 0;
}

BOOL __cdecl host_update_preview() {
  ++entered("func_update_preview").preview_calls;
  return TRUE;
}

// A guarded copy of bytes with a zero after them.
void guarded_text(GuardedBuffer& b, const std::string& s, const char* what) {
  if (!guarded_alloc(b, s.size() + 1, what)) host_fatal(std::string(what) + ": out of memory");
  memcpy(b.data, s.c_str(), s.size() + 1);
}

}  // namespace

OUTPUT_PLUGIN_TABLE* output_table(const PluginDll& dll) {
  return static_cast<OUTPUT_PLUGIN_TABLE*>(dll.table);
}

BOOL run_output_job(const PluginDll& dll, OutputJob& job) {
  OUTPUT_PLUGIN_TABLE* t = output_table(dll);
  if (!t || !t->func_output) return FALSE;
  GuardedBuffer info, name;
  if (!guarded_alloc(info, sizeof(OUTPUT_INFO), "OUTPUT_INFO")) host_fatal("run_output_job: out of memory");
  guarded_text(name, host_path(job.savefile), "file name buffer");
  auto* oi = reinterpret_cast<OUTPUT_INFO*>(info.data);
  memset(oi, 0, sizeof *oi);
  oi->w = job.w;
  oi->h = job.h;
  oi->rate = job.rate;
  oi->scale = job.scale;
  oi->n = job.n;
  oi->size = host_frame_stride(job.w) * job.h;
  oi->savefile = reinterpret_cast<char*>(name.data);
  oi->func_get_video = host_get_video;
  oi->func_get_audio = host_get_audio;
  oi->func_is_abort = host_is_abort;
  oi->func_rest_time_disp = host_rest_time_disp;
  oi->func_get_flag = host_get_flag;
  oi->func_update_preview = host_update_preview;
  oi->func_get_video_ex = host_get_video_ex;
  running_job = &job;
  BOOL r = plugin_call_as("func_output", t->func_output, oi);
  running_job = nullptr;
  free_frames();
  guarded_free(name);
  guarded_free(info);
  return r;
}

// The settings buffers are guarded and exactly as long as said.
std::vector<uint8_t> output_config_get(const PluginDll& dll) {
  OUTPUT_PLUGIN_TABLE* t = output_table(dll);
  if (!t || !t->func_config_get) return {};
  int size = static_cast<int>(plugin_call_as("func_config_get", t->func_config_get, static_cast<void*>(nullptr), 0));
  if (size <= 0) return {};
  GuardedBuffer buf;
  if (!guarded_alloc(buf, static_cast<size_t>(size), "settings buffer")) host_fatal("func_config_get: out of memory");
  memset(buf.data, 0, buf.size);
  int got = static_cast<int>(plugin_call_as("func_config_get", t->func_config_get, static_cast<void*>(buf.data), size));
  if (got > size) host_fail("func_config_get: answered more bytes than the buffer holds");
  std::vector<uint8_t> data(buf.data, buf.data + (got >= 0 && got < size ? got : size));
  guarded_free(buf);
  return data;
}

int output_config_set(const PluginDll& dll, const std::vector<uint8_t>& data) {
  OUTPUT_PLUGIN_TABLE* t = output_table(dll);
  if (!t || !t->func_config_set) return 0;
  GuardedBuffer buf;
  if (!guarded_alloc(buf, data.size(), "settings buffer")) host_fatal("func_config_set: out of memory");
  if (!data.empty()) memcpy(buf.data, data.data(), data.size());
  int r = static_cast<int>(plugin_call_as("func_config_set", t->func_config_set, static_cast<void*>(buf.data),
                                          static_cast<int>(data.size())));
  guarded_free(buf);
  return r;
}

BOOL output_config(const PluginDll& dll, HWND owner) {
  OUTPUT_PLUGIN_TABLE* t = output_table(dll);
  if (!t || !t->func_config) return FALSE;
  return plugin_call_as("func_config", t->func_config, owner, static_cast<HINSTANCE>(dll.module));
}
