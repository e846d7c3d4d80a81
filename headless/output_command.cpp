// plughost output: one output job through an output plug-in, as the editor
// runs one: the settings record handed over first (func_config_set), then
// one func_output call that pulls the frames. The frames are made as they
// are asked for, from the folder's images or the test pattern, handed out
// in buffers that end at a guard page and are made inaccessible at the
// plug-in's next call into the host, as the test host does.
//
// The test host's run_output_job takes every frame up front and reports
// progress and abort requests only after the job; a terminal run needs
// both while it runs, and a folder of many frames cannot be held at once,
// so this file keeps its own job callbacks over the same checked call
// (asked of the test host in /work/briefs/testhost-requests.md).
#include <windows.h>

#include <string.h>

#include "aligned_call.h"
#include "commands.h"
#include "console.h"
#include "guarded_buffer.h"
#include "host_files.h"
#include "host_frames.h"
#include "output_host.h"
#include "plugin_loading.h"

namespace {

// The running job: the callbacks carry no context, so it is module-wide,
// as in the editor. One job at a time, on the main thread.
struct Job {
  const CommandLine* cl = nullptr;
  std::vector<std::string> files;  // empty for the test pattern
  int w = 0, h = 0, n = 0;
  std::vector<uint8_t> frame;
  GuardedBuffer handed[2];         // the frames as the plug-in sees them, used in turn
  int current = -1;                // which one was handed out last
  std::string failure;             // set when a frame could not be made
  Progress progress;
};
Job job;

bool make_frame(int i) {
  if (job.files.empty()) {
    test_pattern_frame(i, job.n, job.w, job.h, job.frame);
    return true;
  }
  std::string error;
  FILE* f = open_input(job.files[i], error);
  if (!f) {
    job.failure = error;
    return false;
  }
  Image img;
  bool ok = image_read_file(f, img, error);
  fclose(f);
  if (!ok) {
    job.failure = job.files[i] + ": " + error;
    return false;
  }
  if (img.w != job.w || img.h != job.h) {
    job.failure = job.files[i] + ": " + std::to_string(img.w) + "x" + std::to_string(img.h) +
                  ", but the first frame is " + std::to_string(job.w) + "x" + std::to_string(job.h);
    return false;
  }
  host_frame_from_image(img, job.frame);
  return true;
}

// Every call into the host makes the frame handed out before it stale, as
// the editor reuses its memory: a plug-in still reading it faults at once.
// Two buffers in turn, so the next frame never lands where the stale
// pointer points.
void frame_goes_stale() {
  if (job.current >= 0 && !job.handed[job.current].poisoned) guarded_poison(job.handed[job.current]);
}

void* __cdecl get_video(int frame) {
  frame_goes_stale();
  if (frame < 0 || frame >= job.n || !job.failure.empty() || !make_frame(frame)) return nullptr;
  job.current = job.current == 0 ? 1 : 0;
  GuardedBuffer& b = job.handed[job.current];
  guarded_unpoison(b);
  memcpy(b.data, job.frame.data(), job.frame.size());
  return b.data;
}

void* __cdecl get_video_ex(int frame, DWORD format) {
  return format == 0 ? get_video(frame) : nullptr;  // only the editor's own 24-bit frames
}

void* __cdecl get_audio(int, int, int* read) {
  frame_goes_stale();
  if (read) *read = 0;
  return nullptr;
}

BOOL __cdecl is_abort() {
  frame_goes_stale();
  return interrupted() || !job.failure.empty();
}

BOOL __cdecl rest_time_disp(int now, int total) {
  frame_goes_stale();
  job.progress.total = total;
  progress_update(job.progress, now);
  return TRUE;
}

int __cdecl get_flag(int) {
  frame_goes_stale();
  return 0;
}

BOOL __cdecl update_preview() {
  frame_goes_stale();
  return TRUE;
}

// Every frame's size from its file's header, all alike, before the plug-in
// starts writing; a frame that still fails to decode later aborts the job.
bool measure_frames(std::string& error) {
  const CommandLine& cl = *job.cl;
  if (cl.frames_dir.empty()) {
    job.w = cl.pattern_w;
    job.h = cl.pattern_h;
    job.n = cl.pattern_frames;
    return true;
  }
  if (!list_images(cl.frames_dir, job.files, error)) return false;
  for (size_t i = 0; i < job.files.size(); ++i) {
    FILE* f = open_input(job.files[i], error);
    if (!f) return false;
    int w = 0, h = 0;
    bool ok = image_size_from_file(f, w, h);
    fclose(f);
    if (!ok) {
      error = job.files[i] + ": not an image it can decode";
      return false;
    }
    if (i == 0) {
      job.w = w;
      job.h = h;
    } else if (w != job.w || h != job.h) {
      error = job.files[i] + ": " + std::to_string(w) + "x" + std::to_string(h) + ", but the first frame is " +
              std::to_string(job.w) + "x" + std::to_string(job.h);
      return false;
    }
  }
  job.n = static_cast<int>(job.files.size());
  return true;
}

bool hand_settings(const PluginDll& dll, const std::string& path, std::string& error) {
  std::vector<uint8_t> rec;
  if (!read_whole_file(path, rec, error)) return false;
  OUTPUT_PLUGIN_TABLE* t = output_table(dll);
  if (!t->func_config_set) {
    error = job.cl->plugin + ": keeps no settings record, so --config cannot be used";
    return false;
  }
  std::vector<uint8_t> now = output_config_get(dll);
  if (t->func_config_get && now.size() != rec.size()) {
    error = path + ": " + std::to_string(rec.size()) + " bytes, but " + job.cl->plugin + "'s settings record is " +
            std::to_string(now.size()) + " bytes";
    return false;
  }
  if (output_config_set(dll, rec) != static_cast<int>(rec.size())) {
    error = path + ": " + job.cl->plugin + " refused this settings record";
    return false;
  }
  return true;
}

}  // namespace

