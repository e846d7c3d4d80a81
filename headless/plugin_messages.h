// A message box a plug-in shows while plughost runs a job nobody watches
// (audio, output, config without its window) is the plug-in speaking to
// the user: its caption and text are kept as one readable line, it is
// answered as the user's Enter would answer it (its default button), and
// the command stops at its next step with exit 1 and no output, since the
// job would not be what was asked. The test host's modal watch hands such
// windows here, from the host thread or from its watcher thread.
#pragma once
#include <string>

// Installs the handler for the rest of the run.
void take_plugin_messages();

// Whether a plug-in has shown a window since the start. Any thread.
bool plugin_spoke();

// The first such window as one line of UTF-8 (how many more, if any):
// `the plug-in's message box "CAPTION" during func_x: TEXT (answered OK)`;
// a window that is not a message box (a dialog of other controls, an
// effect's editor) is `the plug-in's window "CAPTION" ...`.
std::string plugin_message_line();
