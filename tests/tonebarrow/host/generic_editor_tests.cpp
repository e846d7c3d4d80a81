// Button 2 on an effect that has parameters and no editor of its own: the
// "VST Editor" window holds tonebarrow's rows (name, trackbar, display
// text, label). The rows for few and many parameters, a move of a trackbar
// by keys and by the control's own notification reaching setParameter and
// the project record, a change the effect makes itself, long, unterminated
// and Japanese texts, the font and the picture on the screen. Built twice:
// with the 32-bit effects in-process and, as *_bridged, with their 64-bit
// builds through the helper.
#include <windows.h>
#include <commctrl.h>
#include <string.h>
#include <xmmintrin.h>

#include <functional>
#include <map>

#include "screen_reading.h"
#include "tonebarrow_fixture.h"

namespace {

using Texts = std::vector<std::string>;

// The pixels of a window's rectangle as the screen shows them, by colour.
std::map<uint32_t, int> screen_colours_of(HWND h) {
  std::map<uint32_t, int> count;
  RECT r;
  GetWindowRect(h, &r);
  for (uint32_t px : screen_picture_of(r).px) ++count[px];
  return count;
}

int screen_colours(HWND h) { return static_cast<int>(screen_colours_of(h).size()); }

// Pixels of another colour than the commonest one (the background).
int screen_pixels_unlike_background(HWND h) {
  int total = 0, most = 0;
  for (const auto& c : screen_colours_of(h)) {
    total += c.second;
    if (c.second > most) most = c.second;
  }
  return total - most;
}

// One row as the window shows it.
struct RowSeen {
  HWND name = nullptr, slider = nullptr, display = nullptr, label = nullptr;
  std::string name_text, display_text, label_text;
  int position = -1;
};

// The generic editor inside the editor window: its panel, rows and scroll bar.
struct GenericSeen {
  HWND window = nullptr, panel = nullptr, scroll = nullptr, owner = nullptr;
  ModalWindow read;
  RECT panel_rect = {}, last_name_rect = {};  // screen coordinates
  std::vector<RowSeen> rows;
  std::vector<std::string> stray;  // controls of the panel that belong to no row
};

GenericSeen look(HWND h) {
  GenericSeen g;
  g.window = h;
  g.read = modal_read(h);
  g.owner = GetWindow(h, GW_OWNER);
  g.panel = FindWindowExA(h, nullptr, "#32770", nullptr);
  if (!g.panel) return g;
  GetWindowRect(g.panel, &g.panel_rect);
  std::vector<ModalControl> c = modal_read(g.panel).controls;
  size_t i = 0;
  while (i + 3 < c.size() && !_stricmp(c[i].cls.c_str(), "Static") && !_stricmp(c[i + 1].cls.c_str(), "msctls_trackbar32")) {
    RowSeen r;
    r.name = c[i].hwnd;
    r.slider = c[i + 1].hwnd;
    r.display = c[i + 2].hwnd;
    r.label = c[i + 3].hwnd;
    r.name_text = c[i].text;
    r.display_text = c[i + 2].text;
    r.label_text = c[i + 3].text;
    r.position = static_cast<int>(SendMessageA(r.slider, TBM_GETPOS, 0, 0));
    g.rows.push_back(r);
    i += 4;
  }
  if (!g.rows.empty()) GetWindowRect(g.rows.back().name, &g.last_name_rect);
  for (; i < c.size(); ++i) {
    if (!_stricmp(c[i].cls.c_str(), "ScrollBar")) g.scroll = c[i].hwnd;
    else g.stray.push_back(c[i].cls);
  }
  return g;
}

int client_height(HWND h) {
  RECT r;
  GetClientRect(h, &r);
  return r.bottom;
}

// What the rows show for the test effect's defaults, (i + 1) / 256.
std::string default_display(int i) { return std::to_string(static_cast<int>((i + 1) / 256.0f * 100.0f)); }
int default_position(int i) {  // values above 1 (from parameter 255 on) at the end
  const int p = static_cast<int>((i + 1) / 256.0f * 1000.0f + 0.5f);
  return p < 1000 ? p : 1000;
}

std::vector<EffectCall> set_parameter_calls() {
  std::vector<EffectCall> out;
  for (const EffectCall& c : effect_calls())
    if (c.kind == call_set_parameter) out.push_back(c);
  return out;
}

// A key pressed and released on a control, as the keyboard would.
void key(HWND control, UINT vk) {
  SendMessageA(control, WM_KEYDOWN, vk, 1);
  SendMessageA(control, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
}

class GenericEditor : public Tonebarrow {
 protected:
  // Opens the window for the held effect, runs then inside it and closes it.
  GenericSeen shown(std::function<void(GenericSeen&)> then = nullptr) {
    GenericSeen seen;
    modal_expect([&](HWND h) {
      pump_for(60);
      seen = look(h);
      if (then) then(seen);
      if (IsWindow(h)) modal_close(h);
    });
    EXPECT_FALSE(press_editor_button());
    EXPECT_EQ(modal_finish().actions_run, 1);
    return seen;
  }
};

// ---- the rows

struct RowsCase {
  const char* effect;
  int params, rows;
  bool scrolls;
};

class GenericRows : public GenericEditor, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(GenericRows, OneRowPerParameterUpToTheLimitThenAScrollBar) {
  const RowsCase& k = GetParam();
  ASSERT_TRUE(load_effect_project(k.effect));
  effect_calls_clear();
  GenericSeen g = shown();
  EXPECT_EQ(g.read.caption, "VST Editor");
  EXPECT_EQ(g.owner, obj.window);
  ASSERT_NE(g.panel, nullptr);
  ASSERT_EQ(static_cast<int>(g.rows.size()), k.rows);
  EXPECT_TRUE(g.stray.empty());
  EXPECT_EQ(g.scroll != nullptr, k.scrolls);
  for (int i = 0; i < k.rows; ++i) {
    EXPECT_EQ(g.rows[i].name_text, "P" + std::to_string(i)) << i;
    EXPECT_EQ(g.rows[i].display_text, default_display(i)) << i;
    EXPECT_EQ(g.rows[i].label_text, "%") << i;
    EXPECT_EQ(g.rows[i].position, default_position(i)) << i;
  }
  // The window's client area is the rows', all of them or the limit's.
  EXPECT_EQ(g.read.client.right, g.panel_rect.right - g.panel_rect.left);
  EXPECT_EQ(g.read.client.bottom, g.panel_rect.bottom - g.panel_rect.top);
  EXPECT_LE(g.last_name_rect.bottom, g.panel_rect.bottom);
  EXPECT_FALSE(IsWindow(g.window));
  // Only parameter calls: the effect, which has no editor, gets no editor call.
  for (const EffectCall& c : effect_calls()) {
    const bool texts = c.kind == call_dispatcher &&
                       (c.opcode == effGetParamName || c.opcode == effGetParamDisplay || c.opcode == effGetParamLabel);
    EXPECT_TRUE(texts || c.kind == call_get_parameter || c.kind == call_host) << describe(c);
    EXPECT_LT(c.index, k.params);
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, GenericRows,
                         ::testing::Values(RowsCase{"plain5", 5, 5, false}, RowsCase{"plain300", 300, 16, true}),
                         [](const ::testing::TestParamInfo<RowsCase>& i) { return std::string(i.param.effect); });

TEST_F(GenericEditor, ScrollBarBringsTheLastParametersIntoTheRowsAndTheirMovesSetThem) {
  ASSERT_TRUE(load_effect_project("plain300"));
  GenericSeen before, after;
  int top_height = 0;
  shown([&](GenericSeen& g) {
    ASSERT_NE(g.scroll, nullptr);
    top_height = client_height(g.window);
    SetFocus(g.scroll);
    key(g.scroll, VK_END);
    before = look(g.window);
    effect_calls_clear();
    SetFocus(before.rows.back().slider);
    key(before.rows.back().slider, VK_LEFT);
    key(g.scroll, VK_PRIOR);  // a page up: the rows show 268 .. 283
    after = look(g.window);
  });
  ASSERT_EQ(before.rows.size(), 16u);
  EXPECT_EQ(before.rows.front().name_text, "P284");
  EXPECT_EQ(before.rows.back().name_text, "P299");
  EXPECT_EQ(before.rows.back().display_text, default_display(299));
  EXPECT_EQ(before.rows.back().position, default_position(299));
  std::vector<EffectCall> set = set_parameter_calls();
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].index, 299);
  EXPECT_EQ(set[0].opt, (default_position(299) - 10) / 1000.0f);
  EXPECT_EQ(after.rows.front().name_text, "P268");
  EXPECT_EQ(after.rows.back().name_text, "P283");
  EXPECT_GT(top_height, 0);
}

// ---- moves and changes

TEST_F(GenericEditor, TrackbarMovesReachSetParameterInTheEffectsModesAndTheProjectRecord) {
  ASSERT_TRUE(load_effect_project("plain5", 44100.0f, 8192, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}));
  std::string display_after_key, display_after_drag;
  int focus_row = -1;
  shown([&](GenericSeen& g) {
    ASSERT_EQ(g.rows.size(), 5u);
    for (int r = 0; r < 5; ++r)
      if (GetFocus() == g.rows[r].slider) focus_row = r;
    effect_calls_clear();
    HWND slider = g.rows[2].slider;
    SetFocus(slider);
    key(slider, VK_RIGHT);  // 0.3 + 0.01
    display_after_key = look(g.window).rows[2].display_text;
    // As a drag ends: the control's position, then its notifications.
    SendMessageA(slider, TBM_SETPOS, TRUE, 750);
    SendMessageA(g.panel, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 750), reinterpret_cast<LPARAM>(slider));
    SendMessageA(g.panel, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(slider));
    display_after_drag = look(g.window).rows[2].display_text;
    pump_for(60);
  });
  EXPECT_EQ(focus_row, 0) << "the first trackbar takes the keys at the start";
  std::vector<EffectCall> set = set_parameter_calls();
  ASSERT_EQ(set.size(), 2u);  // the end of the drag, at the same position, sets nothing
  EXPECT_EQ(set[0].index, 2);
  EXPECT_EQ(set[0].opt, 310 / 1000.0f);
  EXPECT_EQ(set[1].index, 2);
  EXPECT_EQ(set[1].opt, 0.75f);
  EXPECT_EQ(display_after_key, "31");
  EXPECT_EQ(display_after_drag, "75");
  // Each in the modes the effect set for itself (flush-to-zero and
  // denormals-are-zero), which the editor's own code never has.
  for (const EffectCall& c : set) EXPECT_EQ(c.mxcsr & 0x8040u, 0x8040u) << describe(c);
  EXPECT_EQ(_mm_getcsr() & 0x8040u, 0u);
  ProjectBytes saved = filter_project_save(obj);
  ASSERT_TRUE(saved.ok);
  EXPECT_EQ(record_value(saved.data, 2), 0.75f);
  EXPECT_EQ(record_value(saved.data, 1), 0.2f);
}

