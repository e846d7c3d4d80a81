// The strict host rejects what the editor would not forgive: each probe
// built wrong on purpose runs in a child process (a death test) and must
// end it with the host's fatal exit code and a message naming the callback
// and the fault; the well-built probe runs clean through the same steps.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "filter_host.h"
#include "guarded_buffer.h"
#include "host_failure.h"
#include "output_host.h"

namespace {

using ::testing::ExitedWithCode;

// Exit codes of the steps themselves, told apart from the host's 3.
constexpr int ran_clean = 0, could_not_load = 7;

// One object of the filter at path: init, a 3-frame stereo block, an update.
void run_filter(const char* path) {
  PluginDll dll;
  FilterObject obj;
  if (!load_plugin(dll, path, "GetFilterTable") || !create_filter_object(obj, dll)) exit(could_not_load);
  filter_init(obj);
  int16_t audio[6] = {1, 2, 3, 4, 5, 6};
  filter_proc_audio(obj, audio, 3, 2, 0);
  filter_update(obj, FILTER_UPDATE_STATUS_ALL);
  exit(ran_clean);
}

// The host keeps its block buffer from call to call: a 3-frame block after
// an 8-frame one must still end at the guard page.
void run_filter_shorter_after_longer(const char* path) {
  PluginDll dll;
  FilterObject obj;
  if (!load_plugin(dll, path, "GetFilterTable") || !create_filter_object(obj, dll)) exit(could_not_load);
  filter_init(obj);
  int16_t audio[16] = {};
  filter_proc_audio(obj, audio, 8, 2, 0);
  filter_proc_audio(obj, audio, 3, 2, 1);
  exit(ran_clean);
}

// A job of two 4 x 2 frames, their pixels not yet given.
OutputJob two_small_frames() {
  OutputJob job;
  job.w = 4;
  job.h = 2;
  job.n = 2;
  job.savefile = "/tmp/probe.out";
  return job;
}

void run_output(const char* path) {
  PluginDll dll;
  if (!load_plugin(dll, path, "GetOutputPluginTable")) exit(could_not_load);
  OutputJob job = two_small_frames();
  job.frames.assign(2, std::vector<uint8_t>(static_cast<size_t>(host_frame_stride(4)) * 2, 9));
  run_output_job(dll, job);
  exit(ran_clean);
}

// The same job with its frames made live, as plughost runs one.
void run_output_live(const char* path) {
  PluginDll dll;
  if (!load_plugin(dll, path, "GetOutputPluginTable")) exit(could_not_load);
  OutputJob job = two_small_frames();
  job.frame_source = [](int, DWORD, std::vector<uint8_t>& out) {
    out.assign(static_cast<size_t>(host_frame_stride(4)) * 2, 9);
    return true;
  };
  run_output_job(dll, job);
  exit(ran_clean);
}

// The same on a buffer of the caller's, handed over in place.
void run_filter_in_place_shorter_after_longer(const char* path) {
  PluginDll dll;
  FilterObject obj;
  if (!load_plugin(dll, path, "GetFilterTable") || !create_filter_object(obj, dll)) exit(could_not_load);
  filter_init(obj);
  GuardedBuffer block;
  if (!guarded_alloc(block, 8 * 2 * 2, "audio block")) exit(could_not_load);
  filter_proc_audio_in_place(obj, block, 8, 2, 0);
  guarded_refit(block, 3 * 2 * 2);
  filter_proc_audio_in_place(obj, block, 3, 2, 1);
  exit(ran_clean);
}

struct Probe {
  const char* name;
  void (*run)(const char*);
  const char* path;
  int exit_code;
  const char* message;  // GoogleTest's simple regular expression on Windows
};

const Probe probes[] = {
    {"well built filter", run_filter, PROBE_AUF, ran_clean, ""},
    {"well built output", run_output, PROBE_AUO, ran_clean, ""},
    {"callee pops", run_filter, PROBE_CALLEE_POPS, host_fatal_exit_code,
     "FATAL: func_proc: stack pointer came back \\+8 bytes off"},
    {"clobbered ebx", run_filter, PROBE_CLOBBERS, host_fatal_exit_code,
     "FATAL: func_proc: ebx not preserved \\S+ before the call, 0x0badb0b5 after"},
    {"write past the block", run_filter, PROBE_OVERRUN, host_fatal_exit_code,
     "FATAL: func_proc: access violation, write to \\S+ by code at \\S+: 0 bytes past the end of the audio "
     "block \\S12 bytes\\S"},
    {"write past a shorter block after a longer one", run_filter_shorter_after_longer, PROBE_OVERRUN,
     host_fatal_exit_code,
     "FATAL: func_proc: access violation, write to \\S+ by code at \\S+: 0 bytes past the end of the audio "
     "block \\S12 bytes\\S"},
    {"write past a shorter block in place", run_filter_in_place_shorter_after_longer, PROBE_OVERRUN,
     host_fatal_exit_code,
     "FATAL: func_proc: access violation, write to \\S+ by code at \\S+: 0 bytes past the end of the audio "
     "block \\S12 bytes\\S"},
    {"well built filter in place", run_filter_in_place_shorter_after_longer, PROBE_AUF, ran_clean, ""},
    {"stale frame", run_output, PROBE_STALE_FRAME, host_fatal_exit_code,
     "FATAL: func_output: access violation, read of \\S+ by code at \\S+: the frame the host handed out "
     "earlier is no longer valid"},
    {"stale live frame", run_output_live, PROBE_STALE_FRAME, host_fatal_exit_code,
     "FATAL: func_output: access violation, read of \\S+ by code at \\S+: the frame the host handed out "
     "earlier is no longer valid"},
    {"well built output, live frames", run_output_live, PROBE_AUO, ran_clean, ""},
};

TEST(StrictHost, EveryProbeBuiltWrongIsRejectedAndTheWellBuiltPass) {
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.name);
    EXPECT_EXIT(p.run(p.path), ExitedWithCode(p.exit_code), p.message);
  }
}

