// The generic editor (generic_editor.h). The rows live in a child dialog of
// the editor window, made from a template in memory with the face and size
// of the plug-ins' settings dialogs, so its controls share that font; its
// own dialog procedure gets the trackbars' and the scroll bar's
// notifications. At most kMaxRows rows are made: with more parameters a
// scroll bar chooses which ones they show, so neither the window nor a
// timer tick costs more for an effect with hundreds of them. Texts are the
// effect's bytes in the ANSI code page (the A functions). Every call into
// the effect goes through effect_calls.h, in the effect's own modes.
#include "generic_editor.h"

#include <commctrl.h>
#include <string.h>

#include "effect_bridge.h"
#include "effect_calls.h"
#include "filter_state.h"

namespace {

const int kMaxRows = 16;
const int kSteps = 1000;  // trackbar positions from 0 to 1
// Layout, in dialog units of the rows' font.
const int kMargin = 4, kGap = 4, kRowHeight = 16;
const int kNameWidth = 80, kSliderWidth = 120, kDisplayWidth = 56, kLabelWidth = 32, kScrollWidth = 10;

struct Row {
  HWND name, slider, display, label;
  float value;  // the effect's value the slider shows
  char name_text[EFFECT_TEXT_SIZE], display_text[EFFECT_TEXT_SIZE], label_text[EFFECT_TEXT_SIZE];  // as shown
};

// All zero while no generic editor is shown; otherwise panel holds rows
// rows, showing parameters first .. first + rows - 1 of count, and scroll
// exists exactly when count > rows.
struct GenericEditor {
  HWND panel;
  HWND scroll;
  int count;  // the effect's numParams at the opening
  int rows;
  int first;
  Row row[kMaxRows];
};
GenericEditor editor;

// DLGTEMPLATE and the words after it: no menu, class or title; DS_SETFONT's
// point size and face.
#pragma pack(push, 2)
struct PanelTemplate {
  DWORD style, ex_style;
  WORD items, x, y, cx, cy;
  WORD menu, cls, title, points;
  WCHAR face[9];
};
#pragma pack(pop)

int position_of(float v) {
  if (!(v > 0.0f)) return 0;  // NaN too
  if (v >= 1.0f) return kSteps;
  return static_cast<int>(v * kSteps + 0.5f);
}

bool same_value(float a, float b) { return memcmp(&a, &b, sizeof a) == 0; }

// A parameter the effect still claims (a proxy's count follows the effect).
bool parameter_held(AEffect* e, int index) { return e && index >= 0 && index < e->numParams; }

void show_text(HWND control, char (&shown)[EFFECT_TEXT_SIZE], AEffect* e, VstInt32 opcode, int index) {
  char text[EFFECT_TEXT_SIZE];
  call_param_text(e, opcode, index, text);
  if (!strcmp(text, shown)) return;  // unchanged: no repaint every tick
  memcpy(shown, text, sizeof text);
  SetWindowTextA(control, text);
}

// The row's value and texts; whole: also its name and the slider whatever
// it showed (the row shows another parameter now).
void show_row(AEffect* e, int r, bool whole) {
  Row& row = editor.row[r];
  const int index = editor.first + r;
  if (!parameter_held(e, index)) return;
  if (whole) show_text(row.name, row.name_text, e, effGetParamName, index);
  float v = call_get_parameter(e, index);
  if (whole || !same_value(v, row.value)) {
    row.value = v;
    SendMessageA(row.slider, TBM_SETPOS, TRUE, position_of(v));
  }
  show_text(row.display, row.display_text, e, effGetParamDisplay, index);
  show_text(row.label, row.label_text, e, effGetParamLabel, index);
}

void scroll_to(int first) {
  AEffect* e = filter.current_effect;
  const int last = editor.count - editor.rows;
  if (first > last) first = last;
  if (first < 0) first = 0;
  if (first == editor.first) return;
  editor.first = first;
  SetScrollPos(editor.scroll, SB_CTL, first, TRUE);
  for (int r = 0; r < editor.rows; ++r) show_row(e, r, true);
}

void scrolled(WORD code) {
  SCROLLINFO si = {};
  si.cbSize = sizeof si;
  si.fMask = SIF_TRACKPOS;
  GetScrollInfo(editor.scroll, SB_CTL, &si);
  const int f = editor.first;
  switch (code) {
    case SB_LINEUP: scroll_to(f - 1); break;
    case SB_LINEDOWN: scroll_to(f + 1); break;
    case SB_PAGEUP: scroll_to(f - editor.rows); break;
    case SB_PAGEDOWN: scroll_to(f + editor.rows); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: scroll_to(si.nTrackPos); break;
    case SB_TOP: scroll_to(0); break;
    case SB_BOTTOM: scroll_to(editor.count); break;
  }
}

// A move of the user's (mouse, keys, or a screen reader setting the value):
// each new position is one setParameter; the end of a drag, at the same
// position, calls nothing.
void slider_moved(HWND slider) {
  AEffect* e = filter.current_effect;
  for (int r = 0; r < editor.rows; ++r) {
    Row& row = editor.row[r];
    if (row.slider != slider) continue;
    const int index = editor.first + r;
    const int pos = static_cast<int>(SendMessageA(slider, TBM_GETPOS, 0, 0));
    if (!parameter_held(e, index) || pos == position_of(row.value)) return;
    row.value = static_cast<float>(pos) / kSteps;
    call_set_parameter(e, index, row.value);
    show_text(row.display, row.display_text, e, effGetParamDisplay, index);
    show_text(row.label, row.label_text, e, effGetParamLabel, index);
    return;
  }
}

INT_PTR CALLBACK panel_proc(HWND, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!editor.panel) return FALSE;  // closed: a late notification changes nothing
  switch (message) {
    case WM_HSCROLL:
      if (lparam) slider_moved(reinterpret_cast<HWND>(lparam));
      return TRUE;
    case WM_VSCROLL:
      if (editor.scroll && reinterpret_cast<HWND>(lparam) == editor.scroll) scrolled(LOWORD(wparam));
      return TRUE;
    case WM_MOUSEWHEEL:  // from the scroll bar or the panel itself; a trackbar takes its own
      if (editor.scroll) scroll_to(editor.first - 3 * GET_WHEEL_DELTA_WPARAM(wparam) / WHEEL_DELTA);
      return TRUE;
  }
  return FALSE;
}

