// The helper's window that carries a 64-bit effect's editor on the screen:
// a frameless popup of this process, owned by tonebarrow's editor window
// and kept over its client area. The editor cannot be a child of
// tonebarrow's window: under Wine a window whose top-level window belongs to
// another process gets no window surface, so its painting never reaches the
// screen (it takes messages and the mouse all the same). Main thread only.
#pragma once
#include <windows.h>

// Makes the window over owner's client area, shown while owner is; the
// effect's editor goes inside it. Null when it cannot be made.
HWND editor_host_open(HWND owner);

// Ends the window and with it whatever the effect left inside; nothing
// when none is open. Also done by the window itself once its owner is gone
// (Wine does not end a window of another process with its owner).
void editor_host_close();

// Puts the window over the owner's client area again (tonebarrow posts
// BRIDGE_MSG_EDITOR_MOVED when its window moved, resized, showed or hid).
void editor_host_follow();
