// plughost audio: a WAV file through a chain of audio filter objects, as
// the editor runs its audio filters: each object made from its DLL's table
// (a DLL named twice shares one module, unless one module can serve only
// one object: plugin_loading.h),
// initialised (func_init, WM_FILTER_INIT), given its project record, then
// its track and check values (func_update for each); then every block
// through the whole chain in order, then the records saved and the objects
// ended (WM_FILTER_EXIT, func_exit).
// One thread, as the editor's.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <memory>

#include "audio_run.h"
#include "commands.h"
#include "console.h"
#include "effect_record.h"
#include "filter_host.h"
#include "guarded_buffer.h"
#include "host_failure.h"
#include "host_files.h"
#include "plugin_loading.h"
#include "plugin_messages.h"
#include "project_file.h"
#include "screen_check.h"

namespace {

struct LoadedDll {
  std::string path;
  bool shared;  // may serve further objects (serves_one_object is false)
  PluginDll dll;
};

struct Chain;
void end_chain(Chain& c);

struct Chain {
  // One per distinct path, and one more per further object of a filter that
  // serves one object per module (loaded from a private copy).
  std::vector<std::unique_ptr<LoadedDll>> dlls;
  PrivateCopies copies;
  std::vector<std::unique_ptr<FilterObject>> objects;
  std::vector<int> false_blocks;                 // FALSE answers per object
  std::vector<int64_t> ticks;                    // time in each object's calls
  bool timed = false;                            // --timing: the calls are timed
  std::vector<bool> initialised;
  Progress progress;
  // The block as the chain sees it, handed down it in place (as the editor
  // hands one buffer through its filters): copied in once and out once a
  // block, and always ending at its guard page.
  GuardedBuffer block;

