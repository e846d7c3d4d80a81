// The two buttons of the settings window: choosing an effect DLL through the
// host's file dialog, and the effect's own editor in a modal window built in
// memory. Host's thread; the editor's loop runs inside func_WndProc, so other
// host calls can arrive nested in it.
#pragma once
#include "../sdk/host_filter.h"

#define COMMAND_SELECT_EFFECT (MID_FILTER_BUTTON + 1)
#define COMMAND_SHOW_EDITOR (MID_FILTER_BUTTON + 2)

void handle_command(FILTER* fp, int id);

// Closes the editor window at once if it is open (its WM_CLOSE handling
// sends effEditClose); answers whether it was open.
bool request_editor_close();
