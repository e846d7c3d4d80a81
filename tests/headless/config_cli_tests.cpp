// plughost config under Wine: windows a person drives are left to that
// person (a box from a plug-in's own thread stays open until answered);
// with --press and --choose the effect host's record is made with no
// window shown; params lists and sets the effect's parameters in it.
#include <string.h>

#include <algorithm>

#include "cli_expect.h"
#include "plugin_dll.h"
#include "wav_bytes.h"

namespace {

const char box_caption[] = "\x8a\x6d\x94\x46";  // 確認, probe_modal's box

class Config : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override { dir = scratch(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
};

// tonebarrow's record, laid out here as its Part gives it.
struct Record {
  std::string path;
  std::vector<float> values;
  float rate = 0;
  int32_t block = 0;
};

std::vector<uint8_t> record_bytes(const Record& r) {
  std::vector<uint8_t> b(784, 0);
  memcpy(b.data(), r.path.data(), r.path.size());
  b[261] = static_cast<uint8_t>(r.values.size());
  if (!r.values.empty()) memcpy(b.data() + 264, r.values.data(), 4 * r.values.size());
  memcpy(b.data() + 776, &r.rate, 4);
  memcpy(b.data() + 780, &r.block, 4);
  return b;
}

Record record_of(const std::vector<uint8_t>& b) {
  Record r;
  if (b.size() != 784) return r;
  r.path = reinterpret_cast<const char*>(b.data());
  r.values.resize(b[261]);
  if (!r.values.empty()) memcpy(r.values.data(), b.data() + 264, 4 * r.values.size());
  memcpy(&r.rate, b.data() + 776, 4);
  memcpy(&r.block, b.data() + 780, 4);
  return r;
}

Record read_record(const std::string& path) {
  std::vector<uint8_t> b;
  EXPECT_TRUE(read_bytes(path, b)) << path;
  EXPECT_EQ(b.size(), 784u) << path;
  return record_of(b);
}

// GainPan's defaults as a host sees them: 0 dB (step 600 of 720), centre, 100 %.
const std::vector<float> gain_pan_defaults = {600.0f / 720, 0.5f, 0.5f};

// The way a user makes an effect record with no screen: press tonebarrow's
// button 1 (choose an effect), answer its file dialog with the DLL. No
// window is shown, and the record names the effect by the Windows path the
// editor's dialog would give, with the effect's own values.
TEST_F(Config, PressAndChooseMakeTheEffectRecordWithNoWindow) {
  std::string rec = dir + "/effect.rec";
  bool window_seen = false;
  PlughostRun r = run_plughost({"config", "--filter", TONEBARROW_AUF, "--press", "1", "--choose", EXAMPLE_EFFECT_DLL,
                                "--out", rec},
                               [&](const PROCESS_INFORMATION& pi) {
                                 while (WaitForSingleObject(pi.hProcess, 20) == WAIT_TIMEOUT) {
                                   window_seen = window_seen || window_of(pi, "TestHostFilter");
                                 }
                               });
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_FALSE(window_seen);
  Record got = read_record(rec);
  EXPECT_EQ(got.path, host_path(EXAMPLE_EFFECT_DLL));
  EXPECT_EQ(got.values, gain_pan_defaults);
}

// --choose with a name relative to the current folder (the README's own
// example): the record names the effect by its full path, as the editor's
// file dialog gives it, so the record works from any folder. The project's
// rate is --rate's, or --in's WAV's.
TEST_F(Config, ChooseIsMadeFullAndTheRateIsTheOneGiven) {
  std::string fx = dir + "/fx", rec = dir + "/effect.rec", rec2 = dir + "/effect2.rec", wav = dir + "/in32k.wav";
  std::vector<uint8_t> effect;
  ASSERT_TRUE(read_bytes(EXAMPLE_EFFECT_DLL, effect));
  CreateDirectoryW(wide_path(fx).c_str(), nullptr);  // kept from an earlier run, perhaps
  ASSERT_TRUE(write_bytes(fx + "/gain_pan.dll", effect));
  ASSERT_TRUE(write_bytes(wav, WavBytes().riff().fmt(1, 32000).data(std::vector<int16_t>(320, 100)).done()));
  wchar_t was[MAX_PATH];
  ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, was), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(wide_path(fx).c_str()));
  PlughostRun r = run_plughost({"config", "--filter", TONEBARROW_AUF, "--rate", "48000", "--press", "1", "--choose",
                                "gain_pan.dll", "--out", rec});
  PlughostRun r2 = run_plughost({"config", "--filter", TONEBARROW_AUF, "--in", wav, "--press", "1", "--choose",
                                 ".\\gain_pan.dll", "--out", rec2});
  SetCurrentDirectoryW(was);
  ASSERT_EQ(r.code, 0u) << r.err;
  ASSERT_EQ(r2.code, 0u) << r2.err;
  Record got = read_record(rec), got2 = read_record(rec2);
  EXPECT_EQ(got.path, host_path(fx + "/gain_pan.dll"));
  EXPECT_EQ(got2.path, host_path(fx + "/gain_pan.dll"));
  EXPECT_EQ(got.rate, 48000.0f);
  EXPECT_EQ(got2.rate, 32000.0f);
  EXPECT_EQ(got.values, gain_pan_defaults);
  // From another folder, the record still finds its effect.
  PlughostRun a = run_plughost({"params", rec});
  EXPECT_EQ(a.code, 0u) << a.err;
  expect_refusal(run_plughost({"config", "--filter", TONEBARROW_AUF, "--in", dir + "/none.wav", "--out", rec + "3"}), 1,
                 "none.wav: no such file", {rec + "3"});
}

