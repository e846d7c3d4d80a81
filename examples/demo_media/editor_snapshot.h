// A picture of an effect's own editor: loads the effect DLL, opens its
// editor in a window of ours, feeds it a block of sound so its meter moves,
// and copies the window's pixels. Windows only; needs a display.
#pragma once
#include <string>

bool snapshot_editor(const std::string& effect_dll, const std::string& out_png);
