// plughost's command line: which command, and its options, checked for
// form only (files are opened later by the command itself). The words are
// fixed in the usage texts below; the program prints them for --help.
#pragma once
#include <string>
#include <vector>

#include "block_plan.h"
#include "effect_record.h"

enum Command { CMD_NONE, CMD_HELP, CMD_VERSION, CMD_INFO, CMD_AUDIO, CMD_OUTPUT, CMD_CONFIG, CMD_PARAMS, CMD_LUA };

struct IndexValue {
  int index;
  int value;
};

// One filter object of an audio chain: every option after its --filter.
struct FilterOptions {
  std::string path;
  std::vector<IndexValue> tracks, checks;
  std::string project_in, project_out;
};

// One control of a dialog and what to put in it (config --dialog-text).
struct ControlText {
  int id;
  std::string text;
};

struct CommandLine {
  Command command = CMD_NONE;
  bool help = false;              // "<command> --help"
  bool quiet = false;
  bool timing = false;            // audio: print where the time went
  FrameRate fps;
  // info
  std::string plugin;             // info's FILE, output's and config's --plugin
  // audio
  std::string in, out;            // also config's --in and --out, lua's --image/--out as image, out
  std::vector<FilterOptions> filters;
  // output
  std::string save, frames_dir, config;
  int pattern_frames = 0, pattern_w = 640, pattern_h = 360;  // --test-pattern N[xWxH]
  // config
  std::string filter;             // config --filter
  std::string project_in;         // config --filter's starting record
  std::vector<int> presses;       // --press N: the buttons pressed, in order, with no window
  std::vector<std::string> choices;  // --choose PATH: answers to the file dialogs, in order
  std::vector<ControlText> dialog_texts;  // config --plugin: the dialog filled in, then OK
  std::vector<IndexValue> dialog_checks;  // index: the control's id
  int rate = 0;                   // --rate HZ: the project's audio rate (or --in WAV's; 0: neither)
  // params
  std::string record;             // the effect host's record
  std::vector<ParamSetting> param_sets;
  // lua
  std::string script, image, lua_path;
};

// Parses args (without the program name). On failure gives one line for the
// user in error and answers false.
bool parse_command_line(const std::vector<std::string>& args, CommandLine& out, std::string& error);

// The usage text of a command (CMD_HELP or CMD_NONE: the whole program's).
const char* usage_text(Command c);