// An effect's editor that tonebarrow opens with nobody at the screen is a
// window of the plug-in's, not a message box.
TEST_F(Config, AnEffectsEditorIsCalledAWindow) {
  std::string rec = dir + "/effect.rec";
  PlughostRun r = run_plughost({"config", "--filter", TONEBARROW_AUF, "--press", "1", "--choose", EXAMPLE_EFFECT_DLL,
                                "--press", "2", "--out", rec});
  expect_refusal(r, 1, "plughost: the plug-in's window \"VST Editor\" during func_WndProc", {rec});
  EXPECT_EQ(r.err.find("message box"), std::string::npos) << r.err;
}

// The accented choice has no exact form in code page 932: bent, it would
// be the effect beside it, resume.dll, and a record would be written.
TEST_F(Config, PressMistakesGetOneLine) {
  std::string rec = dir + "/effect.rec", missing = dir + "/moved/fx.dll";
  std::vector<uint8_t> effect;
  ASSERT_TRUE(read_bytes(EXAMPLE_EFFECT_DLL, effect));
  ASSERT_TRUE(write_bytes(dir + "/resume.dll", effect));
  ASSERT_TRUE(write_bytes(dir + u8"/résumé.dll", effect));
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"--press", "0"}, "--press 0: its check 0 is a check box, not a button"},
      {{"--press", "7"}, "--press 7: it has 3 checks"},
      {{"--press", "1"}, "--press 1 asks for a file: give --choose PATH after it"},
      {{"--press", "2", "--choose", EXAMPLE_EFFECT_DLL}, std::string("--choose ") + EXAMPLE_EFFECT_DLL + ": no file dialog"},
      {{"--press", "1", "--choose", missing}, u8"\"ロード失敗\" during func_WndProc: "},
      {{"--press", "1", "--choose", dir + u8"/résumé.dll"},
       u8"--choose " + dir + u8"/résumé.dll: cannot be handed to a plug-in: the name has no exact form"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    std::vector<std::string> args = {"config", "--filter", TONEBARROW_AUF, "--out", rec};
    args.insert(args.end(), c.args.begin(), c.args.end());
    expect_refusal(run_plughost(args), 1, c.says, {rec});
  }
}

// The probe keeps the 16 bytes it was last given: a record handed in with
// --project-in comes out again after a press that changes nothing.
TEST_F(Config, ProjectInStartsTheFilterFromARecord) {
  std::string in = dir + "/in.rec", out = dir + "/out.rec";
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  ASSERT_TRUE(write_bytes(in, bytes));
  PlughostRun r = run_plughost({"config", "--filter", PROBE_AUF, "--project-in", in, "--press", "1", "--out", out});
  ASSERT_EQ(r.code, 0u) << r.err;
  std::vector<uint8_t> got;
  ASSERT_TRUE(read_bytes(out, got));
  EXPECT_EQ(got, bytes);
  write_bytes(in, {1, 2, 3});
  expect_refusal(run_plughost({"config", "--filter", PROBE_AUF, "--project-in", in, "--press", "1", "--out", out + "2"}),
                 1, "3 bytes, but", {out + "2"});
}

