/*
 * Turns a filter's track and check tables into child controls, then puts its own window procedure
 * in front of the window. From then on a message first updates the object's values and notifies
 * the filter, next goes to the filter's func_WndProc, and last gets default handling. The
 * file-scope pointer set while attaching ties the procedure, the value labels and the file dialog
 * to one object, so attaching must come before the message loop.
 */
#include "settings_window.h"

#include <windows.h>
#include <commdlg.h>

#include <string.h>

#include "aligned_call.h"
#include "modal_watch.h"

namespace {

// Sizes are in pixels. A control's id is its base plus its index, so 14002 is track bar 2 and
// 15002 its value label.
enum { ROW = 28, MARGIN = 8, WIDTH = 380, CHECK_ID = 13000, TRACK_ID = 14000, VALUE_ID = 15000 };

// The window procedure reads through this pointer, so the object must outlive its window.
FilterObject* shown = nullptr;  // the one object whose window runs

void show_value(HWND hwnd, int i) {
  // TRUE prints the bits as signed, so a track at -5 reads "-5" despite the cast.
  SetDlgItemInt(hwnd, VALUE_ID + i, static_cast<UINT>(shown->track[i]), TRUE);
}

// The editor's own handling of its controls, before the filter sees the message.
void on_controls(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  FILTER* fp = shown->fp();
  if (m == WM_HSCROLL && lp) {
    int i = GetDlgCtrlID(reinterpret_cast<HWND>(lp)) - TRACK_ID;
    if (i < 0 || i >= fp->track_n) return;
    SCROLLINFO si = {};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(reinterpret_cast<HWND>(lp), SB_CTL, &si);
    int v = si.nPos;
    switch (LOWORD(wp)) {
      case SB_LINELEFT: --v; break;
      case SB_LINERIGHT: ++v; break;
      case SB_PAGELEFT: v -= 10; break;
      case SB_PAGERIGHT: v += 10; break;
      // nTrackPos holds the full 32-bit drag position; the message itself carries only 16 bits.
      case SB_THUMBTRACK: case SB_THUMBPOSITION: v = si.nTrackPos; break;
      default: return;
    }
    // With a range of 0 to 100, a page right from 95 gives 105 and ends at 100.
    v = v < fp->track_s[i] ? fp->track_s[i] : v > fp->track_e[i] ? fp->track_e[i] : v;
    SetScrollPos(reinterpret_cast<HWND>(lp), SB_CTL, v, TRUE);
    // Scroll messages that leave the value as it was, such as the release after a drag, send no
    // second update.
    if (v != shown->track[i]) {
      shown->track[i] = v;
      show_value(hwnd, i);
      filter_update(*shown, FILTER_UPDATE_STATUS_TRACK + i);
    }
  } else if (m == WM_COMMAND && HIWORD(wp) == BN_CLICKED) {
    int i = LOWORD(wp) - CHECK_ID;
    if (i < 0 || i >= fp->check_n) return;
    // An automatic check box has already flipped when the click arrives, so this reads the new
    // state.
    shown->check[i] = IsDlgButtonChecked(hwnd, LOWORD(wp)) == BST_CHECKED ? 1 : 0;
    filter_update(*shown, FILTER_UPDATE_STATUS_CHECK + i);
  }
}

LRESULT CALLBACK settings_proc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  modal_check_host_modes(hwnd, m);
  if (!shown || hwnd != shown->window) return DefWindowProcA(hwnd, m, wp, lp);
  on_controls(hwnd, m, wp, lp);
  FILTER* fp = shown->fp();
  if (fp->func_WndProc) plugin_call_as("func_WndProc", fp->func_WndProc, hwnd, m, wp, lp, shown->editp, fp);
  // Default handling would destroy the window; hiding it ends settings_window_run and leaves it
  // intact.
  if (m == WM_CLOSE) {
    ShowWindow(hwnd, SW_HIDE);
    return 0;
  }
  if (m == WM_ERASEBKGND) {  // the test host's window class has no brush; the editor's windows are dialogs
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(reinterpret_cast<HDC>(wp), &r, GetSysColorBrush(COLOR_BTNFACE));
    return 1;
  }
  return DefWindowProcA(hwnd, m, wp, lp);
}

