// The editor window: made by effEditOpen inside the host's window, moved
// on by effEditIdle, destroyed by effEditClose or effClose. All on the
// host's GUI thread. The window owns an EditorState (allocated here, freed
// at WM_NCDESTROY); the effect it points at outlives the window.
#include "gain_pan_editor.h"

#include <commctrl.h>
#include <new>
#include <stdio.h>

#include "gain_pan_effect.h"
#include "gain_pan_meter.h"

namespace {

const char kEditorClass[] = "GainPanEditor";
const char kMeterClass[] = "GainPanMeter";
const int kRowTop = 10, kRowHeight = 40, kMeterTop = 132, kMeterHeight = 34, kMargin = 10;

// One per open editor, reached through the window's GWLP_USERDATA. The child windows in it are
// destroyed along with the editor window.
struct EditorState {
  GainPan* gp;
  HWND slider[GP_PARAM_COUNT];
  HWND value[GP_PARAM_COUNT];
  HWND meter;
  // The step each value text shows now; idle_editor compares against it to find changes made by
  // the host.
  int shown_step[GP_PARAM_COUNT];
  int dragging;  // the parameter under an edit gesture, or -1
  float level_db[2];
  DWORD last_tick;
};

EditorState* state_of(HWND hwnd) { return reinterpret_cast<EditorState*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)); }

// The space goes in only when there is a label: gain step 601 reads "+0.1 dB", centred pan just
// "C". Recording the step here keeps idle_editor from setting the same text again.
void show_value(EditorState& s, int index, int step) {
  char text[16];
  param_display(index, step, text, sizeof text);
  char line[24];
  const char* label = param_label(index);
  snprintf(line, sizeof line, "%s%s%s", text, *label ? " " : "", label);
  SetWindowTextA(s.value[index], line);
  s.shown_step[index] = step;
}

void show_meter_text(EditorState& s) {
  char left[16], right[16], line[40];
  meter_text(s.level_db[0], left, sizeof left);
  meter_text(s.level_db[1], right, sizeof right);
  snprintf(line, sizeof line, "L %s / R %s", left, right);
  SetWindowTextA(s.meter, line);
}

int slider_index(const EditorState& s, HWND control) {
  for (int i = 0; i < GP_PARAM_COUNT; ++i)
    if (s.slider[i] == control) return i;
  return -1;
}

// A slider moved (mouse, keys or wheel): one begin/end pair per gesture,
// closed by the trackbar's TB_ENDTRACK.
void slider_moved(EditorState& s, HWND control, int code) {
  int index = slider_index(s, control);
  if (index < 0) return;
  if (code == TB_ENDTRACK) {
    // An end can come without any move before it; then no gesture is open and the host is told
    // nothing.
    if (s.dragging >= 0) effect_end_edit(*s.gp, s.dragging);
    s.dragging = -1;
    return;
  }
  // The first move opens the gesture, later moves of the same slider stay within it. Moving
  // another slider closes the old gesture first, so begin and end stay paired.
  if (s.dragging != index) {
    if (s.dragging >= 0) effect_end_edit(*s.gp, s.dragging);
    effect_begin_edit(*s.gp, index);
    s.dragging = index;
  }
  int pos = static_cast<int>(SendMessageA(control, TBM_GETPOS, 0, 0));
  effect_set_from_editor(*s.gp, index, param_normalized(index, pos));
  // Shows the step read back from the sound path, not the slider's position, so the text is what
  // is heard.
  show_value(s, index, gain_pan_step(s.gp->dsp, index));
}

void fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  // Lets callers pass an empty span, such as a bar at the floor level.
  if (right <= left) return;
  HBRUSH brush = CreateSolidBrush(colour);
  RECT r = {left, top, right, bottom};
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// Two bars, L above R: green to -18 dB, yellow to 0 dB, red above; a tick
// every 6 dB. Drawn into a memory bitmap first so it does not flicker.
void paint_meter(HWND hwnd, const EditorState* s) {
  PAINTSTRUCT ps;
  HDC screen = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  const int w = client.right, h = client.bottom;
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen DC: a fresh memory DC holds a monochrome bitmap, and one compatible with
  // it would have no colours.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  fill(dc, 0, 0, w, h, RGB(24, 24, 24));
  const int bar_left = 16, bar_width = w - bar_left - 2;
  // In a client area 360 pixels wide the bar is 342 long, which puts -18 dB at x = 234 and 0 dB at
  // x = 327.
  auto x_at = [&](float db) { return bar_left + static_cast<int>(meter_fraction(db) * bar_width + 0.5f); };
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(200, 200, 200));
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  for (int ch = 0; ch < 2; ++ch) {
    // With a height of 34 the bars cover rows 3 to 13 and 20 to 30, and the ticks below fit
    // between them in rows 15 to 18.
    const int top = 3 + ch * (h / 2), bottom = (ch + 1) * (h / 2) - 3;
    TextOutA(dc, 3, top, ch == 0 ? "L" : "R", 1);
    const float level = s ? s->level_db[ch] : METER_FLOOR_DB;
    const int end = x_at(level);
    fill(dc, bar_left, top, end < x_at(-18.0f) ? end : x_at(-18.0f), bottom, RGB(40, 200, 70));
    if (end > x_at(-18.0f)) fill(dc, x_at(-18.0f), top, end < x_at(0.0f) ? end : x_at(0.0f), bottom, RGB(230, 200, 40));
    if (end > x_at(0.0f)) fill(dc, x_at(0.0f), top, end, bottom, RGB(230, 50, 40));
  }
  // Whole multiples of 6 are exact in a float, so the loop reaches the top mark and the test for 0
  // dB holds.
  for (float db = METER_FLOOR_DB; db <= METER_TOP_DB; db += 6.0f)
    fill(dc, x_at(db), h / 2 - 2, x_at(db) + 1, h / 2 + 2, db == 0.0f ? RGB(255, 255, 255) : RGB(120, 120, 120));
  BitBlt(screen, 0, 0, w, h, dc, 0, 0, SRCCOPY);
  // GDI does not delete a bitmap while it is selected into a DC, so the old one goes back first.
  SelectObject(dc, old_bitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK meter_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers every pixel
    case WM_PAINT:
      // The meter has no state of its own; it draws the levels kept by its parent, the editor
      // window.
      paint_meter(hwnd, state_of(GetParent(hwnd)));
      return 0;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

HWND child(HWND parent, const char* cls, const char* text, DWORD style, int x, int y, int w, int h) {
  HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent, nullptr,
                           effect_module, nullptr);
  if (c) SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  return c;
}

// Stops at the first control that cannot be made. Those already made go when WM_CREATE fails and
// the window is destroyed.
bool make_controls(HWND hwnd, EditorState& s) {
  for (int i = 0; i < GP_PARAM_COUNT; ++i) {
    const int y = kRowTop + i * kRowHeight;
    if (!child(hwnd, "STATIC", param_name(i), SS_LEFT, kMargin, y + 7, 50, 18)) return false;
    s.slider[i] = child(hwnd, TRACKBAR_CLASSA, "", WS_TABSTOP | TBS_HORZ | TBS_BOTTOM | TBS_AUTOTICKS,
                        60, y, 240, 32);
    s.value[i] = child(hwnd, "STATIC", "", SS_RIGHT, 305, y + 7, EDITOR_WIDTH - 305 - kMargin, 18);
    if (!s.slider[i] || !s.value[i]) return false;
    SendMessageA(s.slider[i], TBM_SETRANGE, FALSE, MAKELPARAM(0, param_steps(i)));
    // Gain gets a tick every 72 steps (7.2 dB), pan and width every 20; a page is 36 or 10 steps.
    SendMessageA(s.slider[i], TBM_SETTICFREQ, param_steps(i) / 10, 0);
    SendMessageA(s.slider[i], TBM_SETPAGESIZE, 0, param_steps(i) / 20);
    const int step = gain_pan_step(s.gp->dsp, i);
    // Must follow TBM_SETRANGE: the trackbar limits a position to its current range, at first 0 to
    // 100, which would cut gain's default of 600.
    SendMessageA(s.slider[i], TBM_SETPOS, TRUE, step);
    show_value(s, i, step);
  }
  s.meter = child(hwnd, kMeterClass, "", 0, kMargin, kMeterTop, EDITOR_WIDTH - 2 * kMargin, kMeterHeight);
  if (!s.meter) return false;
  show_meter_text(s);
  return true;
}