// The output plug-in's dialog filled in and OKed by plughost: stillwick's
// pattern box and opacity box, then OK. A pattern it refuses is its own
// box's one line; a control it lacks, no dialog at all, or a text with no
// exact form in code page 932 (bent, "_é%03d" would pass as "_e%03d") is
// plughost's.
TEST_F(Config, DialogTextAndCheckFillTheOutputPlugInsDialog) {
  std::string rec = dir + "/stillwick.rec";
  PlughostRun r = run_plughost({"config", "--plugin", STILLWICK_AUO, "--dialog-text", "100=_%03d", "--dialog-check",
                                "101=1", "--out", rec});
  ASSERT_EQ(r.code, 0u) << r.err;
  std::vector<uint8_t> b;
  ASSERT_TRUE(read_bytes(rec, b));
  ASSERT_EQ(b.size(), 260u);
  EXPECT_STREQ(reinterpret_cast<const char*>(b.data()), "_%03d");
  EXPECT_EQ(b[256], 1);
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"--plugin", STILLWICK_AUO, "--dialog-text", "100=%s"},
       u8"message box \"Stillwickの設定\" during func_config: この連番の書式では出力できません。 / "},
      {{"--plugin", STILLWICK_AUO, "--dialog-check", "555=1"}, "--dialog-check 555: the dialog has no such control"},
      {{"--plugin", STILLWICK_AUO, "--dialog-text", u8"100=_é%03d"},
       "--dialog-text 100: the text has no exact form in the system's code page"},
      {{"--plugin", PROBE_AUO, "--dialog-check", "101=1"}, "it showed no dialog"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    std::vector<std::string> args = {"config", "--out", rec + "2"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    expect_refusal(run_plughost(args), 1, c.says, {rec + "2"});
  }
}

class Params : public Config {};

