// What the tests of tonebarrow's windows read back: the pixels the screen
// shows (BitBlt from the screen's own DC, so what was drawn and never
// reached the screen does not count), and a short run of the thread's own
// messages (a window's timer among them), also from inside a modal action.
#pragma once
#include <windows.h>
#include <stdint.h>

#include <vector>

struct Picture {
  int w = 0, h = 0;
  std::vector<uint32_t> px;  // 0xRRGGBB, top row first
};

// The screen's pixels in r (screen coordinates); empty when r is.
Picture screen_picture_of(const RECT& r);
// A window's client area as the screen shows it.
Picture screen_client_picture(HWND window);
// How many colours p holds.
int colours(const Picture& p);

void pump_for(DWORD ms);