TEST_F(GenericEditor, AChangeTheEffectMakesItselfIsShownOnTheTimer) {
  ASSERT_TRUE(load_effect_project("plain5", 44100.0f, 8192, {0.1f, 0.2f, 0.3f}));
  RowSeen row1_before, row1_after;
  effect_calls_clear();
  shown([&](GenericSeen& g) {
    row1_before = g.rows.at(1);
    auto block = make_block(64, 2, [](int i, int) { return i; });
    EXPECT_TRUE(proc(block, 2, 1));  // the effect moves parameter 1 and reports it
    pump_for(100);
    row1_after = look(g.window).rows.at(1);
  });
  EXPECT_EQ(row1_before.position, 200);
  EXPECT_EQ(row1_before.display_text, "20");
  EXPECT_EQ(row1_after.position, 875);
  EXPECT_EQ(row1_after.display_text, "87");
  EXPECT_TRUE(set_parameter_calls().empty()) << "the window set what it was shown";
}

// ---- texts

// The test effects' long texts: the short one run on with a to z.
std::string run_on(std::string base, size_t length) {
  for (size_t n = base.size(); n < length; ++n) base += static_cast<char>('a' + n % 26);
  return base;
}

struct TextsCase {
  const char* effect;
  size_t length;  // of each text as shown
};