  ~Chain() { end_chain(*this); }
};

// The editor's shut-down: every object ended (WM_FILTER_EXIT, then
// func_exit), the modules freed, the private copies removed. Once; a run
// that went well does it before its output appears, since a plug-in may
// still speak meanwhile (an effect host whose effect failed to close).
void end_chain(Chain& c) {
  guarded_free(c.block);
  for (size_t i = 0; i < c.objects.size(); ++i) {
    if (c.initialised[i]) filter_shutdown(*c.objects[i]);
    destroy_filter_object(*c.objects[i]);
  }
  c.objects.clear();
  c.initialised.clear();
  for (auto& d : c.dlls) unload_plugin(d->dll);
  c.dlls.clear();
  remove_private_copies(c.copies);
}

// The module for the next --filter naming path: the one already loaded
// from it when that serves several objects, else a private copy.
const PluginDll* dll_for(Chain& c, const std::string& path, std::string& error) {
  bool named_before = false;
  for (auto& d : c.dlls)
    if (_stricmp(d->path.c_str(), path.c_str()) == 0) {
      if (d->shared) return &d->dll;
      named_before = true;
    }
  auto d = std::make_unique<LoadedDll>();
  d->path = path;
  if (named_before ? !load_private_copy(c.copies, d->dll, path, error) : !load_audio_filter(d->dll, path, error))
    return nullptr;
  d->shared = !serves_one_object(d->dll);
  c.dlls.push_back(std::move(d));
  return &c.dlls.back()->dll;
}

bool block_through_chain(void* ctx, int16_t* samples, uint32_t n, int ch, int frame, int frame_n) {
  Chain& c = *static_cast<Chain*>(ctx);
  if (interrupted() || plugin_spoke()) return false;
  size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(ch) * sizeof(int16_t);
  if (!guarded_refit(c.block, bytes)) host_fatal("audio block longer than the plan's longest");
  memcpy(c.block.data, samples, bytes);
  for (size_t i = 0; i < c.objects.size(); ++i) {
    // Two clock reads a call (a system call each under Wine) came to about
    // 0.07 s of an hour's run through three objects: only --timing pays.
    LARGE_INTEGER a, b;
    if (c.timed) QueryPerformanceCounter(&a);
    if (!filter_proc_audio_in_place(*c.objects[i], c.block, static_cast<int>(n), ch, frame, frame_n))
      ++c.false_blocks[i];
    if (c.timed) {
      QueryPerformanceCounter(&b);
      c.ticks[i] += b.QuadPart - a.QuadPart;
    }
  }
  memcpy(samples, c.block.data, bytes);
  progress_update(c.progress, frame + 1);
  return true;
}

// Track and check values, in range as the editor keeps them, each followed
// by the func_update the editor sends when the user moves that control.
bool apply_settings(FilterObject& obj, const FilterOptions& opts, std::string& error) {
  const FILTER* fp = obj.fp();
  for (const IndexValue& t : opts.tracks) {
    if (t.index >= fp->track_n) {
      error = opts.path + ": --track " + std::to_string(t.index) + ": it has " + std::to_string(fp->track_n) + " track bars";
      return false;
    }
    if (t.value < fp->track_s[t.index] || t.value > fp->track_e[t.index]) {
      error = opts.path + ": --track " + std::to_string(t.index) + "=" + std::to_string(t.value) + ": outside " +
              std::to_string(fp->track_s[t.index]) + ".." + std::to_string(fp->track_e[t.index]);
      return false;
    }
    obj.track[t.index] = t.value;
    filter_update(obj, FILTER_UPDATE_STATUS_TRACK + t.index);
  }
  for (const IndexValue& k : opts.checks) {
    if (k.index >= fp->check_n) {
      error = opts.path + ": --check " + std::to_string(k.index) + ": it has " + std::to_string(fp->check_n) + " check boxes";
      return false;
    }
    if (k.value != 0 && k.value != 1) {
      error = opts.path + ": --check " + std::to_string(k.index) + "=" + std::to_string(k.value) + ": a check box is 0 or 1";
      return false;
    }
    obj.check[k.index] = k.value;
    filter_update(obj, FILTER_UPDATE_STATUS_CHECK + k.index);
  }
  return true;
}

// An effect host's record keeps the rate it was saved at, and with its
// reset check off the effect runs at that rate throughout, whatever the
// WAV's is: worth a line, though the run is what was asked.
void warn_of_record_rate(const FilterObject& obj, const FilterOptions& opts, uint32_t wav_rate) {
  const FILTER* fp = obj.fp();
  const int reset = EFFECT_HOST_RESET_CHECK;
  if (opts.project_in.empty() || fp->check_n <= reset || fp->check_default[reset] < 0 || obj.check[reset]) return;
  std::vector<uint8_t> bytes;
  std::string error;
  if (!read_whole_file(opts.project_in, bytes, error)) return;
  const float rate = effect_record_other_rate(bytes, wav_rate);
  char hz[32];
  snprintf(hz, sizeof hz, "%g Hz", static_cast<double>(rate));
  if (rate > 0)
    warn(opts.path + ": its record " + opts.project_in + " was saved at " + hz + " and the WAV is " +
         std::to_string(wav_rate) + " Hz; with its check " + std::to_string(reset) + " (reset) off the effect runs at " +
         hz + " throughout");
}

bool save_record(FilterObject& obj, const FilterOptions& opts, std::string& error) {
  ProjectBytes rec = filter_project_save(obj);
  if (!rec.ok) {
    error = opts.path + ": gave no project record for --project-out";
    return false;
  }
  return write_whole_file(opts.project_out, rec.data, error);
}

// Where the run's time went on the main thread: each object's calls (the
// test host's checked call and FILTER_PROC_INFO included) and the rest,
// which is cutting blocks, copying each into and out of the guarded block,
// and waiting for the file thread's reads and writes (run_blocks) when they
// are slower than the chain.
void print_timing(const Chain& c, const CommandLine& cl, int64_t run_ticks) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  double hz = static_cast<double>(f.QuadPart), in_filters = 0;
  for (size_t i = 0; i < c.ticks.size(); ++i) {
    print_out("timing: filter %zu (%s): %.3f s\n", i, cl.filters[i].path.c_str(), c.ticks[i] / hz);
    in_filters += c.ticks[i] / hz;
  }
  double run = run_ticks / hz;
  print_out("timing: run %.3f s, in filter calls %.3f s, host's own %.3f s (%.1f%% of the filters')\n", run,
            in_filters, run - in_filters, in_filters > 0 ? 100.0 * (run - in_filters) / in_filters : 0.0);
}

}  // namespace