// The rest of what a callee must keep, one callback of the same probe each.
TEST(StrictHost, EveryKeptRegisterAndControlWordIsChecked) {
  const struct {
    void (*step)(FilterObject&);
    const char* message;
  } cases[] = {
      {[](FilterObject& o) { filter_update(o, FILTER_UPDATE_STATUS_ALL); }, "FATAL: func_update: ebp not preserved"},
      {[](FilterObject& o) { filter_exit(o); }, "FATAL: func_exit: returned with the direction flag set"},
      {[](FilterObject& o) { filter_project_save(o); },
       "FATAL: func_project_save: MXCSR control bits changed \\S0x1f80 before the call, 0x9f80 after"},
      {[](FilterObject& o) { filter_project_load(o, {1}); },
       "FATAL: func_project_load: x87 control word changed \\S0x037f before the call, 0x007f after"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto run = [&] {
      PluginDll dll;
      FilterObject obj;
      if (!load_plugin(dll, PROBE_CLOBBERS, "GetFilterTable") || !create_filter_object(obj, dll)) exit(could_not_load);
      c.step(obj);
      exit(ran_clean);
    };
    EXPECT_EXIT(run(), ExitedWithCode(host_fatal_exit_code), c.message);
  }
}

// A caller's block buffer that does not hold exactly the block would put
// the guard somewhere else: the run ends before the plug-in is called.
TEST(StrictHost, InPlaceBlockOfAnotherSizeEndsTheRun) {
  auto run = [] {
    PluginDll dll;
    FilterObject obj;
    GuardedBuffer block;
    if (!load_plugin(dll, PROBE_AUF, "GetFilterTable") || !create_filter_object(obj, dll) ||
        !guarded_alloc(block, 16, "audio block"))
      exit(could_not_load);
    filter_proc_audio_in_place(obj, block, 3, 2, 0);
    exit(ran_clean);
  };
  EXPECT_EXIT(run(), ExitedWithCode(host_fatal_exit_code),
              "FATAL: filter_proc_audio_in_place: the block buffer does not hold exactly this block");
}

// A live frame source giving a frame of the wrong size is the caller's
// fault: the run ends naming it, before the plug-in sees the bytes.
TEST(StrictHost, LiveFrameOfTheWrongSizeEndsTheRun) {
  auto run = [] {
    PluginDll dll;
    if (!load_plugin(dll, PROBE_AUO, "GetOutputPluginTable")) exit(could_not_load);
    OutputJob job;
    job.w = 4, job.h = 2, job.n = 2;
    job.savefile = "/tmp/probe.out";
    job.frame_source = [](int, DWORD, std::vector<uint8_t>& out) {
      out.assign(5, 0);
      return true;
    };
    run_output_job(dll, job);
    exit(ran_clean);
  };
  EXPECT_EXIT(run(), ExitedWithCode(host_fatal_exit_code), "FATAL: frame_source: gave 5 bytes for frame 0, a frame is 24");
}

// A fault of the test's own code, with no plug-in call running, must end
// the run with a report too: Wine's debugger would stall it instead.
TEST(StrictHost, FaultOutsideAPluginCallEndsTheRunLoudly) {
  static volatile uintptr_t nowhere = 0x10;
  auto fault = [] { *reinterpret_cast<volatile int*>(nowhere) = 1; };
  EXPECT_EXIT(fault(), ExitedWithCode(host_fatal_exit_code),
              "FATAL: unhandled: no plug-in call: access violation, write to 00000010");
}

TEST(GuardedBuffer, EndsAtTheGuardAndReportsWhatWasHit) {
  for (size_t size : {size_t{0}, size_t{5}, size_t{4096}, size_t{4097}}) {
    GuardedBuffer b;
    ASSERT_TRUE(guarded_alloc(b, size, "test buffer"));
    EXPECT_EQ((reinterpret_cast<uintptr_t>(b.data) + size) % 4096, 0u) << size;
    memset(b.data, 0xAB, size);  // the whole buffer is usable
    GuardedBuffer found;
    EXPECT_TRUE(guarded_find(b.data + size, found));
    EXPECT_EQ(found.data, b.data);
    guarded_free(b);
  }
  GuardedBuffer b;
  ASSERT_TRUE(guarded_alloc(b, 5, "test buffer"));
  EXPECT_EXIT((void)*static_cast<volatile uint8_t*>(b.data + 5), ExitedWithCode(host_fatal_exit_code),
              "read of \\S+ by code at \\S+: 0 bytes past the end of the test buffer \\S5 bytes\\S");
  guarded_poison(b);
  EXPECT_EXIT((void)*static_cast<volatile uint8_t*>(b.data), ExitedWithCode(host_fatal_exit_code),
              "the test buffer the host handed out earlier is no longer valid");
  guarded_unpoison(b);
  b.data[0] = 1;
  guarded_free(b);
}

}  // namespace
