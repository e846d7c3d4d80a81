/*
 * Turns the program's argument words into one filled CommandLine, or into a single error line.
 * parse_command_line settles the command word and any request for help first, then hands a Parser,
 * standing on the word after the command, to that command's own parse function. Those functions
 * share one shape: a loop that matches an option, lets Parser::value step onto the word after it,
 * and once all words are read checks what is missing or contradictory, since options may come in
 * any order. Nothing here opens a file or loads a plug-in, so limits that depend on a plug-in's
 * table are left to the commands.
 */
#include "command_line.h"

#include "wav_file.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

namespace {

// The usage texts are plain text that no parser reads, so a new option or a changed limit has to
// be edited both here and in the matching parse function.
const char USAGE_AUDIO[] =
    "plughost audio --in IN.wav --out OUT.wav [--fps 30] [--quiet] [--timing]\n"
    "               --filter A.auf [--track I=V ...] [--check I=V ...]\n"
    "                              [--project-in REC] [--project-out REC]\n"
    "               [--filter B.auf ...]\n"
    "  Runs a 16-bit PCM WAV file through a chain of audio filters, one video frame's\n"
    "  worth of samples a block at --fps (an integer, a decimal such as 29.97, or N/D\n"
    "  such as 30000/1001), frame numbers from 0. Each --filter makes a new filter\n"
    "  object; the options after it are its own. The same DLL may come several times:\n"
    "  its objects share one loaded module, unless the filter keeps a project record\n"
    "  (ex_data), whose further objects each run on a temporary copy of the DLL,\n"
    "  with the files beside it named after it (its base name, then anything but a\n"
    "  letter or digit: tonebarrow_bridge64.exe for tonebarrow.auf).\n"
    "  --track/--check I=V set track bar or check box I (from 0) to the integer V.\n"
    "  --project-in loads the object's project record from REC before the run,\n"
    "  --project-out saves it to REC after the run. --timing prints the time spent\n"
    "  in each object's calls and the host's own.\n";

const char USAGE_OUTPUT[] =
    "plughost output --plugin P.auo --save NAME (--frames DIR | --test-pattern N[xWxH])\n"
    "                [--config REC] [--fps 30] [--quiet]\n"
    "  Runs an output job: the frames are the images of DIR in name order (numbers by\n"
    "  value, case ignored: img2 before img10; all of one size), or N generated frames\n"
    "  of W x H (640x360 unless given). --config hands the plug-in a settings record\n"
    "  saved by 'plughost config'. Ctrl+C aborts.\n"
    "  NAME's folder must exist. A job the plug-in calls a success but after which no\n"
    "  file in that folder is new or changed ends with a warning and exit status 4.\n";

const char USAGE_CONFIG[] =
    "plughost config --plugin P.auo [--dialog-text ID=TEXT ...] [--dialog-check ID=0|1 ...] --out REC\n"
    "plughost config --filter A.auf [--project-in REC0] [--rate HZ | --in IN.wav] --out REC\n"
    "plughost config --filter A.auf [--project-in REC0] [--rate HZ | --in IN.wav]\n"
    "                --press N [--choose PATH] [--press N ...] --out REC\n"
    "  Shows an output plug-in's settings dialog, or a filter's settings window, and\n"
    "  saves the settings record (the filter's project record) to REC once it is\n"
    "  closed; for a filter it also prints its track and check values as audio\n"
    "  options. Needs a display. --project-in starts the filter from the record REC0.\n"
    "  The filter's project has the audio rate HZ (--rate) or IN.wav's (--in); with\n"
    "  neither it is 44100 Hz.\n"
    "  With --press no window is shown: N presses the filter's button N (its check N\n"
    "  that is a push button; tonebarrow's 1 chooses the effect), each --press in\n"
    "  order, and each --choose answers the next file dialog the editor would show\n"
    "  for a press, with PATH, made full as the dialog gives it. With --dialog-text\n"
    "  or --dialog-check nobody needs to answer the output plug-in's dialog: the\n"
    "  control of that id gets the text, or its check box is set on (1) or off (0),\n"
    "  then the dialog's OK is pressed.\n";

const char USAGE_PARAMS[] =
    "plughost params REC [--set NAME=VALUE | --set INDEX=VALUE ...] [--out REC2]\n"
    "  Lists the parameters of the effect that the effect host's project record REC\n"
    "  (tonebarrow's) names: index, name, the effect's own display text and the\n"
    "  value, with the record's values given to the effect first. --set gives a\n"
    "  parameter, by its index from 0 or its name, a value from 0 to 1 (VST 2's\n"
    "  range); the record is then saved to REC2, or back to REC. Needs no display.\n";

const char USAGE_LUA[] =
    "plughost lua SCRIPT.lua --image IN.png [--out OUT.png] [--lua-path DIR]\n"
    "  Runs SCRIPT with Lua 5.1. The script sees the picture as the globals data\n"
    "  (32-bit blue, green, red, alpha, top row first), w and h, and can\n"
    "  require(\"Kinmatch_Module\") from next to plughost.exe or from DIR. The\n"
    "  buffer is written to OUT after the script, as its extension says: .png,\n"
    "  .bmp (both with alpha) or .jpg/.jpeg (quality 95, without alpha). What the\n"
    "  script prints (print, io.write, io.stdout:write, io.stderr:write) is taken\n"
    "  as text in the ANSI code page and printed as plughost's own. A message box\n"
    "  that a module or a DLL the script loads shows ends the run with exit 1, and\n"
    "  OUT is not written.\n";

const char USAGE_INFO[] =
    "plughost info FILE.auf|FILE.auo\n"
    "  Loads a plug-in as the editor does and prints what its table holds.\n";

// The 16384 a side quoted here is also the literal bound parse_pattern puts on W and H; a change
// to one needs the other.
const char USAGE_ALL[] =
    "plughost: runs the editor's plug-ins without the editor.\n"
    "\n"
    "plughost --help | plughost --version | plughost COMMAND --help\n"
    "plughost info FILE.auf|FILE.auo\n"
    "plughost audio --in IN.wav --out OUT.wav [--fps 30] --filter A.auf [...] [--filter B.auf ...]\n"
    "plughost output --plugin P.auo --save NAME (--frames DIR | --test-pattern N[xWxH]) [--config REC]\n"
    "plughost config (--plugin P.auo | --filter A.auf [--press N --choose PATH ...]) --out REC\n"
    "plughost params REC [--set NAME=VALUE ...] [--out REC2]\n"
    "plughost lua SCRIPT.lua --image IN.png [--out OUT.png] [--lua-path DIR]\n"
    "\n"
    "Pictures (lua --image, output --frames, --test-pattern) are PNG, JPEG, BMP, GIF\n"
    "(its first frame), TGA or 8-bit PGM/PPM, of at most 33554432 pixels (8192x4096,\n"
    "7680x4320) and 16384 a side.\n"
    "\n"
    "Exit status:\n"
    "  0  done\n"
    "  1  an input, a file or a plug-in failed (one line on stderr says which)\n"
    "  2  a malformed command line (unknown command or option, missing or ill-formed value)\n"
    "  3  a plug-in faulted or broke the calling convention (the line names the call)\n"
    "  4  output: the plug-in answered success but wrote no file in the save folder\n"
    "\n"
    "Outputs are written under a temporary name and renamed when complete.\n"
    "File names may hold any character. A name handed to a plug-in (the DLLs, output's\n"
    "--save, lua's --lua-path) must be exact in the system's ANSI code page, as the\n"
    "editor's would; one that is not is refused.\n"
    "Texts, the plug-ins' own included, go to a console as Unicode and to pipes and\n"
    "files as UTF-8. Progress (the media's time and percent) shows only when stderr\n"
    "is a console.\n";

// The state of one parse. It holds references, so the argument vector, the CommandLine and the
// error string must outlive it; the parse functions write straight into the caller's CommandLine,
// which is therefore partly filled when they answer false.
struct Parser {
  const std::vector<std::string>& args;
  // Index of the word being looked at. Each loop steps it by one and value() by one more, so after
  // an option with a value the loop lands on the next option.
  size_t at;
  CommandLine& cl;
  std::string& error;

