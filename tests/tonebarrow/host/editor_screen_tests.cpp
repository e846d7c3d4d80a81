// What the effect's editor puts on the screen, read back from it (BitBlt
// from the screen's DC over the editor window's client area): GainPan's
// editor through tonebarrow's helper against the same editor in-process,
// also after the window moved; and that nothing of the helper's outlives
// tonebarrow's editor window, however it ends.
#include <algorithm>
#include <set>

#include "bridge_fixture.h"
#include "screen_reading.h"

namespace {

using Texts = std::vector<std::string>;

// Pixels of a that equal b's at the same place.
double same_fraction(const Picture& a, const Picture& b) {
  if (a.w != b.w || a.h != b.h || a.px.empty()) return 0.0;
  size_t same = 0;
  for (size_t i = 0; i < a.px.size(); ++i) same += a.px[i] == b.px[i];
  return static_cast<double>(same) / a.px.size();
}

struct HelperWindows {
  std::vector<DWORD> ids;
  bool visible_only;
  std::vector<HWND> found;
};

BOOL CALLBACK take_helper_window(HWND w, LPARAM l) {
  auto* s = reinterpret_cast<HelperWindows*>(l);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  for (DWORD id : s->ids)
    if (id == pid && (!s->visible_only || IsWindowVisible(w))) s->found.push_back(w);
  return TRUE;
}

// Top-level windows of the helper processes this process started.
std::vector<HWND> helper_windows(bool visible_only) {
  HelperWindows s{helper_process_ids(), visible_only, {}};
  EnumWindows(take_helper_window, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

// The screen's picture once it holds still: the helper paints in its own
// time, later under load. Gives up after 5 s with the last picture. The
// focus is taken off before every look: in-process the dialog hands it to
// the editor's first slider when it activates, which may come after the
// action began, and the slider then draws itself highlighted; the helper's
// window is not active.
Picture settled_picture(HWND window) {
  SetFocus(nullptr);
  Picture last = screen_client_picture(window);
  for (DWORD start = GetTickCount(); GetTickCount() - start < 5000;) {
    SetFocus(nullptr);
    pump_for(100);
    Picture now = screen_client_picture(window);
    if (now.px == last.px && colours(now) > 1) return now;
    last = now;
  }
  return last;
}

// The editor window put where the windows other tests centre never come.
void move_to(HWND h, int right_gap, int bottom_gap) {
  RECT r;
  GetWindowRect(h, &r);
  const int w = r.right - r.left, ht = r.bottom - r.top;
  SetWindowPos(h, nullptr, GetSystemMetrics(SM_CXSCREEN) - w - right_gap, GetSystemMetrics(SM_CYSCREEN) - ht - bottom_gap,
               0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

struct Shown {
  Picture placed, moved;
};

class EditorScreen : public BridgeFixture {
 protected:
  // The editor shown at one place, then at another.
  Shown show(const std::string& path) {
    Shown s;
    EXPECT_TRUE(load_project_path(path, 48000.0f, 1600, {0.8f, 0.3f, 0.6f}));
    modal_expect([&](HWND h) {
      move_to(h, 8, 40);
      s.placed = settled_picture(h);
      move_to(h, 120, 90);
      s.moved = settled_picture(h);
      modal_close(h);
    });
    EXPECT_FALSE(press_editor_button());
    EXPECT_EQ(modal_finish().actions_run, 1);
    EXPECT_TRUE(filter_project_load(obj, project_record(RecordFields{})));
    return s;
  }
};

// No sound runs, so the meter rests at its floor and the two pictures must
// be the same to the pixel.
TEST_F(EditorScreen, GainPanThroughTheHelperShowsWhatItShowsInProcess) {
  Shown here = show(host_path(GAIN_PAN32_DLL));
  Shown bridged = show(host_path(GAIN_PAN64_DLL));
  ASSERT_EQ(here.placed.w, 380);
  ASSERT_EQ(here.placed.h, 176);
  EXPECT_GE(colours(here.placed), 20) << "the in-process editor is not on the screen either";
  EXPECT_EQ(same_fraction(here.moved, here.placed), 1.0);
  EXPECT_EQ(colours(bridged.placed), colours(here.placed));
  EXPECT_EQ(same_fraction(bridged.placed, here.placed), 1.0) << "through the helper the editor looks different";
  EXPECT_EQ(same_fraction(bridged.moved, here.moved), 1.0) << "the helper's window did not follow the moved window";
}

// Waits up to 500 ms (pumping) for the window right above h in the
// z-order to be holder; the window just above h at the end.
HWND above_within(HWND h, HWND holder) {
  for (DWORD start = GetTickCount(); GetWindow(h, GW_HWNDPREV) != holder && GetTickCount() - start < 500;) pump_for(5);
  return GetWindow(h, GW_HWNDPREV);
}

// In the z-order the helper's window sits right above tonebarrow's editor
// window (where the mouse finds it), also after that window sank to the
// bottom, so the editor never floats over other windows. Wine raises the
// editor window above it as it activates, without a notice: the helper's
// own watch puts it back within its period.
TEST_F(BridgeFixture, HelpersWindowStaysRightAboveTheEditorWindow) {
  ASSERT_TRUE(load_project_path(effect64_path("stereo")));
  HWND holder = nullptr, above_at_first = nullptr, above_after = nullptr, under_mouse = nullptr;
  modal_expect([&](HWND h) {
    holder = effect_editor_parent(h);
    above_at_first = above_within(h, holder);
    RECT r;
    GetWindowRect(holder, &r);
    under_mouse = GetAncestor(WindowFromPoint(POINT{r.left + 5, r.top + 5}), GA_ROOT);
    SetWindowPos(h, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    above_after = above_within(h, holder);
    modal_close(h);
  });
  EXPECT_FALSE(press_editor_button());
  EXPECT_EQ(modal_finish().actions_run, 1);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(above_at_first, holder);
  EXPECT_EQ(under_mouse, holder) << "a click on the effect's editor would reach tonebarrow's window";
  EXPECT_EQ(above_after, holder) << "the helper's window stayed up when the editor window sank";
}

// The helper's window that holds the effect's editor (HWND of tonebarrow's
// editor window given) ends with that window: when the window closes as the
// user closes it, and when it is destroyed without a close, which the
// helper notices on its own. The helper itself runs on.
struct EndCase {
  const char* name;
  bool destroyed;  // DestroyWindow, no WM_CLOSE: tonebarrow never says effEditClose
};

const EndCase kEnds[] = {{"closed", false}, {"destroyed", true}};

class EditorEndTest : public BridgeFixture, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EditorEndTest, NothingOfTheHelperOutlivesTheEditorWindow) {
  const EndCase& k = GetParam();
  ASSERT_TRUE(load_project_path(effect64_path("stereo")));
  HWND holder = nullptr;
  std::vector<HWND> shown;
  DWORD gone_after = 0;
  int closes_told = -1;
  bool gone_at_close = false;
  modal_expect([&](HWND h) {
    holder = effect_editor_parent(h);
    shown = helper_windows(true);
    effect_calls_clear();
    if (!k.destroyed) {
      modal_close(h);
      gone_at_close = !IsWindow(holder);  // effEditClose took it down before the answer
      return;
    }
    DestroyWindow(h);
    const DWORD start = GetTickCount();
    while (IsWindow(holder) && GetTickCount() - start < 2000) pump_for(5);
    gone_after = GetTickCount() - start;
    const Texts t = call_texts();
    closes_told = static_cast<int>(std::count(t.begin(), t.end(), "effEditClose"));
  });
  EXPECT_FALSE(press_editor_button());
  EXPECT_EQ(modal_finish().actions_run, 1);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(shown, std::vector<HWND>{holder});  // the helper shows nothing else
  pump_for(200);
  EXPECT_FALSE(IsWindow(holder));
  EXPECT_TRUE(helper_windows(true).empty()) << "a window of the helper outlived the editor window";
  EXPECT_EQ(helper_processes(), 1);
  if (k.destroyed) {
    EXPECT_LT(gone_after, 1000u);
    EXPECT_EQ(closes_told, 0) << "the helper's window ended only when told";
  } else {
    EXPECT_TRUE(gone_at_close);
    EXPECT_EQ(call_texts(), (Texts{"effEditClose"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, EditorEndTest, ::testing::ValuesIn(kEnds),
                         [](const ::testing::TestParamInfo<EndCase>& i) { return std::string(i.param.name); });

}  // namespace