LRESULT CALLBACK editor_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null until WM_NCCREATE has stored the pointer and again after WM_NCDESTROY, hence the checks
  // below.
  EditorState* s = state_of(hwnd);
  switch (message) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lparam);
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
      break;
    }
    case WM_CREATE:
      // -1 makes CreateWindowExA destroy the window and return null.
      return s && make_controls(hwnd, *s) ? 0 : -1;
    case WM_HSCROLL:
      if (s && lparam) slider_moved(*s, reinterpret_cast<HWND>(lparam), LOWORD(wparam));
      return 0;
    case WM_NCDESTROY:
      if (s) {
        // Closing in mid-drag still gives the host the end that matches its begin.
        if (s->dragging >= 0) effect_end_edit(*s->gp, s->dragging);
        if (s->gp->editor == hwnd) s->gp->editor = nullptr;  // also when the host took its window down first
        // Cleared before the memory goes, so a later message finds null and not a freed state.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        // The state was built by placement new in HeapAlloc memory, so it is destroyed and freed
        // in two steps.
        s->~EditorState();
        HeapFree(GetProcessHeap(), 0, s);
      }
      break;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

bool register_classes() {
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  wc.hInstance = effect_module;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpfnWndProc = editor_proc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kEditorClass;
  // The classes stay registered after an editor closes, so a second opening finds them there and
  // goes on.
  if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  wc.lpfnWndProc = meter_proc;
  wc.hbrBackground = nullptr;
  wc.lpszClassName = kMeterClass;
  return RegisterClassExA(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

HWND open_editor(HWND parent, GainPan& gp) {
  if (!parent || !register_classes()) return nullptr;
  void* memory = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(EditorState));
  if (!memory) return nullptr;
  // From CreateWindowExA on, the window owns this state and frees it; the caller keeps only the
  // handle.
  EditorState* s = new (memory) EditorState();
  s->gp = &gp;
  s->dragging = -1;
  s->level_db[0] = s->level_db[1] = METER_FLOOR_DB;
  s->last_tick = GetTickCount();
  gain_pan_take_peak(gp.dsp, 0);  // the meter starts from now
  gain_pan_take_peak(gp.dsp, 1);
  // On failure CreateWindowExA has sent WM_NCDESTROY, which freed s.
  return CreateWindowExA(WS_EX_CONTROLPARENT, kEditorClass, "GainPan", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                         0, EDITOR_WIDTH, EDITOR_HEIGHT, parent, nullptr, effect_module, s);
}

void idle_editor(HWND editor) {
  EditorState* s = state_of(editor);
  if (!s) return;
  for (int i = 0; i < GP_PARAM_COUNT; ++i) {
    const int step = gain_pan_step(s->gp->dsp, i);
    // The slider being dragged is left alone, so the host's value does not pull the thumb away
    // from the user.
    if (i == s->dragging || step == s->shown_step[i]) continue;
    // TBM_SETPOS sends no WM_HSCROLL, so the host's own change is not reported back to it as an
    // edit.
    SendMessageA(s->slider[i], TBM_SETPOS, TRUE, step);  // the host set it
    show_value(*s, i, step);
  }
  const DWORD now = GetTickCount();
  // Unsigned subtraction stays right when the tick count wraps: from 4294967291 to 5 gives 10 ms.
  const unsigned elapsed = now - s->last_tick;
  s->last_tick = now;
  bool moved = false;
  for (int ch = 0; ch < 2; ++ch) {
    const float level = meter_level(s->level_db[ch], gain_pan_take_peak(s->gp->dsp, ch), elapsed);
    moved = moved || level != s->level_db[ch];
    s->level_db[ch] = level;
  }
  // In silence both levels rest at the floor and nothing is redrawn.
  if (moved) {
    show_meter_text(*s);
    InvalidateRect(s->meter, nullptr, FALSE);
  }
}

void close_editor(HWND editor) {
  // The host may have destroyed its parent window, and this one with it, already.
  if (IsWindow(editor)) DestroyWindow(editor);
}

void unregister_editor_classes() {
  UnregisterClassA(kEditorClass, effect_module);
  UnregisterClassA(kMeterClass, effect_module);
}
