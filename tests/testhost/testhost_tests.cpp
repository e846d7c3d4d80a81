// The test host itself: it must hand plug-ins what the editor hands them,
// or every plug-in test above it proves nothing.
#include <gtest/gtest.h>

#include <string.h>

#include "filter_host.h"
#include "guarded_buffer.h"
#include "output_host.h"

namespace {

template <class T>
T* probe_var(const PluginDll& dll, const char* name) {
  return reinterpret_cast<T*>(GetProcAddress(dll.module, name));
}

// Shift-JIS captions and file names only come out right on code page 932.
TEST(Platform, AnsiCodePageIsJapanese) { EXPECT_EQ(GetACP(), 932u); }

// Test programs make their windows unmanaged (no window manager under
// Xvfb); the Win32 sizes a plug-in sets must come out as on Windows.
TEST(Platform, ClientAreaComesOutAsAsked) {
  HWND w = CreateWindowExA(0, "STATIC", "size", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 100, 100, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(w);
  RECT r = {0, 0, 640, 480};
  AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
  SetWindowPos(w, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
  RECT c;
  GetClientRect(w, &c);
  EXPECT_EQ(c.right, 640);
  EXPECT_EQ(c.bottom, 480);
  DestroyWindow(w);
}

TEST(PluginLoading, RefusesMissingFilesAndExports) {
  PluginDll dll;
  EXPECT_FALSE(load_plugin(dll, "/nonexistent/x.auf", "GetFilterTable"));
  EXPECT_EQ(dll.module, nullptr);
  EXPECT_FALSE(load_plugin(dll, PROBE_AUF, "GetOutputPluginTable"));
  EXPECT_EQ(dll.module, nullptr);
}

// "/unix" paths go to Wine's Z: drive only under Wine; on Windows such a
// path is already one from the current drive's root and must stay so.
TEST(PluginLoading, UnixPathsMapToZOnlyUnderWine) {
  const struct { const char* path; const char* wine; const char* windows; } cases[] = {
      {"/a/b.auf", "Z:\\a\\b.auf", "/a/b.auf"},
      {"/", "Z:\\", "/"},
      {"C:\\x.auf", "C:\\x.auf", "C:\\x.auf"},
      {"C:/x/y.auf", "C:/x/y.auf", "C:/x/y.auf"},
      {"rel/x.auf", "rel/x.auf", "rel/x.auf"},
      {"\\\\server\\share\\x.auf", "\\\\server\\share\\x.auf", "\\\\server\\share\\x.auf"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host_path_as(c.path, true), c.wine) << c.path;
    EXPECT_EQ(host_path_as(c.path, false), c.windows) << c.path;
    EXPECT_EQ(host_path(c.path), running_under_wine() ? c.wine : c.windows) << c.path;
  }
  // Under Wine the Unix root is there as Z:, which is how this test's own
  // probes (Unix paths) are found.
  if (running_under_wine()) {
    EXPECT_NE(GetFileAttributesA(host_path(PROBE_AUF).c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

class FilterHost : public ::testing::Test {
 protected:
  PluginDll dll;
  FilterObject obj;
  void SetUp() override {
    ASSERT_TRUE(load_plugin(dll, PROBE_AUF, "GetFilterTable"));
    ASSERT_TRUE(create_filter_object(obj, dll));
    ASSERT_TRUE(filter_init(obj));
    host_script = HostScript{};
  }
  void TearDown() override {
    filter_exit(obj);
    destroy_filter_object(obj);
    unload_plugin(dll);
  }
};

TEST_F(FilterHost, RecordIsFilledAsTheEditorFillsIt) {
  FILTER* fp = obj.fp();
  EXPECT_NE(static_cast<void*>(fp), dll.table);  // a record of its own, not the table
  ASSERT_EQ(obj.track.size(), 2u);
  EXPECT_EQ(fp->track, obj.track.data());
  EXPECT_EQ(fp->track[0], 5);
  EXPECT_EQ(fp->track[1], -3);
  EXPECT_EQ(fp->check[0], 1);
  EXPECT_EQ(fp->check[1], 0);  // a button reads 0
  EXPECT_EQ(fp->exfunc, &host_exfunc);
  EXPECT_EQ(fp->dll_hinst, dll.module);
  ASSERT_TRUE(IsWindow(fp->hwnd));
  EXPECT_EQ(GetWindow(fp->hwnd, GW_OWNER), obj.owner);
  EXPECT_TRUE(IsWindow(obj.owner));
  // Several objects from one table get records and windows of their own.
  FilterObject other;
  ASSERT_TRUE(create_filter_object(other, dll));
  EXPECT_NE(other.fp(), fp);
  EXPECT_NE(other.window, obj.window);
  EXPECT_EQ(other.owner, obj.owner);
  destroy_filter_object(other);
}

TEST_F(FilterHost, ProcGetsTheBlockOnAFourByteStackAndTheHostServices) {
  host_script.audio_rate = 48000;
  host_script.load_chosen = TRUE;
  host_script.load_name = "Z:\\fx\\chosen.dll";
  int16_t audio[6] = {1, -2, 3, -4, 5, 32767};
  ASSERT_TRUE(filter_proc_audio(obj, audio, 3, 2, 42));
  EXPECT_EQ(*probe_var<uint32_t>(dll, "probe_arg_misalign"), 4u);
  EXPECT_EQ(*probe_var<int>(dll, "probe_audio_n"), 3);
  EXPECT_EQ(*probe_var<int>(dll, "probe_audio_ch"), 2);
  EXPECT_EQ(*probe_var<int>(dll, "probe_frame"), 42);
  const int16_t want[6] = {-1, 2, -3, 4, -5, -32767};
  EXPECT_EQ(memcmp(audio, want, sizeof want), 0);
  EXPECT_EQ(*probe_var<int>(dll, "probe_file_info_ok"), 1);
  EXPECT_EQ(*probe_var<int>(dll, "probe_audio_rate"), 48000);
  EXPECT_EQ(host_script.last_editp, obj.editp);
  EXPECT_STREQ(probe_var<char>(dll, "probe_load_name"), "Z:\\fx\\chosen.dll");
  EXPECT_EQ(host_script.load_filter, std::string("VST (*.dll)\0*.dll", 17));  // up to the double zero
  EXPECT_FALSE(host_script.load_default_null);
  EXPECT_EQ(host_script.load_default, "Z:\\fx\\default.dll");

  // The block and the FILTER_PROC_INFO each end at a no-access page.
  EXPECT_EQ(probe_var<int>(dll, "probe_guarded")[0], 1);
  EXPECT_EQ(probe_var<int>(dll, "probe_guarded")[1], 1);

  host_script.load_chosen = FALSE;  // the user cancels
  ASSERT_TRUE(filter_proc_audio(obj, audio, 3, 2, 0));
  EXPECT_STREQ(probe_var<char>(dll, "probe_load_name"), "-");
  EXPECT_EQ(host_script.load_name_calls, 2);
}

// The host keeps the block buffer from call to call: every block, shorter
// or longer than the one before (past a page, too), ends at the guard page
// and comes back changed, and the samples before it are the block's own.
TEST_F(FilterHost, KeptBlockBufferFitsEveryBlockSizeInTurn) {
  const struct { int n, ch; } blocks[] = {{1470, 2}, {3, 2}, {1471, 2}, {1, 1}, {5000, 2}, {1470, 2}, {0, 2}};
  for (const auto& b : blocks) {
    SCOPED_TRACE(b.n);
    std::vector<int16_t> audio(static_cast<size_t>(b.n * b.ch) + 1);
    for (size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<int16_t>(i + 1);
    ASSERT_TRUE(filter_proc_audio(obj, audio.data(), b.n, b.ch, 0));
    EXPECT_EQ(*probe_var<int>(dll, "probe_audio_n"), b.n);
    EXPECT_EQ(probe_var<int>(dll, "probe_guarded")[0], 1);
    EXPECT_EQ(probe_var<int>(dll, "probe_guarded")[1], 1);
    for (int i = 0; i < b.n * b.ch; ++i) ASSERT_EQ(audio[i], -(i + 1)) << i;
    EXPECT_EQ(audio.back(), static_cast<int16_t>(audio.size()));  // past the block: untouched
  }
  // One reservation, grown once (to the 5000-frame block), kept since.
  EXPECT_GE(obj.audio_block.span, size_t{5000 * 2 * 2});
}

// One guarded buffer of the caller's handed down a chain of two objects, in
// place, refitted to each block: each object sees the block end at the
// guard page, and the second gets what the first left (negated twice: the
// input again).
TEST_F(FilterHost, OneGuardedBlockGoesDownAChainInPlace) {
  FilterObject second;
  ASSERT_TRUE(create_filter_object(second, dll));
  ASSERT_TRUE(filter_init(second));
  GuardedBuffer block;
  ASSERT_TRUE(guarded_alloc(block, 1470 * 2 * 2, "audio block"));
  for (int n : {1470, 3, 1471, 0}) {
    SCOPED_TRACE(n);
    size_t bytes = static_cast<size_t>(n) * 2 * 2;
    if (!guarded_refit(block, bytes)) {
      guarded_free(block);
      ASSERT_TRUE(guarded_alloc(block, bytes, "audio block"));
    }
    auto* s = reinterpret_cast<int16_t*>(block.data);
    for (int i = 0; i < n * 2; ++i) s[i] = static_cast<int16_t>(i + 1);
    ASSERT_TRUE(filter_proc_audio_in_place(obj, block, n, 2, 0));
    EXPECT_EQ(probe_var<int>(dll, "probe_guarded")[0], 1);
    if (n) {
      EXPECT_EQ(s[0], -1);
    }
    ASSERT_TRUE(filter_proc_audio_in_place(second, block, n, 2, 0));
    EXPECT_EQ(probe_var<int>(dll, "probe_guarded")[0], 1);
    for (int i = 0; i < n * 2; ++i) ASSERT_EQ(s[i], i + 1) << i;
  }
  guarded_free(block);
  filter_exit(second);
  destroy_filter_object(second);
}

TEST_F(FilterHost, ProjectSaveAndLoadRoundTrip) {
  ProjectBytes saved = filter_project_save(obj);
  ASSERT_TRUE(saved.ok);
  ASSERT_EQ(saved.data.size(), 16u);
  int values[4];
  memcpy(values, saved.data.data(), 16);
  EXPECT_EQ(values[3], 44);
  values[0] = 99;
  std::vector<uint8_t> changed(16);
  memcpy(changed.data(), values, 16);
  EXPECT_TRUE(filter_project_load(obj, changed));
  EXPECT_EQ(filter_project_save(obj).data, changed);
  EXPECT_FALSE(filter_project_load(obj, std::vector<uint8_t>(3)));
  // Both project data buffers end at a no-access page.
  EXPECT_EQ(probe_var<int>(dll, "probe_guarded")[2], 1);
  EXPECT_EQ(probe_var<int>(dll, "probe_guarded")[3], 1);
}

// The editor keeps ex_data with the project; when it writes it back
// against func_project_load is the test's choice.
TEST_F(FilterHost, ExDataIsKeptWithTheProjectAndWrittenBackInTheChosenOrder) {
  int* ex = probe_var<int>(dll, "probe_ex_data");
  int* seen = probe_var<int>(dll, "probe_ex_at_load");
  ex[0] = 10;
  ex[1] = 20;
  HostProject kept = host_project_save(obj);
  EXPECT_EQ(kept.project.data.size(), 16u);
  const int want[2] = {10, 20};
  ASSERT_EQ(kept.ex_data.size(), sizeof want);
  EXPECT_EQ(memcmp(kept.ex_data.data(), want, sizeof want), 0);
  const struct { ExDataOrder order; int seen_at_load; } orders[] = {{ExDataOrder::before_load, 10},
                                                                  {ExDataOrder::after_load, 99}};
  for (const auto& o : orders) {
    ex[0] = 99;  // changed since the save
    ex[1] = 98;
    EXPECT_TRUE(host_project_load(obj, kept, o.order));
    EXPECT_EQ(*seen, o.seen_at_load);
    EXPECT_EQ(ex[0], 10);
    EXPECT_EQ(ex[1], 20);
  }
}

TEST(FilterRecords, NoExDataWithoutTheFlag) {
  PluginDll dll;
  FilterObject obj;
  ASSERT_TRUE(load_plugin(dll, PROBE_MODAL, "GetFilterTable"));
  ASSERT_TRUE(create_filter_object(obj, dll));
  HostProject kept = host_project_save(obj);
  EXPECT_TRUE(kept.project.ok);
  EXPECT_TRUE(kept.ex_data.empty());
  EXPECT_TRUE(host_project_load(obj, kept, ExDataOrder::before_load));
  destroy_filter_object(obj);
  unload_plugin(dll);
}

TEST_F(FilterHost, ShutdownSendsFilterExitBeforeFuncExit) {
  char* log = probe_var<char>(dll, "probe_log");
  log[0] = 0;
  EXPECT_TRUE(filter_shutdown(obj));
  EXPECT_STREQ(log, "XE");
}

std::vector<uint8_t> frame_bytes(int w, int h, uint8_t fill) {
  return std::vector<uint8_t>(static_cast<size_t>(host_frame_stride(w)) * h, fill);
}

TEST(OutputHost, JobRunsFramesProgressAbortAndPreview) {
  PluginDll dll;
  ASSERT_TRUE(load_plugin(dll, PROBE_AUO, "GetOutputPluginTable"));
  EXPECT_STREQ(output_table(dll)->name, "probe output");

  OutputJob job;
  job.w = 5;  // 15 bytes a row, padded to 16
  job.h = 2;
  job.n = 4;
  job.savefile = "/tmp/out.png";
  for (int i = 0; i < 4; ++i) job.frames.push_back(frame_bytes(5, 2, static_cast<uint8_t>(i + 1)));
  ASSERT_TRUE(run_output_job(dll, job));
  EXPECT_EQ(job.frames_asked, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(job.progress, (std::vector<std::pair<int, int>>{{0, 4}, {1, 4}, {2, 4}, {3, 4}}));
  EXPECT_EQ(job.preview_calls, 4);

  struct Probe { int value; uint32_t sums[8]; int done; int shown; };
  std::vector<uint8_t> cfg = output_config_get(dll);
  ASSERT_EQ(cfg.size(), sizeof(Probe));
  Probe p;
  memcpy(&p, cfg.data(), sizeof p);
  EXPECT_EQ(p.done, 4);
  EXPECT_EQ(p.sums[2], 3u * 32);

  OutputJob stopped = job;  // the recorded lists start empty again
  stopped.abort_at = 2;  // the user stops after two frames
  ASSERT_TRUE(run_output_job(dll, stopped));
  EXPECT_EQ(stopped.frames_asked, (std::vector<int>{0, 1}));
  EXPECT_EQ(stopped.abort_calls, 3);

  p.value = 1234;
  memcpy(cfg.data(), &p, sizeof p);
  EXPECT_EQ(output_config_set(dll, cfg), static_cast<int>(sizeof p));
  EXPECT_EQ(output_config_set(dll, std::vector<uint8_t>(3)), 0);
  EXPECT_TRUE(output_config(dll, GetDesktopWindow()));
  memcpy(&p, output_config_get(dll).data(), sizeof p);
  EXPECT_EQ(p.value, 1234);
  EXPECT_EQ(p.shown, 1);
  // OUTPUT_INFO, file name, frame and both settings buffers end at a
  // no-access page.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(probe_var<int>(dll, "probe_guarded")[i], 1) << i;
  unload_plugin(dll);
}

using Calls = std::vector<HostCall>;
using K = HostCallKind;

// The probe's frame loop with every callback on: frame 1 is missing and the
// user stops at the fourth abort question.
TEST(OutputHost, LogHoldsEveryCallbackInOrderWithItsArgumentsAndAnswer) {
  PluginDll dll;
  ASSERT_TRUE(load_plugin(dll, PROBE_AUO, "GetOutputPluginTable"));
  *probe_var<int>(dll, "probe_every_callback") = 1;
  OutputJob job;
  job.w = 3, job.h = 2, job.n = 5;
  job.savefile = "/tmp/out.png";
  job.frames = {frame_bytes(3, 2, 1), {}, frame_bytes(3, 2, 3), frame_bytes(3, 2, 4), frame_bytes(3, 2, 5)};
  job.abort_at = 3;
  ASSERT_TRUE(run_output_job(dll, job));
  const int yuy2 = 0x32595559;
  Calls want;
  for (int i = 0; i < 3; ++i) {
    int shown = i != 1;
    want.insert(want.end(), {{K::is_abort, 0, 0, FALSE},
                             {K::rest_time_disp, i, 5, TRUE},
                             {K::get_video, i, 0, shown},
                             {K::get_flag, i, 0, 0},
                             {K::get_video_ex, i, yuy2, shown},
                             {K::get_audio, i * 1470, 1470, 0},
                             {K::update_preview, 0, 0, TRUE}});
  }
  want.push_back({K::is_abort, 0, 0, TRUE});
  EXPECT_EQ(job.calls, want);
  EXPECT_EQ(*probe_var<int>(dll, "probe_audio_read"), 0);  // no audio: none read
  // The lists of their own say the same.
  EXPECT_EQ(job.abort_calls, 4);
  EXPECT_EQ(job.progress, (std::vector<std::pair<int, int>>{{0, 5}, {1, 5}, {2, 5}}));
  EXPECT_EQ(job.frames_asked, (std::vector<int>{0, 0, 1, 1, 2, 2}));
  EXPECT_EQ(job.preview_calls, 3);

  // A record run again logs that run alone, and abort_at counts its calls.
  ASSERT_TRUE(run_output_job(dll, job));
  EXPECT_EQ(job.calls, want);
  EXPECT_EQ(job.abort_calls, 4);
  *probe_var<int>(dll, "probe_every_callback") = 0;
  unload_plugin(dll);
}

// A job answered live: frames made when asked (24-bit only; the YUY2 ask
// gets null), progress seen as it comes, and the user's stop read at the
// abort question after the third frame. Nothing is scripted up front.
TEST(OutputHost, LiveJobTakesFramesProgressAndAbortFromCallbacksWhileItRuns) {
  PluginDll dll;
  ASSERT_TRUE(load_plugin(dll, PROBE_AUO, "GetOutputPluginTable"));
  *probe_var<int>(dll, "probe_every_callback") = 1;
  OutputJob job;
  job.w = 3, job.h = 2, job.n = 6;
  job.savefile = "/tmp/out.png";
  std::vector<std::pair<int, DWORD>> made;
  std::vector<std::pair<int, int>> seen;
  int aborts_asked = 0;
  bool stop = false;
  job.frame_source = [&](int i, DWORD format, std::vector<uint8_t>& out) {
    made.push_back({i, format});
    if (format != 0) return false;
    out = frame_bytes(3, 2, static_cast<uint8_t>(10 * (i + 1)));
    return true;
  };
  job.on_progress = [&](int now, int total) {
    seen.push_back({now, total});
    if (now == 2) stop = true;  // the user presses Ctrl+C while frame 2 goes
  };
  job.abort_now = [&] {
    ++aborts_asked;
    return stop;
  };
  ASSERT_TRUE(run_output_job(dll, job));
  const int yuy2 = 0x32595559;
  EXPECT_EQ(made, (std::vector<std::pair<int, DWORD>>{{0, 0}, {0, yuy2}, {1, 0}, {1, yuy2}, {2, 0}, {2, yuy2}}));
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 6}, {1, 6}, {2, 6}}));
  EXPECT_EQ(aborts_asked, 4);
  Calls want;
  for (int i = 0; i < 3; ++i)
    want.insert(want.end(), {{K::is_abort, 0, 0, FALSE},
                             {K::rest_time_disp, i, 6, TRUE},
                             {K::get_video, i, 0, TRUE},
                             {K::get_flag, i, 0, 0},
                             {K::get_video_ex, i, yuy2, FALSE},
                             {K::get_audio, i * 1470, 1470, 0},
                             {K::update_preview, 0, 0, TRUE}});
  want.push_back({K::is_abort, 0, 0, TRUE});
  EXPECT_EQ(job.calls, want);
  struct Probe { int value; uint32_t sums[8]; int done; int shown; };
  Probe p;
  memcpy(&p, output_config_get(dll).data(), sizeof p);
  EXPECT_EQ(p.done, 3);
  EXPECT_EQ(p.sums[1], 20u * 24);  // frame 1: 2 rows of 12 bytes, each 20
  EXPECT_EQ(probe_var<int>(dll, "probe_guarded")[2], 1);  // a live frame ends at its guard page too
  *probe_var<int>(dll, "probe_every_callback") = 0;
  unload_plugin(dll);
}

TEST(OutputHost, LoggedCallsReadAsTheirCallbacks) {
  struct Case { HostCall call; const char* text; } cases[] = {
      {{K::is_abort, 0, 0, TRUE}, "is_abort() -> 1"},
      {{K::rest_time_disp, 2, 9, TRUE}, "rest_time_disp(2, 9) -> 1"},
      {{K::get_video, 7, 0, 0}, "get_video(7) -> 0"},
      {{K::get_video_ex, 7, 3, 1}, "get_video_ex(7, 3) -> 1"},
      {{K::get_audio, 0, 1470, 0}, "get_audio(0, 1470) -> 0"},
      {{K::get_flag, -1, 0, 0}, "get_flag(-1) -> 0"},
      {{K::update_preview, 0, 0, TRUE}, "update_preview() -> 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(host_call_text(c.call), c.text);
  HostCall a = {K::get_video, 1, 0, 1};
  for (HostCall b : {HostCall{K::get_video_ex, 1, 0, 1}, HostCall{K::get_video, 2, 0, 1},
                     HostCall{K::get_video, 1, 5, 1}, HostCall{K::get_video, 1, 0, 0}})
    EXPECT_NE(a, b) << b;
  EXPECT_EQ(a, (HostCall{K::get_video, 1, 0, 1}));
}

}  // namespace
