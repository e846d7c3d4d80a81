// The host side of modal_script: armed by every plug-in call (host
// thread), so a window a plug-in shows inside a call is found even when the
// test queued nothing for it.
#pragma once
#include <windows.h>

void modal_watch_arm();
// After a plug-in call returns: reports windows of other threads that the
// watcher closed meanwhile (host thread only; elsewhere nothing).
void modal_watch_after_call();
// First thing in each of the host's window procedures: a message that
// reaches one while a plug-in call runs (a message its loop sends to the
// owner, WM_ENTERIDLE among them, which no timer of the host sees) must
// find the modes the host made the call with. Host thread.
void modal_check_host_modes(HWND hwnd, UINT message);

// What becomes of a window that appears with no action queued for it (a
// plug-in's message box that nobody scripted). The tests keep the default,
// null: the host fails the test and closes the window. A program in which
// such a window is the plug-in speaking to its user installs a handler
// instead. It gets each window once: on the host thread for a window of
// the host thread shown inside a plug-in call (during names the call), on
// the watcher thread for a window of any other thread (during is null),
// so it must be safe on both. It answers the window itself (for instance
// with modal_answer_default); the host then treats the window as an
// action's: still open 3 s later, it fails.
struct UnexpectedWindow {
  HWND hwnd;
  const char* during;
};
using UnexpectedWindowHandler = void (*)(const UnexpectedWindow& w);
// Installs handler (null: the tests' default) and answers the one before.
UnexpectedWindowHandler modal_unexpected_handler(UnexpectedWindowHandler handler);