int run_audio(const CommandLine& cl) {
  std::string error;
  Chain chain;
  // Every DLL is checked before any file is read or written.
  std::vector<const PluginDll*> dlls;
  for (const FilterOptions& opts : cl.filters) {
    const PluginDll* d = dll_for(chain, opts.path, error);
    if (!d) return fail(error);
    dlls.push_back(d);
  }

  HANDLE in = open_input_handle(cl.in, error);
  if (!in) return fail(error);
  std::unique_ptr<void, BOOL(WINAPI*)(HANDLE)> in_closer(in, CloseHandle);
  // The block loop reads whole chunks of blocks (RUN_CHUNK_BYTES), each one
  // ReadFile straight into its buffer.
  ByteSource src;
  if (!handle_source(in, src)) return fail(cl.in + ": cannot read it");
  WavReader reader;
  WavStatus ws = wav_open(reader, src);
  if (ws != WAV_OK) return fail(cl.in + ": " + wav_status_text(ws));
  BlockPlan plan;
  PlanStatus ps = make_block_plan(plan, reader.format.rate, reader.frames, cl.fps, reader.format.channels);
  if (ps != PLAN_OK) return fail(cl.in + ": " + plan_status_text(ps));

  HostScript& script = host_script;
  script.audio_rate = static_cast<int>(reader.format.rate);
  for (size_t i = 0; i < cl.filters.size(); ++i) {
    const FilterOptions& opts = cl.filters[i];
    auto obj = std::make_unique<FilterObject>();
    if (!create_filter_object(*obj, *dlls[i])) return fail(opts.path + ": cannot make a filter object (" + why_no_window() + ")");
    chain.objects.push_back(std::move(obj));
    chain.false_blocks.push_back(0);
    chain.ticks.push_back(0);
    chain.initialised.push_back(false);
    FilterObject& o = *chain.objects.back();
    // func_init is optional; one that answers FALSE refuses to run.
    if (!filter_init(o) && o.fp()->func_init) return fail(opts.path + ": func_init failed");
    chain.initialised.back() = true;
    filter_send_message(o, WM_FILTER_INIT, 0, 0);
    if (!opts.project_in.empty() && !load_project_file(o, opts.path, opts.project_in, error)) return fail(error);
    if (!apply_settings(o, opts, error)) return fail(error);
    warn_of_record_rate(o, opts, reader.format.rate);
    if (plugin_spoke()) return fail(plugin_message_line() + "; " + cl.out + " not written");
  }

  if (!guarded_alloc(chain.block, static_cast<size_t>(plan.max_block) * reader.format.channels * 2, "audio block"))
    return fail("out of memory for the audio block");
  OutputFile out;
  if (!begin_output(out, cl.out, error)) return fail(error);
  chain.timed = cl.timing;
  catch_interrupt();
  progress_start(chain.progress, plan.blocks, static_cast<double>(cl.fps.den) / cl.fps.num, cl.quiet);
  std::vector<int16_t> buffer;
  LARGE_INTEGER t0, t1;
  QueryPerformanceCounter(&t0);
  RunStatus rs = run_blocks(reader, handle_sink(out.handle), plan, BlockHandler{block_through_chain, &chain}, buffer);
  QueryPerformanceCounter(&t1);
  progress_end(chain.progress);
  if (plugin_spoke()) return fail(plugin_message_line() + "; " + cl.out + " not written");
  switch (rs) {
    case RUN_OK: break;
    case RUN_READ_FAILED: return fail(cl.in + ": read error");
    case RUN_WRITE_FAILED: return fail(cl.out + ": write error (disk full?)");
    case RUN_TOO_LONG: return fail(cl.out + ": " + wav_status_text(WAV_TOO_LONG));
    case RUN_STOPPED: return fail("interrupted; " + cl.out + " not written");
  }
  for (const auto& opts : cl.filters)
    if (!opts.project_out.empty()) {
      size_t i = &opts - cl.filters.data();
      if (!save_record(*chain.objects[i], opts, error)) return fail(error);
    }
  end_chain(chain);
  if (plugin_spoke()) return fail(plugin_message_line() + "; " + cl.out + " not written");
  in_closer.reset();  // --out may name the input itself: no open handle on it at the rename
  if (!commit_output(out, error)) return fail(error);
  if (!cl.quiet) {
    for (size_t i = 0; i < chain.false_blocks.size(); ++i)
      if (chain.false_blocks[i])
        print_err("plughost: note: %s answered FALSE for %d of %d blocks (passed on as it left them)\n",
                  cl.filters[i].path.c_str(), chain.false_blocks[i], plan.blocks);
    print_out("%s: %u frames of %d channels at %u Hz in %d blocks\n", cl.out.c_str(), reader.frames,
              reader.format.channels, reader.format.rate, plan.blocks);
  }
  if (cl.timing) print_timing(chain, cl, t1.QuadPart - t0.QuadPart);
  return 0;
}
