// plughost.exe: runs the editor's plug-ins without the editor, built on the
// test host library. Reads the command line (as UTF-16, kept as UTF-8, so
// no name is bent to the ANSI code page on the way in), prints help, and
// hands over to one command; see command_line.cpp for the words and
// commands.h for the exit status.
#include <stdio.h>
#include <stdlib.h>

#include <new>

#include "code_pages.h"
#include "commands.h"
#include "plugin_loading.h"
#include "plugin_messages.h"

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

int wmain(int argc, wchar_t** argv) {
  std::set_new_handler(out_of_memory);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(wide_to_utf8(argv[i]));
  CommandLine cl;
  std::string error;
  if (!parse_command_line(args, cl, error)) {
    fail(error);
    return 2;
  }
  if (cl.command == CMD_VERSION) {
    print_out("plughost %s\n", PLUGHOST_VERSION);
    return 0;
  }
  if (cl.command == CMD_HELP || cl.help) {
    write_out(usage_text(cl.command));
    return 0;
  }
  take_plugin_messages();  // a plug-in's message box: one line, answered, exit 1
  remove_stale_private_copies();  // what a run that faulted left under the temporary folder
  int status = 1;
  switch (cl.command) {
    case CMD_INFO: status = run_info(cl); break;
    case CMD_AUDIO: status = run_audio(cl); break;
    case CMD_OUTPUT: status = run_output(cl); break;
    case CMD_CONFIG: status = run_config(cl); break;
    case CMD_PARAMS: status = run_params(cl); break;
    case CMD_LUA: status = run_lua(cl); break;
    default: return fail("no command to run");  // parse_command_line names one
  }
  // A box no command step reported (shown while a plug-in was freed at the
  // very end, say) still makes the run a failure.
  if (status == 0 && plugin_spoke()) status = fail(plugin_message_line() + " at the end of the run");
  return status;
}