HWND child(FilterObject& obj, const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id) {
  return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, obj.window,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
}

// The filter's own extra room: x and y, added to the controls' size when
// they carry FILTER_WINDOW_SIZE_ADD, otherwise the whole client size.
int room(int v, int controls) {
  // With controls 380 wide, an added 40 gives 420; without the flag, 300 gives 380 and 500 stays
  // 500.
  if ((v & FILTER_WINDOW_SIZE_ADD) == FILTER_WINDOW_SIZE_ADD) return controls + (v & 0xFFFF);
  return v > controls ? v : controls;
}

BOOL __cdecl open_file_dialog(LPSTR name, LPSTR filter, LPSTR def) {
  if (!name) return FALSE;
  // The dialog takes its initial file name from this buffer, so it must hold a string even without
  // def.
  name[0] = 0;
  if (def) {
    strncpy(name, def, 1023);
    name[1023] = 0;
  }
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = shown ? shown->window : nullptr;
  ofn.lpstrFilter = filter;
  ofn.lpstrFile = name;
  ofn.nMaxFile = 1024;  // the editor's buffer
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  return GetOpenFileNameA(&ofn) ? TRUE : FALSE;
}

}  // namespace

void use_interactive_file_dialog() { host_exfunc.dlg_get_load_name = open_file_dialog; }

bool settings_window_attach(FilterObject& obj) {
  FILTER* fp = obj.fp();
  // Set before the rows are built, because show_value reads the track values through it.
  shown = &obj;
  int y = MARGIN;
  for (int i = 0; i < fp->track_n; ++i, y += ROW) {
    child(obj, "STATIC", fp->track_name[i], SS_LEFT, MARGIN, y + 2, 90, 20, -1);
    HWND bar = child(obj, "SCROLLBAR", "", SBS_HORZ, 100, y, 200, 20, TRACK_ID + i);
    SetScrollRange(bar, SB_CTL, fp->track_s[i], fp->track_e[i], FALSE);
    SetScrollPos(bar, SB_CTL, obj.track[i], TRUE);
    child(obj, "STATIC", "", SS_RIGHT, 305, y + 2, 60, 20, VALUE_ID + i);
    show_value(obj.window, i);
  }
  for (int i = 0; i < fp->check_n; ++i, y += ROW) {
    bool button = fp->check_default[i] < 0;
    HWND c = child(obj, "BUTTON", fp->check_name[i], button ? BS_PUSHBUTTON : BS_AUTOCHECKBOX, MARGIN, y,
                   WIDTH - 2 * MARGIN, 24, button ? MID_FILTER_BUTTON + i : CHECK_ID + i);
    if (!button) SendMessageA(c, BM_SETCHECK, obj.check[i] ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  // Two track bars and one check leave y at 8 + 3 * 28 = 92, so the controls need 100 pixels of
  // height.
  RECT r = {0, 0, room(fp->x, WIDTH), room(fp->y, y + MARGIN)};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongA(obj.window, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongA(obj.window, GWL_EXSTYLE)));
  SetWindowPos(obj.window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
  // Swapped in last, so messages sent while the controls are built do not reach the filter through
  // settings_proc.
  SetWindowLongPtrA(obj.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(settings_proc));
  return true;
}

void settings_window_run(FilterObject& obj) {
  ShowWindow(obj.window, SW_SHOW);
  MSG msg;
  // Visibility is tested before each wait, so a close handled in the last dispatch ends the loop
  // instead of blocking in GetMessageA.
  while (IsWindow(obj.window) && IsWindowVisible(obj.window) && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (IsDialogMessageA(obj.window, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

std::string settings_as_options(const FilterObject& obj) {
  const FILTER* fp = obj.fp();
  std::string s;
  for (int i = 0; i < fp->track_n; ++i) s += " --track " + std::to_string(i) + "=" + std::to_string(obj.track[i]);
  for (int i = 0; i < fp->check_n; ++i)
    if (fp->check_default[i] >= 0) s += " --check " + std::to_string(i) + "=" + std::to_string(obj.check[i]);
  // Drops the leading space; substr(1) on an empty string would throw.
  return s.empty() ? s : s.substr(1);
}