int run_output(const CommandLine& cl) {
  std::string error;
  job = Job{};
  job.cl = &cl;
  PluginDll dll;
  if (!load_output_plugin(dll, cl.plugin, error)) return fail(error);
  struct Unload {
    PluginDll& d;
    ~Unload() { unload_plugin(d); }
  } unload{dll};
  OUTPUT_PLUGIN_TABLE* t = output_table(dll);
  if (!measure_frames(error)) return fail(error);
  if (t->func_init && !plugin_call_as("func_init", t->func_init)) return fail(cl.plugin + ": func_init failed");
  int status = 0;
  if (!cl.config.empty() && !hand_settings(dll, cl.config, error)) {
    status = fail(error);
  } else {
    OUTPUT_INFO oi;
    memset(&oi, 0, sizeof oi);
    oi.w = job.w;
    oi.h = job.h;
    oi.rate = static_cast<int>(cl.fps.num);
    oi.scale = static_cast<int>(cl.fps.den);
    oi.n = job.n;
    oi.size = frame_stride(job.w) * job.h;
    std::string savefile = host_path(cl.save);
    std::vector<char> name(savefile.begin(), savefile.end());
    name.resize(name.size() + 1, 0);
    oi.savefile = name.data();
    oi.func_get_video = get_video;
    oi.func_get_audio = get_audio;
    oi.func_is_abort = is_abort;
    oi.func_rest_time_disp = rest_time_disp;
    oi.func_get_flag = get_flag;
    oi.func_update_preview = update_preview;
    oi.func_get_video_ex = get_video_ex;
    if (!guarded_alloc(job.handed[0], static_cast<size_t>(oi.size), "frame") ||
        !guarded_alloc(job.handed[1], static_cast<size_t>(oi.size), "frame"))
      return fail("out of memory for a frame");
    catch_interrupt();
    progress_start(job.progress, "frames", job.n, cl.quiet);
    BOOL ok = plugin_call_as("func_output", t->func_output, &oi);
    progress_end(job.progress);
    guarded_free(job.handed[0]);
    guarded_free(job.handed[1]);
    if (!job.failure.empty()) status = fail(job.failure + "; the job was aborted");
    else if (interrupted()) status = fail("interrupted; the job was aborted");
    else if (!ok) status = fail(cl.plugin + ": the output job failed");
    else if (!cl.quiet) printf("%s: %d frames of %dx%d\n", cl.save.c_str(), job.n, job.w, job.h);
  }
  if (t->func_exit) plugin_call_as("func_exit", t->func_exit);
  return status;
}
