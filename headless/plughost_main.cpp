// plughost.exe: runs the editor's plug-ins without the editor, built on the
// test host library. Reads the command line, prints help, and hands over to
// one command; see command_line.cpp for the words and commands.h for the
// exit status.
#include <stdio.h>

#include "commands.h"
#include "plugin_messages.h"

int fail(const std::string& line) {
  fflush(stdout);
  fprintf(stderr, "plughost: %s\n", line.c_str());
  return 1;
}

int main(int argc, char** argv) {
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
  take_plugin_messages();  // a plug-in's message box: one line, answered, exit 1
  switch (cl.command) {
    case CMD_INFO: return run_info(cl);
    case CMD_AUDIO: return run_audio(cl);
    case CMD_OUTPUT: return run_output(cl);
    case CMD_CONFIG: return run_config(cl);
    case CMD_PARAMS: return run_params(cl);
    case CMD_LUA: return run_lua(cl);
    default: return 2;
  }
}