class GenericTexts : public GenericEditor, public ::testing::WithParamInterface<TextsCase> {};

TEST_P(GenericTexts, TextsAreShownAsTheEffectWroteThemCutAtTheBufferAndInTheirColumn) {
  const TextsCase& k = GetParam();
  ASSERT_TRUE(load_effect_project("plain5"));
  const GenericSeen plain = shown();
  ASSERT_TRUE(load_effect_project(k.effect));
  RECT name = {}, slider = {};
  const GenericSeen g = shown([&](GenericSeen& in) {
    ASSERT_FALSE(in.rows.empty());
    GetWindowRect(in.rows[0].name, &name);
    GetWindowRect(in.rows[0].slider, &slider);
  });
  ASSERT_EQ(g.rows.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(g.rows[i].name_text, run_on("P" + std::to_string(i), k.length)) << i;
    EXPECT_EQ(g.rows[i].display_text, run_on(default_display(i), k.length)) << i;
    EXPECT_EQ(g.rows[i].label_text, run_on("%", k.length)) << i;
  }
  // The columns do not grow: a long name is cut where its column ends.
  EXPECT_EQ(g.read.client.right, plain.read.client.right);
  EXPECT_GT(name.right, name.left);
  EXPECT_LE(name.right, slider.left);
}

INSTANTIATE_TEST_SUITE_P(Lengths, GenericTexts,
                         ::testing::Values(TextsCase{"long_texts", 200}, TextsCase{"unterminated_texts", 255}),
                         [](const ::testing::TestParamInfo<TextsCase>& i) { return std::string(i.param.effect); });

