// plughost output: one output job through an output plug-in, as the editor
// runs one: the settings record handed over first (func_config_set), then
// one func_output call that pulls the frames, run by the test host's
// run_output_job (frames in buffers ending at a guard page, made stale at
// the plug-in's next call into the host; every call checked). The frames
// are made as they are asked for, from the folder's images or the test
// pattern, and the progress line and Ctrl+C answer while the job runs.
#include <windows.h>

#include "aligned_call.h"
#include "commands.h"
#include "console.h"
#include "host_files.h"
#include "host_frames.h"
#include "output_host.h"
#include "plugin_loading.h"
#include "plugin_messages.h"

namespace {

// What the job's frames come from. One job at a time, on the main thread.
struct Job {
  const CommandLine* cl = nullptr;
  std::vector<std::string> files;  // empty for the test pattern
  int w = 0, h = 0, n = 0;
  std::string failure;             // set when a frame could not be made
  Progress progress;
};
Job job;

// Frame i into frame (the test host's scratch), for get_video; a failed
// frame keeps its reason and aborts the job at the next abort question.
bool make_frame(int i, std::vector<uint8_t>& frame) {
  if (!job.failure.empty()) return false;
  if (job.files.empty()) {
    test_pattern_frame(i, job.n, job.w, job.h, frame);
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
  host_frame_from_image(img, frame);
  return true;
}

// Every frame's size from its file's header, all alike, before the plug-in
// starts writing; a frame that still fails to decode later aborts the job.
bool measure_frames(std::string& error) {
  const CommandLine& cl = *job.cl;
  if (cl.frames_dir.empty()) {
    job.w = cl.pattern_w;
    job.h = cl.pattern_h;
    job.n = cl.pattern_frames;
    if (image_fits(job.w, job.h)) return true;
    error = "--test-pattern: " + image_size_refusal(job.w, job.h);
    return false;
  }
  if (!list_images(cl.frames_dir, job.files, error)) return false;
  for (size_t i = 0; i < job.files.size(); ++i) {
    FILE* f = open_input(job.files[i], error);
    if (!f) return false;
    int w = 0, h = 0;
    std::string why;
    bool ok = image_size_from_file(f, w, h, why);
    fclose(f);
    if (!ok) {
      error = job.files[i] + ": not an image it can decode: " + why;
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
  // The plug-in answers TRUE whatever it managed to write, so what can be
  // checked is: the save name reaches it unchanged, its folder exists, and
  // afterwards a file there is new or changed.
  std::string savefile, folder = folder_of(cl.save);
  if (!plugin_path(cl.save, savefile, error)) return fail(error);
  if (!is_directory(folder)) return fail(cl.save + ": the folder " + folder + " does not exist");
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
  } else if (plugin_spoke()) {
    status = fail(plugin_message_line() + "; no job was run");
  } else {
    OutputJob oj;
    oj.w = job.w;
    oj.h = job.h;
    oj.n = job.n;
    oj.rate = static_cast<int>(cl.fps.num);
    oj.scale = static_cast<int>(cl.fps.den);
    oj.savefile = savefile;
    // Only the editor's own 24-bit frames; another format asked answers null.
    oj.frame_source = [](int i, DWORD format, std::vector<uint8_t>& frame) {
      return format == 0 && make_frame(i, frame);
    };
    oj.abort_now = [] { return interrupted() || !job.failure.empty() || plugin_spoke(); };
    oj.on_progress = [](int now, int total) {
      job.progress.total = total;
      progress_update(job.progress, now);
    };
    std::vector<FileStamp> before;
    list_files(folder, before);
    catch_interrupt();
    progress_start(job.progress, job.n, static_cast<double>(cl.fps.den) / cl.fps.num, cl.quiet);
    BOOL ok = run_output_job(dll, oj);
    progress_end(job.progress);
    if (plugin_spoke()) {
      status = fail(plugin_message_line() + "; the job was aborted");
    } else if (!job.failure.empty()) {
      status = fail(job.failure + "; the job was aborted");
    } else if (interrupted()) {
      status = fail("interrupted; the job was aborted");
    } else if (!ok) {
      status = fail(cl.plugin + ": the output job failed");
    } else if (files_written_since(folder, before) == 0) {
      warn(cl.plugin + " answered success but wrote no file in " + folder);
      status = EXIT_NOTHING_WRITTEN;
    } else if (!cl.quiet) {
      print_out("%s: %d frames of %dx%d\n", cl.save.c_str(), job.n, job.w, job.h);
    }
  }
  if (t->func_exit) plugin_call_as("func_exit", t->func_exit);
  return status;
}