HWND make_control(const char* cls, DWORD style, int x, int y, int w, int h) {
  RECT r = {x, y, x + w, y + h};
  MapDialogRect(editor.panel, &r);
  HWND c = CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, editor.panel, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (c) SendMessageA(c, WM_SETFONT, SendMessageA(editor.panel, WM_GETFONT, 0, 0), FALSE);
  return c;
}

void make_row(int r) {
  const DWORD text_style = SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS | SS_CENTERIMAGE;
  const int y = kMargin + r * kRowHeight;
  int x = kMargin;
  Row& row = editor.row[r];
  // The name first: a screen reader names the trackbar after the text before it.
  row.name = make_control("STATIC", text_style, x, y, kNameWidth, kRowHeight);
  x += kNameWidth + kGap;
  row.slider = make_control(TRACKBAR_CLASSA, WS_TABSTOP | TBS_HORZ | TBS_NOTICKS, x, y + 1, kSliderWidth, kRowHeight - 2);
  SendMessageA(row.slider, TBM_SETRANGE, FALSE, MAKELPARAM(0, kSteps));
  SendMessageA(row.slider, TBM_SETLINESIZE, 0, kSteps / 100);
  SendMessageA(row.slider, TBM_SETPAGESIZE, 0, kSteps / 10);
  x += kSliderWidth + kGap;
  row.display = make_control("STATIC", text_style, x, y, kDisplayWidth, kRowHeight);
  x += kDisplayWidth + 2;
  row.label = make_control("STATIC", text_style, x, y, kLabelWidth, kRowHeight);
}

// The editor window's client area becomes the panel's size.
void fit_to_panel(HWND window) {
  RECT p, r;
  GetWindowRect(editor.panel, &p);
  SetRect(&r, 0, 0, p.right - p.left, p.bottom - p.top);
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)));
  SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
}

}  // namespace

bool generic_editor_wanted(const AEffect* e) {
  // A 64-bit effect whose helper failed answers no more: nothing to show.
  return !(e->flags & effFlagsHasEditor) && e->numParams > 0 && e->getParameter && e->setParameter &&
         !bridge_failed(e);
}

void generic_editor_open(HWND window, AEffect* e) {
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);
  memset(&editor, 0, sizeof editor);
  editor.count = e->numParams;
  editor.rows = editor.count < kMaxRows ? editor.count : kMaxRows;
  const bool scrolls = editor.count > editor.rows;
  const int width = kNameWidth + kSliderWidth + kDisplayWidth + kLabelWidth + 2 * kGap + 2;
  alignas(4) PanelTemplate t = {WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_SETFONT, 0, 0, 0, 0,
                                static_cast<WORD>(2 * kMargin + width + (scrolls ? kGap + kScrollWidth : 0)),
                                static_cast<WORD>(2 * kMargin + editor.rows * kRowHeight), 0, 0, 0, 9,
                                L"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF"};  // ＭＳ Ｐゴシック
  editor.panel = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(&t),
                                            window, panel_proc, 0);
  if (!editor.panel) {
    memset(&editor, 0, sizeof editor);
    return;
  }
  for (int r = 0; r < editor.rows; ++r) make_row(r);
  if (scrolls) {
    editor.scroll = make_control("SCROLLBAR", WS_TABSTOP | SBS_VERT, kMargin + width + kGap, kMargin, kScrollWidth,
                                 editor.rows * kRowHeight);
    SCROLLINFO si = {};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMax = editor.count - 1;
    si.nPage = static_cast<UINT>(editor.rows);
    SetScrollInfo(editor.scroll, SB_CTL, &si, FALSE);
  }
  for (int r = 0; r < editor.rows; ++r) show_row(e, r, true);
  fit_to_panel(window);
  SetFocus(editor.row[0].slider);
}

void generic_editor_idle(AEffect* e) {
  if (!editor.panel) return;
  for (int r = 0; r < editor.rows; ++r) show_row(e, r, false);
}

void generic_editor_close() {
  HWND panel = editor.panel;
  memset(&editor, 0, sizeof editor);
  if (panel) DestroyWindow(panel);
}
