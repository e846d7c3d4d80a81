// Button 1 (choose an effect DLL) and button 2 (the effect's editor in a
// modal window from an in-memory template). Host's thread. The editor's
// modal loop runs inside func_WndProc: a project load or the shut-down can
// arrive nested in it and take the window down through request_editor_close
// before the effect goes.
#include "editor_window.h"

#include <windows.h>
#include <string.h>

#include "effect_bridge.h"
#include "effect_life.h"
#include "filter_state.h"
#include "fp_modes.h"

namespace {

char effect_file_filter[] = "\x56\x53\x54\x83\x76\x83\x89\x83\x4f\x83\x43\x83\x93\x20\x28\x2a\x2e\x64\x6c\x6c\x29\0";  // VSTプラグイン (*.dll), then an empty string
char no_default_name[] = "";

const UINT_PTR idle_timer = 1;

// The editor's floating-point modes while the editor window is shown. The
// calls into the effect restore them by themselves (effect_calls.h), but
// the effect's own windows get messages straight from the modal loop, and
// one may change the modes there (an OpenGL editor's drawing does). The
// loop calls the message filter hook before it hands on each message, so
// every message, the editor's own included, starts in the editor's modes;
// inside a call into the effect (its own modal loop) they are left alone.
FpModes editor_modes;
HHOOK editor_modes_hook = nullptr;

LRESULT CALLBACK restore_editor_modes(int code, WPARAM wparam, LPARAM lparam) {
  if (code >= 0 && !inside_effect_call()) set_fp_modes(editor_modes);
  return CallNextHookEx(editor_modes_hook, code, wparam, lparam);
}

void select_effect(FILTER* fp) {
  if (!filter.handle) return;  // ended: nothing to load into
  if (!fp || !fp->exfunc || !fp->exfunc->dlg_get_load_name) return;
  char name[1024] = {};
  if (!fp->exfunc->dlg_get_load_name(name, effect_file_filter, no_default_name)) return;
  if (!set_record_path(filter.record, name, sizeof name)) {
    // The record cannot hold it: refused, the held effect and its values untouched.
    char text[LONG_NAME_TEXT_SIZE];
    format_long_name_refusal(text, name, sizeof name);
    MessageBoxA(nullptr, text, load_failure_caption, MB_OK);
    return;
  }
  unload_effect();
  if (load_effect() != LOAD_OK) {
    report_load_failure();
    return;
  }
  // Parameters stay as recorded; the new effect starts from its defaults.
  allocate_buffers(filter.input_buffers, filter.cached_num_inputs, filter.current_block_size);
  allocate_buffers(filter.output_buffers, filter.cached_num_outputs, filter.current_block_size);
}

// Sizes the window so its client area fits the editor, at least 100 x 100.
void fit_editor(HWND hwnd, AEffect* e) {
  ERect* rect = nullptr;
  dispatch(e, effEditGetRect, 0, &rect);
  if (!rect) return;  // no size given: the template's 100 x 100 dialog units
  int width = rect->right - rect->left, height = rect->bottom - rect->top;
  RECT r;
  SetRect(&r, 0, 0, width < 100 ? 100 : width, height < 100 ? 100 : height);
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE)));
  SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE);
}

void close_editor(HWND hwnd) {
  KillTimer(hwnd, idle_timer);
  if (filter.current_effect) dispatch(filter.current_effect, effEditClose);
  filter.editor_closing = false;
  EndDialog(hwnd, 1);
  filter.editor_open = false;
  if (filter.handle) filter.handle->editor_window = nullptr;
}

INT_PTR CALLBACK editor_dialog_proc(HWND hwnd, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      if (filter.handle) filter.handle->editor_window = hwnd;
      SetWindowTextA(hwnd, "VST Editor");
      SetTimer(hwnd, idle_timer, 20, nullptr);
      if (AEffect* e = filter.current_effect) {
        dispatch(e, effEditOpen, 0, hwnd);
        if (bridge_failed(e)) {  // a 64-bit effect's helper died opening its editor: nothing to show
          KillTimer(hwnd, idle_timer);
          EndDialog(hwnd, 0);
          if (filter.handle) filter.handle->editor_window = nullptr;
          break;
        }
        fit_editor(hwnd, e);
      }
      filter.editor_open = true;
      break;
    case WM_TIMER:
      if (filter.current_effect && !filter.editor_closing) dispatch(filter.current_effect, effEditIdle);
      break;
    case WM_CLOSE:
      // A close already carried out (a second WM_CLOSE in the queue) sends nothing again.
      if (filter.editor_open && filter.handle && filter.handle->editor_window == hwnd) close_editor(hwnd);
      break;
  }
  return FALSE;
}

// The 24-byte template: popup with caption, system menu, modal frame,
// centred; no controls, menu, class or title; 100 x 100 dialog units.
void show_editor(HWND owner) {
  if (!(filter.current_effect->flags & effFlagsHasEditor)) return;
  DWORD words[6] = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 0, 0, 0, 0};
  WORD* w = reinterpret_cast<WORD*>(words);
  w[7] = 100;  // width, offset 14
  w[8] = 100;  // height, offset 16
  editor_modes = current_fp_modes();
  editor_modes_hook = SetWindowsHookExA(WH_MSGFILTER, restore_editor_modes, nullptr, GetCurrentThreadId());
  DialogBoxIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(words), owner,
                          editor_dialog_proc, reinterpret_cast<LPARAM>(filter.current_effect));
  if (editor_modes_hook) UnhookWindowsHookEx(editor_modes_hook);
  editor_modes_hook = nullptr;
  set_fp_modes(editor_modes);  // whatever the effect's windows did in the last message
}

}  // namespace

bool request_editor_close() {
  if (!filter.editor_open) return false;
  filter.editor_closing = true;
  HWND window = filter.handle ? filter.handle->editor_window : nullptr;
  if (window) SendMessageA(window, WM_CLOSE, 0, 0);
  // A window that could not take the message is gone all the same.
  filter.editor_open = false;
  filter.editor_closing = false;
  return true;
}

void handle_command(FILTER* fp, int id) {
  if (id == COMMAND_SELECT_EFFECT) {
    select_effect(fp);
  } else if (id == COMMAND_SHOW_EDITOR) {
    if (filter.handle && !filter.editor_open && filter.current_effect) show_editor(fp ? fp->hwnd : nullptr);
  }
}
