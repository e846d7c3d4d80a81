// The commands of plughost.exe, each answering the process's exit status
// (the table is in the usage text, command_line.cpp, and the README):
// 0 done, 1 an input, a plug-in or a file failed (one line on stderr),
// EXIT_NOTHING_WRITTEN an output job answered success but wrote nothing.
// 2 is the command line's alone (plughost_main.cpp), 3 the test host's
// (a plug-in faulted or broke the calling convention).
#pragma once
#include "command_line.h"
#include "console.h"

enum { EXIT_NOTHING_WRITTEN = 4 };

int run_info(const CommandLine& cl);
int run_audio(const CommandLine& cl);
int run_output(const CommandLine& cl);
int run_config(const CommandLine& cl);
int run_params(const CommandLine& cl);
int run_lua(const CommandLine& cl);
