// The popup that holds the effect's editor (editor_host.h).
#include "editor_host.h"

namespace {

const char host_class[] = "TonebarrowEditorHost";
const UINT_PTR watch_timer = 1;
const UINT watch_ms = 50;  // how soon a vanished owner or a lost place is noticed

HWND host, owner_window;

// The owner's client area on the screen, and whether it shows.
bool owner_place(RECT& r) {
  GetClientRect(owner_window, &r);
  POINT corner = {0, 0};
  ClientToScreen(owner_window, &corner);
  OffsetRect(&r, corner.x, corner.y);
  return IsWindowVisible(owner_window) && !IsIconic(owner_window);
}

// Owned windows of another process outlive their owner under Wine (it only
// unhooks them): the window ends itself when its owner is gone.
bool owner_gone() {
  return !IsWindow(owner_window) || GetWindow(host, GW_OWNER) != owner_window;
}

LRESULT CALLBACK host_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_TIMER && wparam == watch_timer && hwnd == host) {
    if (owner_gone()) {
      editor_host_close();
    } else {
      editor_host_follow();  // also when a posted notice was lost in a modal loop of the effect's
    }
    return 0;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

bool register_class() {
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = host_proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);  // what a dialog's client shows
  wc.lpszClassName = host_class;
  return RegisterClassExA(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

HWND editor_host_open(HWND owner) {
  editor_host_close();
  if (!IsWindow(owner) || !register_class()) return nullptr;
  owner_window = owner;
  RECT r;
  owner_place(r);
  host = CreateWindowExA(WS_EX_TOOLWINDOW, host_class, "", WS_POPUP | WS_CLIPCHILDREN, r.left, r.top,
                         r.right - r.left, r.bottom - r.top, owner, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!host) return nullptr;
  SetTimer(host, watch_timer, watch_ms, nullptr);
  editor_host_follow();
  return host;
}

void editor_host_close() {
  HWND h = host;
  host = nullptr;
  owner_window = nullptr;
  if (h) DestroyWindow(h);
}

void editor_host_follow() {
  if (!host || owner_gone()) return;
  RECT want, now;
  const bool show = owner_place(want);
  GetWindowRect(host, &now);
  const bool shown = IsWindowVisible(host) != FALSE;
  // Right above the owner, as an owned window of its own process stays
  // (Wine raises owned windows with their owner, but leaves them in place
  // when the owner sinks).
  HWND above = GetWindow(owner_window, GW_HWNDPREV);
  const bool in_place = above == host;
  if (EqualRect(&want, &now) && show == shown && in_place) return;
  UINT flags = SWP_NOACTIVATE;
  if (show != shown) flags |= show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
  if (in_place) flags |= SWP_NOZORDER;
  SetWindowPos(host, above ? above : HWND_TOP, want.left, want.top, want.right - want.left, want.bottom - want.top,
               flags);
}