// The effect's own names and texts for the record's values; a set by name
// or index writes what the effect then reports, and keeps the rest.
TEST_F(Params, ListsAndSetsTheEffectsParametersInTheRecord) {
  std::string rec = dir + "/effect.rec", changed = dir + "/changed.rec";
  const Record start{host_path(EXAMPLE_EFFECT_DLL), {}, 48000, 1600};
  ASSERT_TRUE(write_bytes(rec, record_bytes(start)));
  PlughostRun r = run_plughost({"params", rec});
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_NE(r.out.find("3 parameters, 0 kept in the record, 48000 Hz, block 1600"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("   0  Gain   0.0 dB        0.833333"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("   1  Pan    C             0.500000"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("   2  Width  100 %         0.500000"), std::string::npos) << r.out;

  r = run_plughost({"params", rec, "--set", "gain=0.75", "--set", "1=1", "--out", changed});
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_NE(r.out.find("Gain   -6.0 dB       0.750000"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Pan    R100          1.000000"), std::string::npos) << r.out;
  Record got = read_record(changed);
  EXPECT_EQ(got.path, start.path);
  EXPECT_EQ(got.values, (std::vector<float>{0.75f, 1.0f, 0.5f}));
  EXPECT_EQ(got.rate, 48000.0f);
  EXPECT_EQ(got.block, 1600);
  EXPECT_EQ(read_record(rec).values, std::vector<float>{});  // --out: the input stays

  // Without --out the record itself is rewritten.
  r = run_plughost({"params", changed, "--set", "WIDTH=0.25"});
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_NE(r.out.find("Width  50 %          0.250000"), std::string::npos) << r.out;
  EXPECT_EQ(read_record(changed).values, (std::vector<float>{0.75f, 1.0f, 0.25f}));
}

// plughost, a 32-bit process, cannot load a 64-bit effect (the effect
// host runs it in its helper): its values are set by index in the record
// alone, and a name is refused, since only the effect knows its names.
TEST_F(Params, ASixtyFourBitEffectsValuesAreSetByIndexInTheRecord) {
  std::string rec = dir + "/effect64.rec", out = dir + "/out.rec";
  ASSERT_TRUE(write_bytes(rec, record_bytes({host_path(EXAMPLE_EFFECT64_DLL), {0.5f}, 48000, 1600})));
  PlughostRun r = run_plughost({"params", rec, "--set", "2=0.25", "--set", "0=0.75"});
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_NE(r.out.find("a 64-bit effect, so no names or display texts"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("3 values kept in the record"), std::string::npos) << r.out;
  Record got = read_record(rec);
  EXPECT_EQ(got.values, (std::vector<float>{0.75f, 0.0f, 0.25f}));
  EXPECT_EQ(got.block, 1600);
  expect_refusal(run_plughost({"params", rec, "--set", "Gain=0.5", "--out", out}), 1,
                 "parameter Gain: a 64-bit effect's parameters are set by index here", {out});
  expect_refusal(run_plughost({"params", rec, "--set", "128=0.5", "--out", out}), 1, "(0 to 127)", {out});
}

TEST_F(Params, MistakesGetOneLineAndWriteNothing) {
  std::string out = dir + "/out.rec";
  auto rec = [&](const std::string& name, const std::vector<uint8_t>& b) {
    std::string p = dir + "/" + name;
    EXPECT_TRUE(write_bytes(p, b));
    return p;
  };
  std::string good = rec("good.rec", record_bytes({host_path(EXAMPLE_EFFECT_DLL), {}, 44100, 1024}));
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{rec("short.rec", std::vector<uint8_t>(16))}, "16 bytes, but an effect host's record is 784"},
      {{rec("none.rec", record_bytes({"", {}, 44100, 1024}))}, "names no effect yet"},
      {{rec("moved.rec", record_bytes({host_path(dir + "/moved.dll"), {}, 44100, 1024}))}, "moved.dll: cannot load it"},
      {{rec("filter.rec", record_bytes({host_path(CROSSMERE_AUF), {}, 44100, 1024}))}, "not a VST 2 effect"},
      {{good, "--set", "Drive=0.5"}, "parameter Drive: the effect has none of that name (Gain, Pan, Width)"},
      {{good, "--set", "3=0.5"}, "parameter 3: the effect has 3 (0 to 2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    std::vector<std::string> args = {"params"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--set", "0=1", "--out", out});
    expect_refusal(run_plughost(args), 1, c.says, {out});
  }
}

// What the screen shows in r (screen coordinates), 0xRRGGBB, rows from the top.
std::vector<uint32_t> screen_pixels(const RECT& r) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  HDC screen = GetDC(nullptr), dc = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::vector<uint32_t> px;
  if (dib) {
    HGDIOBJ old = SelectObject(dc, dib);
    BitBlt(dc, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    px.assign(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + w * h);
    for (uint32_t& p : px) p &= 0xFFFFFF;
    SelectObject(dc, old);
    DeleteObject(dib);
  }
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return px;
}

uint32_t rgb_of(COLORREF c) { return GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c); }

// The ink of the close button's glyph (pixels darker than mid-grey inside
// the button's face, its 3D edges left out) as a mask of its bounding box.
struct Glyph {
  int w = 0, h = 0, ink = 0;
  std::vector<bool> mask;
  bool at(int x, int y) const { return mask[y * w + x]; }
};

Glyph close_glyph(const std::vector<uint32_t>& px, int w, int h) {
  // The close button ends where the button face colour last shows on the
  // bar's middle row; it is about as wide as the bar is high.
  const uint32_t face = rgb_of(GetSysColor(COLOR_BTNFACE));
  int right = w - 1;
  while (right > 0 && px[(h / 2) * w + right] != face) --right;
  auto dark = [&](int x, int y) {
    uint32_t p = px[y * w + x];
    return ((p >> 16 & 255) + (p >> 8 & 255) + (p & 255)) < 3 * 96;
  };
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int y = 3; y < h - 3; ++y)
    for (int x = std::max(0, right - h + 4); x < right - 2; ++x)
      if (dark(x, y)) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  Glyph g;
  if (x1 < 0) return g;
  g.w = x1 - x0 + 1, g.h = y1 - y0 + 1;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      g.mask.push_back(dark(x, y));
      g.ink += dark(x, y);
    }
  return g;
}

