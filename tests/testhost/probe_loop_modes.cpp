// A filter whose dialog leaves floating-point modes behind for the host,
// for the strict host's check of its window procedures. WM_COMMAND 101
// shows a dialog whose own timer switches on flush-to-zero; a message
// filter hook puts the host's modes back before each message the dialog's
// loop dispatches (so the host's timer tick finds them), but not before
// the messages that loop sends its owner, the host's window (WM_ENTERIDLE).
// 102 does the same and also puts them back before every sent message, as
// a well-built plug-in must. The dialog ends itself after ten ticks, and
// the host's modes are set again before the call returns.
#include <xmmintrin.h>

#include "probe_table.h"

namespace {

char name[] = "probe loop modes";
unsigned host_mxcsr;
HHOOK dispatched = nullptr, sent = nullptr;
int ticks = 0;

LRESULT CALLBACK on_dispatched(int code, WPARAM wp, LPARAM lp) {
  if (code >= 0) _mm_setcsr(host_mxcsr);
  return CallNextHookEx(dispatched, code, wp, lp);
}

LRESULT CALLBACK on_sent(int code, WPARAM wp, LPARAM lp) {
  if (code >= 0) _mm_setcsr(host_mxcsr);
  return CallNextHookEx(sent, code, wp, lp);
}

INT_PTR CALLBACK dialog_proc(HWND dlg, UINT m, WPARAM, LPARAM) {
  if (m == WM_INITDIALOG) {
    ticks = 0;
    SetTimer(dlg, 1, 10, nullptr);
    return TRUE;
  }
  if (m == WM_TIMER) {
    _mm_setcsr(_mm_getcsr() | 0x8040);
    if (++ticks == 10) EndDialog(dlg, 1);
    return TRUE;
  }
  return FALSE;
}

BOOL __cdecl func_WndProc(HWND hwnd, UINT m, WPARAM wp, LPARAM, void*, FILTER*) {
  if (m != WM_COMMAND || (LOWORD(wp) != 101 && LOWORD(wp) != 102)) return FALSE;
  host_mxcsr = _mm_getcsr();
  dispatched = SetWindowsHookExA(WH_MSGFILTER, on_dispatched, nullptr, GetCurrentThreadId());
  if (LOWORD(wp) == 102) sent = SetWindowsHookExA(WH_CALLWNDPROC, on_sent, nullptr, GetCurrentThreadId());
  DWORD words[6] = {WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 0, 0};
  reinterpret_cast<WORD*>(words)[7] = 100;
  reinterpret_cast<WORD*>(words)[8] = 60;
  DialogBoxIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(words), hwnd, dialog_proc, 0);
  if (sent) UnhookWindowsHookEx(sent);
  UnhookWindowsHookEx(dispatched);
  sent = dispatched = nullptr;
  _mm_setcsr(host_mxcsr);
  return FALSE;
}

FILTER_DLL table = [] {
  FILTER_DLL t = probe_table(name);
  t.func_WndProc = func_WndProc;
  return t;
}();

}  // namespace

extern "C" __declspec(dllexport) FILTER_DLL* __cdecl GetFilterTable() { return &table; }
