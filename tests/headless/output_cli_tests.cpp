// plughost output and config under Wine: the frame log plug-in writes what
// it was handed (job line, a sum per frame), compared with frames made here
// from the same pictures; the probe output plug-in's settings dialog call;
// a filter's window closed by the test as a user would; and bad inputs.
#include <stdio.h>
#include <string.h>

#include <utility>

#include "cli_expect.h"
#include "host_frames.h"
#include "cli_pictures.h"
#include "image_file.h"
#include "../../sdk/host_filter.h"
#include "plugin_dll.h"

namespace {

std::vector<uint8_t> config_record(int32_t value) {
  const uint32_t magic = 0x474F4C46;
  std::vector<uint8_t> r(8);
  memcpy(r.data(), &magic, 4);
  memcpy(r.data() + 4, &value, 4);
  return r;
}

class Output : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override { dir = scratch(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
};

TEST_F(Output, TestPatternFramesReachThePlugInWithRateAndSettings) {
  std::string log = dir + "/job.txt", rec = dir + "/flog.rec";
  ASSERT_TRUE(write_bytes(rec, config_record(-42)));
  PlughostRun r = run_plughost({"output", "--plugin", FRAME_LOG_AUO, "--save", log, "--test-pattern", "3x10x6",
                                "--fps", "30000/1001", "--config", rec});
  ASSERT_EQ(r.code, 0u) << r.err;
  std::string want = "job 10 6 3 30000 1001 -42\n";
  for (int i = 0; i < 3; ++i) {
    std::vector<uint8_t> f;
    test_pattern_frame(i, 3, 10, 6, f);
    want += "frame " + std::to_string(i) + " " + std::to_string(frame_sum(f)) + "\n";
  }
  EXPECT_EQ(text_of(log), want);
}

TEST_F(Output, FolderFramesInNameOrder) {
  std::string frames = dir + "/frames";
  CreateDirectoryA(host_path(frames).c_str(), nullptr);
  Image a = picture(5, 3, 3), b = picture(5, 3, 11);
  write_png(frames + "/f002.png", b);
  write_png(frames + "/f001.png", a);
  write_bytes(frames + "/notes.txt", {'x'});  // not an image: ignored
  std::string log = dir + "/job.txt";
  PlughostRun r = run_plughost({"output", "--plugin", FRAME_LOG_AUO, "--save", log, "--frames", frames, "--quiet"});
  ASSERT_EQ(r.code, 0u) << r.err;
  std::vector<uint8_t> fa, fb;
  host_frame_from_image(a, fa);
  host_frame_from_image(b, fb);
  EXPECT_EQ(text_of(log), "job 5 3 2 30 1 7\nframe 0 " + std::to_string(frame_sum(fa)) + "\nframe 1 " +
                             std::to_string(frame_sum(fb)) + "\n");
}

TEST_F(Output, EachBadInputGetsOneLine) {
  std::string frames = dir + "/frames", mixed = dir + "/mixed", broken = dir + "/broken", empty = dir + "/empty";
  for (const std::string& d : {frames, mixed, broken, empty}) CreateDirectoryA(host_path(d).c_str(), nullptr);
  write_png(mixed + "/a.png", picture(4, 4, 1));
  write_png(mixed + "/b.png", picture(4, 5, 1));
  write_png(broken + "/a.png", picture(4, 4, 1));
  write_bytes(broken + "/b.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
  std::string rec3 = dir + "/rec3", wrong = dir + "/wrong";
  write_bytes(rec3, {1, 2, 3});
  std::vector<uint8_t> w = config_record(1);
  w[0] ^= 0xFF;
  write_bytes(wrong, w);
  std::string log = dir + "/job.txt";
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--plugin", PROBE_AUF, "--save", log, "--test-pattern", "2"}, "a filter plug-in, not an output plug-in"},
      {{"--plugin", dir + "/x.auo", "--save", log, "--test-pattern", "2"}, "x.auo: no such file"},
      {{"--plugin", FRAME_LOG_AUO, "--save", log, "--frames", dir + "/nope"}, "nope: no such folder"},
      {{"--plugin", FRAME_LOG_AUO, "--save", log, "--frames", empty}, "no image files in it"},
      {{"--plugin", FRAME_LOG_AUO, "--save", log, "--frames", broken}, "b.png: not an image it can decode"},
      {{"--plugin", FRAME_LOG_AUO, "--save", log, "--frames", mixed}, "b.png: 4x5, but the first frame is 4x4"},
      {{"--plugin", FRAME_LOG_AUO, "--save", log, "--test-pattern", "2", "--config", rec3}, "3 bytes, but"},
      {{"--plugin", FRAME_LOG_AUO, "--save", log, "--test-pattern", "2", "--config", wrong}, "refused this settings record"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.says);
    std::vector<std::string> args = {"output"};
    args.insert(args.end(), k.args.begin(), k.args.end());
    expect_refusal(run_plughost(args), 1, k.says, {log});
  }
  // A frame whose header reads but whose pixels do not is found only once the job
  // runs: the job is aborted there, with the frames before it handed over.
  std::string late = dir + "/late";
  CreateDirectoryA(host_path(late).c_str(), nullptr);
  write_png(late + "/a.png", picture(4, 4, 1));
  std::vector<uint8_t> png;
  ASSERT_TRUE(image_encode_png(picture(4, 4, 2), png));
  ASSERT_EQ(memcmp(&png[37], "IDAT", 4), 0);
  png[41] = png[42] = 0xFF;  // the pixel data's zlib header broken, the chunks whole
  write_bytes(late + "/b.png", png);
  PlughostRun r = run_plughost({"output", "--plugin", FRAME_LOG_AUO, "--save", log, "--frames", late});
  EXPECT_EQ(r.code, 1u);
  EXPECT_NE(r.err.find("b.png: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the job was aborted"), std::string::npos) << r.err;
  EXPECT_NE(text_of(log).find("frame 0 "), std::string::npos) << text_of(log);
}

// The plug-in's TRUE is not taken as success unless a file came of it: a
// save folder that does not exist is refused before the job, and a job
// that wrote nothing in the save folder ends with a warning and exit 4.
TEST_F(Output, NothingWrittenIsNotSuccess) {
  expect_refusal(run_plughost({"output", "--plugin", FRAME_LOG_AUO, "--save", dir + "/none/job.txt", "--test-pattern",
                               "2"}),
                 1, "the folder " + dir + "/none does not exist", {dir + "/none/job.txt"});
  // stillwick skips every frame of a file name past 799 bytes, and every
  // frame whose left half (the picture, when the right half is opacity) is
  // no pixel wide, and still answers TRUE.
  std::string alpha = dir + "/alpha.rec";
  std::vector<uint8_t> rec(260, 0);
  memcpy(rec.data(), "_%05d", 5);
  rec[256] = 1;
  ASSERT_TRUE(write_bytes(alpha, rec));
  struct Case {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      {"a file name of 800 bytes", {"--save", dir + "/" + std::string(796, 'n') + ".png", "--test-pattern", "2x8x8"}},
      {"a 1-pixel opacity frame", {"--save", dir + "/one.png", "--test-pattern", "2x1x1", "--config", alpha}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<std::string> args = {"output", "--plugin", STILLWICK_AUO};
    args.insert(args.end(), k.args.begin(), k.args.end());
    PlughostRun r = run_plughost(args);
    EXPECT_EQ(r.code, 4u) << r.err;
    EXPECT_EQ(r.err, "plughost: warning: " + std::string(STILLWICK_AUO) + " answered success but wrote no file in " +
                         dir + "\r\n");
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  // The same plug-in writing its frames is a success.
  PlughostRun r = run_plughost({"output", "--plugin", STILLWICK_AUO, "--save", dir + "/clip.png", "--test-pattern",
                                "2x8x8"});
  EXPECT_EQ(r.code, 0u) << r.err;
  EXPECT_TRUE(exists(dir + "/clip_00001.png"));
}

// A plug-in that reads a frame after its next call into the host faults on
// the stale buffer: exit 3, naming the callback.
TEST_F(Output, StaleFrameReadEndsTheJobWithExit3) {
  PlughostRun r = run_plughost({"output", "--plugin", PROBE_STALE_FRAME_AUO, "--save", dir + "/x.png", "--test-pattern",
                                "3x8x8"});
  EXPECT_EQ(r.code, 3u) << r.err;
  EXPECT_NE(r.err.find("func_output"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("frame"), std::string::npos) << r.err;
}

TEST_F(Output, ConfigSavesTheOutputPlugInsRecordAfterItsDialog) {
  std::string rec = dir + "/probe.rec";
  PlughostRun r = run_plughost({"config", "--plugin", PROBE_AUO, "--out", rec});
  ASSERT_EQ(r.code, 0u) << r.err;
  std::vector<uint8_t> b;
  ASSERT_TRUE(read_bytes(rec, b));
  ASSERT_EQ(b.size(), 44u);
  int32_t value, shown;
  memcpy(&value, b.data(), 4);
  memcpy(&shown, b.data() + 40, 4);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(shown, 1);  // func_config got a window and the DLL's instance
  expect_refusal(run_plughost({"config", "--plugin", FRAME_LOG_AUO, "--out", rec + "2"}), 1, "has no settings dialog",
                 {rec + "2"});
  expect_refusal(run_plughost({"config", "--filter", CROSSMERE_AUF, "--out", rec + "3"}), 1, "keeps no project record",
                 {rec + "3"});
  expect_refusal(run_plughost({"config", "--plugin", dir + "/none.auo", "--out", rec + "4"}), 1, "none.auo: no such file",
                 {rec + "4"});
  expect_refusal(run_plughost({"config", "--filter", PROBE_AUO, "--out", rec + "5"}), 1,
                 "an output plug-in, not an audio filter", {rec + "5"});
  expect_refusal(run_plughost({"config", "--plugin", PROBE_AUO, "--out", dir + "/no/dir/r"}), 1, "cannot write there",
                 {dir + "/no/dir/r"});
}


// The real output plug-in's modal settings dialog, driven as a user would:
// the right-half box ticked, the text changed, OK; the record holds both.
TEST_F(Output, ConfigDrivesStillwicksDialogAndSavesItsRecord) {
  std::string rec = dir + "/stillwick.rec";
  bool pressed = false;
  PlughostRun r = run_plughost({"config", "--plugin", STILLWICK_AUO, "--out", rec}, [&](const PROCESS_INFORMATION& pi) {
    for (int i = 0; i < 200 && !pressed; ++i, Sleep(50)) {
      HWND dlg = window_of(pi, "#32770");
      if (!dlg) continue;
      SendDlgItemMessageA(dlg, 101, BM_SETCHECK, BST_CHECKED, 0);  // right half as opacity
      SetDlgItemTextA(dlg, 100, "_%03d");
      PostMessageA(dlg, WM_COMMAND, IDOK, 0);
      pressed = true;
    }
  });
  EXPECT_TRUE(pressed);
  ASSERT_EQ(r.code, 0u) << r.err;
  std::vector<uint8_t> b;
  ASSERT_TRUE(read_bytes(rec, b));
  ASSERT_EQ(b.size(), 260u);
  EXPECT_STREQ(reinterpret_cast<const char*>(b.data()), "_%03d");
  int32_t alpha;
  memcpy(&alpha, b.data() + 256, 4);
  EXPECT_EQ(alpha, 1);
}

// The filter's window as the editor draws it (a scroll bar per track, a
// check box or push button per check), driven from outside as a user
// would: track 0 one step right, check 0 off, then closed. The record is
// saved and the values are printed as audio options.
TEST_F(Output, ConfigShowsTheFilterWindowAndSavesOnClose) {
  std::string rec = dir + "/filter.rec";
  bool closed = false, had_button = false;
  PlughostRun r = run_plughost({"config", "--filter", PROBE_AUF, "--out", rec}, [&](const PROCESS_INFORMATION& pi) {
    for (int i = 0; i < 200 && !closed; ++i, Sleep(50)) {
      HWND w = window_of(pi, "TestHostFilter");
      if (!w) continue;
      HWND bar = GetDlgItem(w, 14000), box = GetDlgItem(w, 13000);
      had_button = GetDlgItem(w, MID_FILTER_BUTTON + 1) != nullptr && GetDlgItem(w, 13001) == nullptr;
      SendMessageA(w, WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), reinterpret_cast<LPARAM>(bar));
      SendMessageA(box, BM_SETCHECK, BST_UNCHECKED, 0);
      SendMessageA(w, WM_COMMAND, MAKEWPARAM(13000, BN_CLICKED), reinterpret_cast<LPARAM>(box));
      PostMessageA(w, WM_CLOSE, 0, 0);
      closed = true;
    }
  });
  EXPECT_TRUE(closed);
  EXPECT_TRUE(had_button);
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_NE(r.out.find("settings: --track 0=6 --track 1=-3 --check 0=0"), std::string::npos) << r.out;
  std::vector<uint8_t> b;
  ASSERT_TRUE(read_bytes(rec, b));
  const int32_t defaults[4] = {11, 22, 33, 44};
  ASSERT_EQ(b.size(), 16u);
  EXPECT_EQ(memcmp(b.data(), defaults, 16), 0);
}

// A window owned by owner, holding a child: the helper's window that
// carries a 64-bit effect's editor over tonebarrow's editor window.
BOOL CALLBACK take_owned_holder(HWND w, LPARAM l) {
  auto* found = reinterpret_cast<std::pair<HWND, HWND>*>(l);
  if (GetWindow(w, GW_OWNER) != found->first || !GetWindow(w, GW_CHILD)) return TRUE;
  found->second = w;
  return FALSE;
}

// tonebarrow's window driven as a user would: button 1 and the real file
// dialog choose the 64-bit GainPan, which tonebarrow runs in its helper;
// button 2 shows its editor, in the helper's window kept over tonebarrow's
// editor window; then both windows are closed and the record names it.
TEST_F(Output, ConfigChoosesA64BitEffectAndShowsItsEditorFromTheHelper) {
  std::string rec = dir + "/tonebarrow.rec", path = host_path(EXAMPLE_EFFECT64_DLL);
  int stage = 0;
  DWORD editor_child_pid = 0, plughost_pid = 0;
  PlughostRun r = run_plughost({"config", "--filter", TONEBARROW_AUF, "--out", rec}, [&](const PROCESS_INFORMATION& pi) {
    plughost_pid = pi.dwProcessId;
    HWND w = nullptr;
    for (int i = 0; i < 400 && stage < 5; ++i, Sleep(50)) {
      if (!w) w = window_of(pi, "TestHostFilter");
      if (!w) continue;
      HWND dlg = window_of(pi, "#32770");
      char title[64] = {};
      if (dlg) GetWindowTextA(dlg, title, sizeof title);
      if (stage == 0) {
        PostMessageA(w, WM_COMMAND, MAKEWPARAM(MID_FILTER_BUTTON + 1, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(w, MID_FILTER_BUTTON + 1)));
        stage = 1;
      } else if (stage == 1 && dlg) {  // the open-file dialog
        SetDlgItemTextA(dlg, 0x47c, path.c_str());  // the file name box (cmb13)
        SetDlgItemTextA(dlg, 0x480, path.c_str());  // or its plain edit (edt1)
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
        stage = 2;
      } else if (stage == 2 && !dlg) {
        Sleep(500);  // the load through the helper
        PostMessageA(w, WM_COMMAND, MAKEWPARAM(MID_FILTER_BUTTON + 2, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(w, MID_FILTER_BUTTON + 2)));
        stage = 3;
      } else if (stage == 3 && dlg && !strcmp(title, "VST Editor")) {
        Sleep(300);  // a few idle ticks
        std::pair<HWND, HWND> holder(dlg, nullptr);
        EnumWindows(take_owned_holder, reinterpret_cast<LPARAM>(&holder));
        if (holder.second) GetWindowThreadProcessId(holder.second, &editor_child_pid);
        PostMessageA(dlg, WM_CLOSE, 0, 0);
        stage = 4;
      } else if (stage == 4 && !dlg) {
        PostMessageA(w, WM_CLOSE, 0, 0);
        stage = 5;
      }
    }
  });
  EXPECT_EQ(stage, 5);
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_NE(editor_child_pid, 0u) << "no editor over tonebarrow's window";
  EXPECT_NE(editor_child_pid, plughost_pid) << "the editor should be the helper's window";
  std::vector<uint8_t> b;
  ASSERT_TRUE(read_bytes(rec, b));
  ASSERT_EQ(b.size(), 784u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data())), path);
  EXPECT_EQ(b[261], 3) << "GainPan's three values, asked of it in the helper";
}

}  // namespace
