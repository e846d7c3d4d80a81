// The filter's settings window for `plughost config --filter`, laid out and
// painted (the button face behind the controls) as
// the editor does it: a scroll bar with its caption and value for every
// track bar, a check box or (default -1) a push button for every check.
// Moving a control sets the object's value and sends func_update as the
// editor does; a push button reaches func_WndProc as WM_COMMAND
// MID_FILTER_BUTTON + index. Every message of the window goes to
// func_WndProc through the test host's checked call; the dialogs a filter
// opens from it (a file chooser, an effect's editor) are for the user, not
// for a script, so the command that shows the window turns the modal watch
// off. One window at a time, on the main thread.
#pragma once
#include <string>

#include "filter_host.h"

// Fills obj.window with the controls and routes its messages; call after
// filter_init. The window's close only hides it, as in the editor.
bool settings_window_attach(FilterObject& obj);

// Shows the window and runs its messages until the user closes it.
void settings_window_run(FilterObject& obj);

// "--track 0=5 --check 0=1 ...": the values as the audio command takes them.
std::string settings_as_options(const FilterObject& obj);

// The host's open-file dialog (dlg_get_load_name) as a real one.
void use_interactive_file_dialog();
