// The commands of plughost.exe, each answering the process's exit status:
// 0 done, 1 an input, a plug-in or a file failed (one line on stderr).
#pragma once
#include "command_line.h"

int run_info(const CommandLine& cl);
int run_audio(const CommandLine& cl);
int run_output(const CommandLine& cl);
int run_config(const CommandLine& cl);
int run_params(const CommandLine& cl);
int run_lua(const CommandLine& cl);

// "plughost: " + line on stderr; answers 1.
int fail(const std::string& line);
