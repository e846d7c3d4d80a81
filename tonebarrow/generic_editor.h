// The host's own editor for an effect that has parameters but no editor of
// its own: one row per parameter (its name, a trackbar for the value from 0
// to 1, the effect's display text and label) inside the "VST Editor" window
// of editor_window.cpp, which calls these where it would call the effect's
// editor. Host's thread, inside that window's modal loop.
#pragma once
#include <windows.h>

#include "../sdk/vst2.h"

// No effFlagsHasEditor, at least one parameter, both parameter calls, and
// not a 64-bit effect whose helper failed.
bool generic_editor_wanted(const AEffect* e);

// WM_INITDIALOG: makes the rows inside window and sizes it to them.
void generic_editor_open(HWND window, AEffect* e);

// The window's 20 ms timer: values and texts the effect changed itself (a
// change it reports with audioMasterAutomate, say) reach the rows.
void generic_editor_idle(AEffect* e);

// WM_CLOSE: the rows go; nothing calls the effect afterwards.
void generic_editor_close();
