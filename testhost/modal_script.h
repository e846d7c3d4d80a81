// Scripts for plug-ins that sit in modal loops of their own (a message box,
// a dialog from a resource or an in-memory template, the plug-in's own
// window with its own loop). Everything here runs on the host thread: a
// thread timer of the host fires inside whichever message loop is running,
// and while a plug-in call is in progress it looks for a new visible
// top-level window of the thread that the host did not make; the next
// queued action gets it. Actions may read and drive the window and make
// nested host calls (filter_proc_audio, host_project_save, ...).
//
// A window that appears with no action queued is recorded, closed by the
// host and fails the test (host_fail), so a stray message box never hangs a
// run; so does a window still open a few seconds after its action ran.
// Windows of any other thread of the process (a box a plug-in's own thread
// shows, even while the host thread waits for that thread inside a call)
// are never handed to actions: a watcher thread closes each one as it
// appears and the host thread reports it as a failure when the plug-in call
// returns, at its next tick or in modal_finish. A program that is not a
// test may hand all such windows to a handler of its own instead
// (modal_unexpected_handler, modal_watch.h).
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Queued: runs once, for the next modal window that appears.
void modal_expect(std::function<void(HWND)> action);

// After the plug-in call has returned: actions left unused fail the test.
struct ModalReport {
  int actions_run = 0;
  std::vector<std::string> failures;  // also sent to host_fail
};
ModalReport modal_finish();

// Calls modal_finish when the scope ends.
struct ModalScope {
  ModalScope() = default;
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;
  ~ModalScope() { modal_finish(); }
};

// What a window shows, texts as ANSI bytes (Shift-JIS on code page 932).
struct ModalControl {
  HWND hwnd = nullptr;
  int id = 0;
  std::string cls;   // "Button", "Edit", "Static", ...
  std::string text;
  DWORD style = 0, ex_style = 0;
  RECT rect = {};    // in the dialog's client coordinates
};
struct ModalWindow {
  HWND hwnd = nullptr;
  std::string caption;
  std::string cls;   // "#32770" for a dialog or message box
  DWORD style = 0, ex_style = 0;
  RECT window = {};  // screen coordinates
  RECT client = {};  // GetClientRect
  std::vector<ModalControl> controls;  // direct children, in z (tab) order
};
ModalWindow modal_read(HWND hwnd);

// The first control whose text / id matches, or null.
const ModalControl* modal_find_text(const ModalWindow& w, const std::string& text);
const ModalControl* modal_find_id(const ModalWindow& w, int id);

// Driving as a user would; a missing or disabled control fails the test.
void modal_set_text(HWND dlg, int id, const std::string& bytes);  // WM_SETTEXT
void modal_set_check(HWND dlg, int id, bool on);  // clicks when the state differs
void modal_press(HWND dlg, int id);               // a button click (BM_CLICK)
void modal_close(HWND dlg);                       // WM_CLOSE
void modal_key(HWND dlg, UINT vk);                // VK_ESCAPE, VK_RETURN to the focus

// The id of the button Enter presses in a dialog or message box: its
// default (DM_GETDEFID), else a button styled BS_DEFPUSHBUTTON; 0 for none.
// Safe from any thread (it only sends to the window with a timeout).
int modal_default_button(HWND dlg);
// Answers as the user's Enter would: the default button's command is
// posted to the window; a window without one gets WM_CLOSE (its close
// box). Answers the id pressed, 0 for the close. Safe from any thread.
int modal_answer_default(HWND dlg);

// The host's own windows are never taken for a plug-in's.
void modal_mark_host_window(HWND hwnd);

// A program where a user drives the plug-ins' windows (not a test) turns
// the watch off, keeping every other check of the calls. On by default.
void modal_watch_enable(bool on);