// The rows' font and the screen: Japanese names in the ANSI code page, in
// the settings dialogs' face, drawn where the rows are.
TEST_F(GenericEditor, JapaneseNamesAreShownInTheSettingsFontAndReachTheScreen) {
  ASSERT_EQ(GetACP(), 932u) << "run under the Japanese ANSI code page";
  ASSERT_TRUE(load_effect_project("japanese_names"));
  std::wstring name;
  LOGFONTW font = {};
  int ink_in_name = 0, colours_in_slider = 0;
  shown([&](GenericSeen& g) {
    ASSERT_EQ(g.rows.size(), 2u);
    wchar_t w[64] = {};
    GetWindowTextW(g.rows[0].name, w, 64);
    name = w;
    GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageA(g.rows[0].name, WM_GETFONT, 0, 0)), sizeof font, &font);
    SetWindowPos(g.window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    RedrawWindow(g.window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pump_for(150);
    ink_in_name = screen_pixels_unlike_background(g.rows[0].name);
    colours_in_slider = screen_colours(g.rows[0].slider);
  });
  EXPECT_EQ(name, L"\u97F3\u91CF0");  // 音量0
  EXPECT_STREQ(font.lfFaceName, L"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF");  // ＭＳ Ｐゴシック
  EXPECT_GT(ink_in_name, 10) << "the name's letters are not on the screen";
  EXPECT_GE(colours_in_slider, 2) << "the trackbar is not on the screen";
}

// ---- nesting and the end

TEST_F(GenericEditor, ProjectLoadInsideClosesTheWindowBeforeTheEffectWithNoEditorCall) {
  ASSERT_TRUE(load_effect_project("plain5"));
  bool visible_after = true;
  modal_expect([&](HWND h) {
    pump_for(50);
    effect_calls_clear();
    RecordFields f;
    f.path = effect_path("quad");
    EXPECT_TRUE(filter_project_load(obj, project_record(f)));
    visible_after = IsWindowVisible(h) != FALSE;
    pump_for(50);
  });
  press_editor_button();
  EXPECT_EQ(modal_finish().actions_run, 1);
  EXPECT_FALSE(visible_after);
  EXPECT_EQ(named_call_texts(true), (Texts{"plain5: effMainsChanged", "plain5: effClose", "plain5: detach",
                                           "quad: attach", "quad: entry VSTPluginMain", "quad: effOpen",
                                           "quad: effSetSampleRate o=44100", "quad: effSetBlockSize v=8192",
                                           "quad: effMainsChanged v=1"}));
}

}  // namespace