  // Answers false whatever it is given, so that a caller can record the message and give up in one
  // return statement.
  bool fail(const std::string& what) {
    error = what;
    return false;
  }
  // The value after option opt, into dst (which must still be empty).
  bool value(const std::string& opt, std::string& dst) {
    // An empty word counts as no value. That keeps an empty string free to mean "not given", which
    // the test for a repeated option below and the checks for missing options after the loops both
    // rely on.
    if (at + 1 >= args.size() || args[at + 1].empty()) return fail(opt + " needs a value");
    if (!dst.empty()) return fail(opt + " given twice");
    // The word is taken whatever it looks like, a leading dash included. The caller's reference to
    // the option's name still points at the option afterwards, as only the index moves, so later
    // messages can quote it.
    dst = args[++at];
    return true;
  }
};

// Decimal only, the whole string, within lo..hi; out is left alone on failure. The empty string
// needs its own test because strtol would give 0 with end at the terminator, which looks like a
// clean parse.
bool parse_int(const std::string& s, long lo, long hi, int& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  // strtol reports an out-of-range number only through errno and never clears it, so a stale value
  // would refuse a good number. The test matters where long is 32 bits, as on Windows: 3000000000
  // comes back clamped to LONG_MAX, which equals INT_MAX and would pass the range check.
  errno = 0;
  long v = strtol(s.c_str(), &end, 10);
  if (errno || *end || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

bool parse_index_value(const std::string& s, IndexValue& out) {
  // Splits at the first equals sign: "3=-20" gives index 3 and value -20, while "=5" and "3=" fail
  // on their empty half. The limit of 1023 is only a coarse one; apply_settings compares the index
  // with the filter's own track or check count once the DLL is loaded.
  size_t eq = s.find('=');
  return eq != std::string::npos && parse_int(s.substr(0, eq), 0, 1023, out.index) &&
         parse_int(s.substr(eq + 1), INT_MIN, INT_MAX, out.value);
}

// "N" or "NxWxH".
bool parse_pattern(const std::string& s, CommandLine& cl) {
  size_t x1 = s.find('x');
  // With no x the whole string is the frame count, and the width and height keep the values they
  // had.
  if (x1 == std::string::npos) return parse_int(s, 1, 1000000, cl.pattern_frames);
  size_t x2 = s.find('x', x1 + 1);
  if (x2 == std::string::npos) return false;
  // For "10x640x360" x1 is 2 and x2 is 6, which cuts out "10", "640" and "360". A further x, as in
  // "10x640x360x2", stays in the last piece and parse_int refuses it there.
  return parse_int(s.substr(0, x1), 1, 1000000, cl.pattern_frames) &&
         parse_int(s.substr(x1 + 1, x2 - x1 - 1), 1, 16384, cl.pattern_w) &&
         parse_int(s.substr(x2 + 1), 1, 16384, cl.pattern_h);
}

bool parse_fps(Parser& p, const std::string& opt) {
  // The text goes into a fresh local, so value() cannot notice a repeated option here; the callers
  // keep fps_seen for that.
  std::string v;
  if (!p.value(opt, v)) return false;
  if (!parse_frame_rate(v.c_str(), p.cl.fps)) return p.fail(opt + " " + v + ": not a frame rate (30, 29.97, 30000/1001)");
  return true;
}

bool parse_audio(Parser& p) {
  CommandLine& cl = p.cl;
  bool fps_seen = false;
  for (; p.at < p.args.size(); ++p.at) {
    const std::string& a = p.args[p.at];
    // Looked up anew for each word, because adding a filter may move the vector's elements and
    // would leave an older pointer dangling. It is null until the first --filter.
    FilterOptions* f = cl.filters.empty() ? nullptr : &cl.filters.back();
    if (a == "--in") {
      if (!p.value(a, cl.in)) return false;
    } else if (a == "--out") {
      if (!p.value(a, cl.out)) return false;
    } else if (a == "--fps") {
      if (fps_seen) return p.fail("--fps given twice");
      fps_seen = true;
      if (!parse_fps(p, a)) return false;
    } else if (a == "--quiet") {
      cl.quiet = true;
    } else if (a == "--timing") {
      cl.timing = true;
    } else if (a == "--filter") {
      // The entry is added before its value is read, so its path starts empty and --filter may be
      // repeated, even with the same DLL. Options that follow attach to this entry until the next
      // --filter.
      cl.filters.emplace_back();
      if (!p.value(a, cl.filters.back().path)) return false;
    } else if (a == "--track" || a == "--check" || a == "--project-in" || a == "--project-out") {
      if (!f) return p.fail(a + " belongs to a filter: give --filter first");
      if (a == "--project-in" || a == "--project-out") {
        if (!p.value(a, a == "--project-in" ? f->project_in : f->project_out)) return false;
        // Goes through the loop's own step, which moves past the value just taken.
        continue;
      }
      // A fresh string each time lets --track and --check repeat; the settings are kept in the
      // order given, and apply_settings applies them in that order, all tracks before all checks.
      std::string v;
      IndexValue iv;
      if (!p.value(a, v)) return false;
      if (!parse_index_value(v, iv)) return p.fail(a + " " + v + ": not INDEX=VALUE (integers, index from 0)");
      (a == "--track" ? f->tracks : f->checks).push_back(iv);
    } else {
      return p.fail("audio: unknown option " + a);
    }
  }
  if (cl.in.empty()) return p.fail("audio: --in IN.wav is missing");
  if (cl.out.empty()) return p.fail("audio: --out OUT.wav is missing");
  if (cl.filters.empty()) return p.fail("audio: no --filter given");
  return true;
}

bool parse_output(Parser& p) {
  CommandLine& cl = p.cl;
  bool fps_seen = false, pattern_seen = false;
  for (; p.at < p.args.size(); ++p.at) {
    const std::string& a = p.args[p.at];
    if (a == "--plugin") {
      if (!p.value(a, cl.plugin)) return false;
    } else if (a == "--save") {
      if (!p.value(a, cl.save)) return false;
    } else if (a == "--frames") {
      if (!p.value(a, cl.frames_dir)) return false;
    } else if (a == "--config") {
      if (!p.value(a, cl.config)) return false;
    } else if (a == "--test-pattern") {
      std::string v;
      // A flag rather than a look at pattern_frames, since it must also tell the check after the
      // loop whether a pattern was asked for.
      if (pattern_seen) return p.fail("--test-pattern given twice");
      pattern_seen = true;
      if (!p.value(a, v)) return false;
      if (!parse_pattern(v, cl)) return p.fail("--test-pattern " + v + ": not N or NxWxH");
    } else if (a == "--fps") {
      if (fps_seen) return p.fail("--fps given twice");
      fps_seen = true;
      if (!parse_fps(p, a)) return false;
    } else if (a == "--quiet") {
      cl.quiet = true;
    } else {
      return p.fail("output: unknown option " + a);
    }
  }
  if (cl.plugin.empty()) return p.fail("output: --plugin P.auo is missing");
  if (cl.save.empty()) return p.fail("output: --save NAME is missing");
  // The two sides are equal when both sources were given (false and false) or neither was (true
  // and true), so just one of them passes.
  if (cl.frames_dir.empty() == !pattern_seen) return p.fail("output: give one of --frames DIR or --test-pattern N");
  return true;
}

bool parse_config(Parser& p) {
  CommandLine& cl = p.cl;
  for (; p.at < p.args.size(); ++p.at) {
    const std::string& a = p.args[p.at];
    if (a == "--plugin") {
      if (!p.value(a, cl.plugin)) return false;
    } else if (a == "--filter") {
      if (!p.value(a, cl.filter)) return false;
    } else if (a == "--out") {
      if (!p.value(a, cl.out)) return false;
    } else if (a == "--project-in") {
      if (!p.value(a, cl.project_in)) return false;
    } else if (a == "--press") {
      std::string v;
      int n = 0;
      if (!p.value(a, v)) return false;
      if (!parse_int(v, 0, 255, n)) return p.fail("--press " + v + ": not a button number (the check's index, from 0)");
      // Presses and choices go into two separate lists, each in its own order; how they were
      // interleaved on the command line is not kept.
      cl.presses.push_back(n);
    } else if (a == "--dialog-text" || a == "--dialog-check") {
      std::string v;
      if (!p.value(a, v)) return false;
      // Only the first equals sign divides, so a text may contain more of them: "1001=a=b" sets
      // control 1001 to "a=b". "1001=" is accepted too and gives an empty text.
      size_t eq = v.find('=');
      int id = 0, on = 0;
      if (eq == std::string::npos || !parse_int(v.substr(0, eq), 1, 65535, id))
        return p.fail(a + " " + v + ": not ID=VALUE (the control's id, from 1)");
      if (a == "--dialog-text") {
        cl.dialog_texts.push_back(ControlText{id, v.substr(eq + 1)});
      } else {
        // The same ID=VALUE split serves both options, but a check box takes only 0 or 1 after it.
        if (!parse_int(v.substr(eq + 1), 0, 1, on)) return p.fail(a + " " + v + ": a check box is 0 or 1");
        cl.dialog_checks.push_back(IndexValue{id, on});
      }
    } else if (a == "--choose") {
      std::string v;
      if (!p.value(a, v)) return false;
      cl.choices.push_back(v);
    } else if (a == "--rate") {
      std::string v;
      // Zero stands for "no rate given", which works because the range below starts at 1.
      if (cl.rate) return p.fail("--rate given twice");
      if (!p.value(a, v)) return false;
      if (!parse_int(v, 1, WAV_MAX_RATE, cl.rate))
        return p.fail("--rate " + v + ": not a sample rate in Hz (1 to " + std::to_string(WAV_MAX_RATE) + ")");
    } else if (a == "--in") {
      if (!p.value(a, cl.in)) return false;
    } else {
      return p.fail("config: unknown option " + a);
    }
  }
  // Equal emptiness means both or neither was named. The checks after this one depend on it: from
  // here on exactly one of plugin and filter is set.
  if (cl.plugin.empty() == cl.filter.empty()) return p.fail("config: give one of --plugin P.auo or --filter A.auf");
  if (cl.out.empty()) return p.fail("config: --out REC is missing");
  // Options for the other kind of plug-in are refused rather than ignored, here and in the dialog
  // check further down.
  if (!cl.plugin.empty() && (!cl.project_in.empty() || !cl.presses.empty() || !cl.choices.empty() || cl.rate || !cl.in.empty()))
    return p.fail("config: --project-in, --press, --choose, --rate and --in are for a --filter");
  if (cl.rate && !cl.in.empty()) return p.fail("config: give --rate HZ or --in IN.wav, not both");
  if (!cl.filter.empty() && (!cl.dialog_texts.empty() || !cl.dialog_checks.empty()))
    return p.fail("config: --dialog-text and --dialog-check are for an output plug-in's dialog (--plugin)");
  if (!cl.choices.empty() && cl.presses.empty())
    return p.fail("config: --choose answers the file dialog of a button: give --press N too");
  return true;
}

bool parse_params(Parser& p) {
  CommandLine& cl = p.cl;
  for (; p.at < p.args.size(); ++p.at) {
    const std::string& a = p.args[p.at];
    if (a == "--set") {
      std::string v, why;
      ParamSetting s;
      if (!p.value(a, v)) return false;
      // Whether the setting names a real parameter is not decided here, as the effect is not
      // loaded yet; why carries the reason for a malformed one.
      if (!parse_param_setting(v, s, why)) return p.fail("--set " + v + ": " + why);
      cl.param_sets.push_back(s);
    } else if (a == "--out") {
      if (!p.value(a, cl.out)) return false;
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      return p.fail("params: unknown option " + a);
    } else if (cl.record.empty()) {
      cl.record = a;
    } else {
      return p.fail("params: one record only (" + a + ")");
    }
  }
  // A missing --out is no error: the record then goes back to REC, as the usage text says.
  if (cl.record.empty()) return p.fail("params: REC, the effect host's record, is missing");
  return true;
}

bool parse_lua(Parser& p) {
  CommandLine& cl = p.cl;
  for (; p.at < p.args.size(); ++p.at) {
    const std::string& a = p.args[p.at];
    if (a == "--image") {
      if (!p.value(a, cl.image)) return false;
    } else if (a == "--out") {
      if (!p.value(a, cl.out)) return false;
    } else if (a == "--lua-path") {
      if (!p.value(a, cl.lua_path)) return false;
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      return p.fail("lua: unknown option " + a);
    } else if (cl.script.empty()) {
      cl.script = a;
    } else {
      return p.fail("lua: one script only (" + a + ")");
    }
  }
  // Only the script and the picture are required; --out and --lua-path may be left empty.
  if (cl.script.empty()) return p.fail("lua: SCRIPT.lua is missing");
  if (cl.image.empty()) return p.fail("lua: --image IN.png is missing");
  return true;
}

// Parser::fail for the checks made before there is a Parser.
bool fail_with(std::string& error, const std::string& what) {
  error = what;
  return false;
}

}  // namespace

const char* usage_text(Command c) {
  switch (c) {
    case CMD_INFO: return USAGE_INFO;
    case CMD_AUDIO: return USAGE_AUDIO;
    case CMD_OUTPUT: return USAGE_OUTPUT;
    case CMD_CONFIG: return USAGE_CONFIG;
    case CMD_PARAMS: return USAGE_PARAMS;
    case CMD_LUA: return USAGE_LUA;
    // Anything without a text of its own, plain --help included, gets the summary of all commands.
    default: return USAGE_ALL;
  }
}

bool parse_command_line(const std::vector<std::string>& args, CommandLine& out, std::string& error) {
  // Starts from the defaults, since value() would take strings left from an earlier parse for
  // options given twice.
  out = CommandLine{};
  error.clear();
  if (args.empty()) {
    error = "no command (plughost --help lists them)";
    return false;
  }
  const std::string& c = args[0];
  if (c == "--help" || c == "-h" || c == "help") {
    out.command = CMD_HELP;
    return true;
  }
  if (c == "--version") {
    if (args.size() != 1) return fail_with(error, "--version takes nothing after it");
    out.command = CMD_VERSION;
    return true;
  }
  static const struct { const char* word; Command command; } commands[] = {
      {"info", CMD_INFO}, {"audio", CMD_AUDIO}, {"output", CMD_OUTPUT}, {"config", CMD_CONFIG},
      {"params", CMD_PARAMS}, {"lua", CMD_LUA}};
  for (const auto& k : commands)
    if (c == k.word) out.command = k.command;
  // Still CMD_NONE means no word in the table matched, as the reset above left it so.
  if (out.command == CMD_NONE) {
    error = "unknown command " + c + " (plughost --help lists them)";
    return false;
  }
  // Help wins wherever it stands and before any option is checked, so "audio --in --help" shows
  // the audio usage instead of an error. It also means neither word can serve as an option's
  // value.
  for (size_t i = 1; i < args.size(); ++i)
    if (args[i] == "--help" || args[i] == "-h") {
      out.help = true;
      return true;
    }
  // Starts at 1, past the command word.
  Parser p{args, 1, out, error};
  switch (out.command) {
    case CMD_INFO:
      if (args.size() != 2) return p.fail("info: give exactly one FILE.auf or FILE.auo");
      out.plugin = args[1];
      return true;
    case CMD_AUDIO: return parse_audio(p);
    case CMD_OUTPUT: return parse_output(p);
    case CMD_CONFIG: return parse_config(p);
    case CMD_PARAMS: return parse_params(p);
    case CMD_LUA: return parse_lua(p);
    default: return false;
  }
}
