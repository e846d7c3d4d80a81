// Button 1 (choose an effect DLL) and button 2 (the effect's editor in a
// modal window from an in-memory template). Host's thread. The editor's
// modal loop runs inside func_WndProc: a project load or the shut-down can
// arrive nested in it and take the window down through request_editor_close
// before the effect goes.
#include "editor_window.h"

#include <windows.h>
#include <string.h>

#include "editor_modes.h"
#include "effect_bridge.h"
#include "effect_life.h"
#include "filter_state.h"
#include "generic_editor.h"
#include "ui_texts.h"

namespace {

char no_default_name[] = "";

const UINT_PTR idle_timer = 1;
bool generic_shown;  // the window holds the generic editor instead of the effect's

void select_effect(FILTER* fp) {
  if (!filter.handle) return;  // ended: nothing to load into
  if (!fp || !fp->exfunc || !fp->exfunc->dlg_get_load_name) return;
  char name[1024] = {};
  if (!fp->exfunc->dlg_get_load_name(name, text_effect_file_filter, no_default_name)) return;
  if (!set_record_path(filter.record, name, sizeof name)) {
    // The record cannot hold it: refused, the held effect and its values untouched.
    char text[LONG_NAME_TEXT_SIZE];
    format_long_name_refusal(text, name, sizeof name);
    MessageBoxA(nullptr, text, text_load_failure_caption, MB_OK);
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
  if (generic_shown) generic_editor_close();
  else if (filter.current_effect) dispatch(filter.current_effect, effEditClose);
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
      if (generic_shown && filter.current_effect) {
        generic_editor_open(hwnd, filter.current_effect);
      } else if (AEffect* e = filter.current_effect) {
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
      if (generic_shown) {
        if (filter.current_effect && !filter.editor_closing) generic_editor_idle(filter.current_effect);
        break;
      }
      if (filter.current_effect && !filter.editor_closing) dispatch(filter.current_effect, effEditIdle);
      break;
    case WM_WINDOWPOSCHANGED:  // a 64-bit effect's editor is a window of its helper kept over this one
      bridge_editor_moved(filter.current_effect);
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
  generic_shown = !(filter.current_effect->flags & effFlagsHasEditor);
  if (generic_shown && !generic_editor_wanted(filter.current_effect)) return;
  DWORD words[6] = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 0, 0, 0, 0};
  WORD* w = reinterpret_cast<WORD*>(words);
  w[7] = 100;  // width, offset 14
  w[8] = 100;  // height, offset 16
  editor_modes_begin();
  DialogBoxIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(words), owner,
                          editor_dialog_proc, reinterpret_cast<LPARAM>(filter.current_effect));
  editor_modes_end();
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
