/*
 * Plays the host for an output plug-in. run_output_job lays out an OUTPUT_INFO and the file name
 * in guarded memory, points the callbacks at the functions here and calls func_output. The
 * callbacks find their job through running_job, which is set just before that call and cleared
 * right after it. Each callback passes through entered, which poisons the frame handed out last,
 * then answers from the job and logs itself. The settings bytes travel in a guarded buffer of
 * their own, made and freed per exchange.
 */
#include "output_host.h"

#include <string.h>

#include <ostream>

#include "aligned_call.h"
#include "guarded_buffer.h"
#include "host_failure.h"

namespace {

// Points at the caller's own job, not a copy. Null outside func_output, so a callback made at
// another time ends in host_fatal instead of touching a finished job.
OutputJob* running_job = nullptr;

// The frame handed out last lives in one of two guarded buffers, used in
// turn: at the plug-in's next call into the host it is poisoned, so a
// pointer kept past that faults instead of reading another frame.
GuardedBuffer frame_slot[2];
int frame_current = -1;  // slot of the frame handed out last, or -1

// Leaves frame_current as it is, so hand_out_frame still knows which slot to avoid. Until a new
// frame is handed out, each further callback poisons the same slot again.
void poison_frame() {
  if (frame_current >= 0) guarded_poison(frame_slot[frame_current]);
}

// With frame_current back at -1 the next job starts at slot 0 and has nothing to poison.
void free_frames() {
  for (GuardedBuffer& b : frame_slot) guarded_free(b);
  frame_current = -1;
}

// From -1 the first frame goes to slot 0, the second to slot 1, the third to slot 0 again. The
// slot just poisoned is left alone for one more frame, so a stale pointer into it keeps faulting
// while the new frame is in use.
void* hand_out_frame(const std::vector<uint8_t>& bytes) {
  int slot = frame_current == 0 ? 1 : 0;
  GuardedBuffer& b = frame_slot[slot];
  // A slot is reused while the frame size stays the same. Another size needs a new buffer, so that
  // it is exactly as long as this frame.
  if (b.base && b.size != bytes.size()) guarded_free(b);
  if (!b.base && !guarded_alloc(b, bytes.size(), "frame")) host_fatal("func_get_video: out of memory for a guarded frame");
  // A reused slot is still poisoned from its last turn, so the copy below would fault without
  // this.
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

// The live source's frame, reused from call to call.
std::vector<uint8_t> source_frame;

// The request is recorded before it is judged, so frames_asked also holds numbers that are out of
// range. With a frame_source the range is 0 to n - 1; without one it is the length of frames,
// whatever n says, and format has no effect.
void* frame_for(OutputJob& job, int frame, DWORD format) {
  job.frames_asked.push_back(frame);
  if (job.frame_source) {
    if (frame < 0 || frame >= job.n || !job.frame_source(frame, format, source_frame)) return nullptr;
    // For w 3 a row is 9 bytes padded to 12, so h 2 wants 24 bytes.
    size_t want = static_cast<size_t>(host_frame_stride(job.w)) * static_cast<size_t>(job.h);
    if (source_frame.size() != want)
      host_fatal("frame_source: gave " + std::to_string(source_frame.size()) + " bytes for frame " +
                 std::to_string(frame) + ", a frame is " + std::to_string(want));
    return hand_out_frame(source_frame);
  }
  if (frame < 0 || frame >= static_cast<int>(job.frames.size()) || job.frames[frame].empty()) return nullptr;
  return hand_out_frame(job.frames[frame]);
}

// Every callback ends by logging itself with its answer.
void log_call(OutputJob& job, HostCallKind kind, int arg1, int arg2, int answer) {
  job.calls.push_back({kind, arg1, arg2, answer});
}

void* __cdecl host_get_video(int frame) {
  OutputJob& job = entered("func_get_video");
  void* p = frame_for(job, frame, 0);
  log_call(job, HostCallKind::get_video, frame, 0, p != nullptr);
  return p;
}

void* __cdecl host_get_video_ex(int frame, DWORD format) {
  OutputJob& job = entered("func_get_video_ex");
  void* p = frame_for(job, frame, format);
  log_call(job, HostCallKind::get_video_ex, frame, static_cast<int>(format), p != nullptr);
  return p;
}

// No audio is served: the plug-in gets null and, if it passed read, a count of 0.
void* __cdecl host_get_audio(int start, int length, int* read) {
  OutputJob& job = entered("func_get_audio");
  if (read) *read = 0;
  log_call(job, HostCallKind::get_audio, start, length, 0);
  return nullptr;
}

BOOL __cdecl host_is_abort() {
  OutputJob& job = entered("func_is_abort");
  ++job.abort_calls;
  // The counter is raised first, so > makes abort_at count from 0. With abort_at 2 the first two
  // calls compare 1 and 2 and answer FALSE; the third compares 3 > 2 and answers TRUE. A negative
  // abort_at stops nothing.
  BOOL stop = job.abort_at >= 0 && job.abort_calls > job.abort_at;
  // Asked even when abort_at has already decided. It can add a stop but not take one back.
  if (job.abort_now && job.abort_now()) stop = TRUE;
  log_call(job, HostCallKind::is_abort, 0, 0, stop);
  return stop;
}

BOOL __cdecl host_rest_time_disp(int now, int total) {
  OutputJob& job = entered("func_rest_time_disp");
  // Recorded before on_progress runs, so a listener that looks into the job already finds this
  // pair.
  job.progress.push_back({now, total});
  if (job.on_progress) job.on_progress(now, total);
  log_call(job, HostCallKind::rest_time_disp, now, total, TRUE);
  return TRUE;
}

int __cdecl host_get_flag(int frame) {
  // Going through entered matters here too: even asking for a flag ends the last frame.
  log_call(entered("func_get_flag"), HostCallKind::get_flag, frame, 0, 0);
  return 0;
}

BOOL __cdecl host_update_preview() {
  OutputJob& job = entered("func_update_preview");
  ++job.preview_calls;
  log_call(job, HostCallKind::update_preview, 0, 0, TRUE);
  return TRUE;
}

// A guarded copy of bytes with a zero after them.
void guarded_text(GuardedBuffer& b, const std::string& s, const char* what) {
  // The extra byte is the zero from c_str(). It is the last byte of the buffer, so reading past
  // the terminator leaves the buffer.
  if (!guarded_alloc(b, s.size() + 1, what)) host_fatal(std::string(what) + ": out of memory");
  memcpy(b.data, s.c_str(), s.size() + 1);
}

}  // namespace

bool operator==(const HostCall& a, const HostCall& b) {
  return a.kind == b.kind && a.arg1 == b.arg1 && a.arg2 == b.arg2 && a.answer == b.answer;
}

std::string host_call_text(const HostCall& c) {
  // Indexed by the kind's number, so the names must keep the order of HostCallKind. A new kind
  // needs its name at the same place and the bound 7 below raised with it.
  static const char* const names[] = {"is_abort", "rest_time_disp", "get_video", "get_video_ex",
                                      "get_audio", "get_flag",       "update_preview"};
  int k = static_cast<int>(c.kind);
  std::string s = k >= 0 && k < 7 ? names[k] : "kind " + std::to_string(k);
  // Prints just the arguments a callback takes: get_video for frame 4 answered with a buffer reads
  // "get_video(4) -> 1".
  switch (c.kind) {
    case HostCallKind::is_abort:
    case HostCallKind::update_preview: s += "()"; break;
    case HostCallKind::get_video:
    case HostCallKind::get_flag: s += "(" + std::to_string(c.arg1) + ")"; break;
    default: s += "(" + std::to_string(c.arg1) + ", " + std::to_string(c.arg2) + ")";
  }
  return s + " -> " + std::to_string(c.answer);
}

std::ostream& operator<<(std::ostream& os, const HostCall& c) { return os << host_call_text(c); }

// The cast checks nothing: dll must come from an export that returns an output table. Without a
// table the result is null, which the functions below test for.
OUTPUT_PLUGIN_TABLE* output_table(const PluginDll& dll) {
  return static_cast<OUTPUT_PLUGIN_TABLE*>(dll.table);
}

// FALSE can also mean that there is no func_output. In that case the job's records from an earlier
// run stay untouched.
BOOL run_output_job(const PluginDll& dll, OutputJob& job) {
  OUTPUT_PLUGIN_TABLE* t = output_table(dll);
  if (!t || !t->func_output) return FALSE;
  GuardedBuffer info, name;
  if (!guarded_alloc(info, sizeof(OUTPUT_INFO), "OUTPUT_INFO")) host_fatal("run_output_job: out of memory");
  guarded_text(name, host_path(job.savefile), "file name buffer");
  auto* oi = reinterpret_cast<OUTPUT_INFO*>(info.data);
  // Members not set below reach the plug-in as zero.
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
  // Only the records are reset. The script and the live answers stay, so the same job can be run
  // again.
  job.calls.clear();
  job.abort_calls = 0;
  job.progress.clear();
  job.frames_asked.clear();
  job.preview_calls = 0;
  running_job = &job;
  BOOL r = plugin_call_as("func_output", t->func_output, oi);
  running_job = nullptr;
  // Not before func_output has returned: the plug-in may use its last frame until then.
  free_frames();
  source_frame = std::vector<uint8_t>();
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
  // Bytes the plug-in leaves unwritten are then 0 in the result.
  memset(buf.data, 0, buf.size);
  int got = static_cast<int>(plugin_call_as("func_config_get", t->func_config_get, static_cast<void*>(buf.data), size));
  if (got > size) host_fail("func_config_get: answered more bytes than the buffer holds");
  // A count from 0 to size - 1 shortens the result, anything else keeps the whole buffer: with
  // size 16, an answer of 12 gives 12 bytes, while -1, 16 and 20 give 16. The copy thus never
  // reads past the buffer.
  std::vector<uint8_t> data(buf.data, buf.data + (got >= 0 && got < size ? got : size));
  guarded_free(buf);
  return data;
}

int output_config_set(const PluginDll& dll, const std::vector<uint8_t>& data) {
  OUTPUT_PLUGIN_TABLE* t = output_table(dll);
  if (!t || !t->func_config_set) return 0;
  GuardedBuffer buf;
  if (!guarded_alloc(buf, data.size(), "settings buffer")) host_fatal("func_config_set: out of memory");
  // An empty vector's data() may be null, which memcpy does not accept even for 0 bytes.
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