// The filter's settings window as a person sees it, read back from the
// screen: its background is a dialog's (the button face colour, never
// black) and the close button of its title bar shows a cross, which is
// mirror-symmetric both ways (a letter "r", what a title bar draws when
// its symbol font does not answer, is not).
TEST_F(Config, SettingsWindowLooksAsADialogDoes) {
  std::string rec = dir + "/probe.rec";
  std::vector<uint32_t> margin, caption;
  int caption_w = 0, caption_h = 0;
  PlughostRun r = run_plughost({"config", "--filter", PROBE_AUF, "--out", rec}, [&](const PROCESS_INFORMATION& pi) {
    HWND w = wait_for_window(pi, "TestHostFilter");
    if (!w) return;
    // Above every other test's windows, where none of them opens one.
    SetWindowPos(w, HWND_TOPMOST, 760, 600, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    Sleep(700);
    RECT win, client;
    GetWindowRect(w, &win);
    GetClientRect(w, &client);
    POINT origin = {0, 0};
    ClientToScreen(w, &origin);
    margin = screen_pixels(RECT{origin.x, origin.y, origin.x + client.right, origin.y + 6});  // above every control
    const int frame = GetSystemMetrics(SM_CXSIZEFRAME);
    caption_w = win.right - frame - (win.left + frame);
    caption_h = origin.y - (win.top + GetSystemMetrics(SM_CYSIZEFRAME));
    caption = screen_pixels(RECT{win.left + frame, win.top + GetSystemMetrics(SM_CYSIZEFRAME), win.right - frame, origin.y});
    PostMessageA(w, WM_CLOSE, 0, 0);
  });
  ASSERT_EQ(r.code, 0u) << r.err;
  ASSERT_FALSE(margin.empty());
  const uint32_t face = rgb_of(GetSysColor(COLOR_BTNFACE));
  int face_pixels = 0;
  for (uint32_t p : margin) face_pixels += p == face;
  EXPECT_EQ(face_pixels, static_cast<int>(margin.size())) << "background " << std::hex << margin[0] << ", face " << face;
  ASSERT_EQ(caption.size(), static_cast<size_t>(caption_w) * caption_h);
  Glyph g = close_glyph(caption, caption_w, caption_h);
  ASSERT_GT(g.ink, 4) << "no glyph on the close button";
  int mirrored = 0, flipped = 0;
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x) {
      mirrored += g.at(x, y) == g.at(g.w - 1 - x, y);
      flipped += g.at(x, y) == g.at(x, g.h - 1 - y);
    }
  const int all = g.w * g.h;
  EXPECT_GE(mirrored * 10, all * 9) << "the close button's glyph is not a cross (" << g.w << "x" << g.h << ")";
  EXPECT_GE(flipped * 10, all * 9) << "the close button's glyph is not a cross (" << g.w << "x" << g.h << ")";
}

// The person takes a second to read the box a plug-in's own thread shows,
// then answers it and closes the filter's window: nothing is closed for
// them and the record is saved.
TEST_F(Config, ABoxFromThePlugInsOwnThreadWaitsForThePerson) {
  std::string rec = dir + "/modal.rec";
  bool box_stayed = false;
  PlughostRun r = run_plughost({"config", "--filter", PROBE_MODAL_AUF, "--out", rec}, [&](const PROCESS_INFORMATION& pi) {
    HWND w = wait_for_window(pi, "TestHostFilter");
    if (!w) return;
    PostMessageA(w, WM_COMMAND, 104, 0);  // the box from a thread the call leaves running
    HWND box = wait_for_window(pi, "#32770", box_caption);
    if (!box) return;
    Sleep(1000);
    box_stayed = IsWindow(box) && IsWindowVisible(box);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    PostMessageA(w, WM_CLOSE, 0, 0);
  });
  EXPECT_TRUE(box_stayed);
  ASSERT_EQ(r.code, 0u) << r.err;
  std::vector<uint8_t> b;
  ASSERT_TRUE(read_bytes(rec, b));
  EXPECT_EQ(b, (std::vector<uint8_t>{7, 0, 0, 0}));
}

}  // namespace
