// The effect's own editor: a child window with a slider per parameter, the
// value beside each, and a two-channel peak meter. Everything runs on the
// host's GUI thread, from the dispatcher's editor opcodes.
#pragma once
#include <windows.h>

struct GainPan;

#define EDITOR_WIDTH 380
#define EDITOR_HEIGHT 176

// Makes the editor inside parent; null when the window cannot be made.
HWND open_editor(HWND parent, GainPan& gp);
// Brings the sliders to values the host set and moves the meter.
void idle_editor(HWND editor);
void close_editor(HWND editor);
// Removes the window classes when the DLL goes away.
void unregister_editor_classes();
