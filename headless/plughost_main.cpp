// plughost.exe: runs the editor's plug-ins without the editor, built on the
// test host library. Reads the command line, prints help, and hands over to
// one command; see command_line.cpp for the words and commands.h for the
// exit status.
#include <stdio.h>
#include <stdlib.h>

#include <new>

#include "commands.h"

int fail(const std::string& line) {
  fflush(stdout);
  fprintf(stderr, "plughost: %s\n", line.c_str());
  return 1;
}

namespace {

// A failed allocation of plughost's own (a plug-in's are its own) ends the
// run as a bad input does, at whatever point it happens: outputs in
// progress vanish with the process.
[[noreturn]] void out_of_memory() {
  fflush(stdout);
  fputs("plughost: out of memory\n", stderr);
  _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  std::set_new_handler(out_of_memory);
  std::vector<std::string> args(argv + 1, argv + argc);
  CommandLine cl;
  std::string error;
  if (!parse_command_line(args, cl, error)) {
    fprintf(stderr, "plughost: %s\n", error.c_str());
    return 2;
  }
  if (cl.command == CMD_HELP || cl.help) {
    fputs(usage_text(cl.command), stdout);
    return 0;
  }
  switch (cl.command) {
    case CMD_INFO: return run_info(cl);
    case CMD_AUDIO: return run_audio(cl);
    case CMD_OUTPUT: return run_output(cl);
    case CMD_CONFIG: return run_config(cl);
    case CMD_LUA: return run_lua(cl);
    default: return 2;
  }
}
