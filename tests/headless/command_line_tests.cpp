// plughost's command line: each command's main forms, options belonging to
// the filter before them, and the mistakes it answers with one line.
#include <gtest/gtest.h>

#include <sstream>

#include "command_line.h"
#include "image_file.h"

namespace {

// Splits on whitespace through stream extraction: runs of spaces count as one, and quotes mean
// nothing, so a test line cannot hold an empty argument or a value with a space in it. An empty
// line gives an empty vector, which is how the "no command" case is made.
std::vector<std::string> words(const char* line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

// For lines that must parse. The first word is the command itself, with no program name before it.
// A refusal is reported with the line and the parser's message, but the test goes on with whatever
// cl holds: gtest's ASSERT macros need a function returning void, and this one returns a value.
CommandLine parsed(const char* line) {
  CommandLine cl;
  std::string error;
  EXPECT_TRUE(parse_command_line(words(line), cl, error)) << line << ": " << error;
  return cl;
}

// An option after --filter belongs to the nearest --filter before it, and filters keep the order
// given. Naming x.auf twice makes two separate entries, each with its own tracks and records.
TEST(CommandLine, AudioChainWithOptionsPerFilter) {
  CommandLine cl = parsed(
      "audio --in a.wav --out b.wav --fps 30000/1001 --quiet --timing --filter x.auf --track 0=3 --check 0=0 "
      "--project-in r1 --filter y.auf --filter x.auf --track 1=-5 --project-out r3");
  EXPECT_EQ(cl.command, CMD_AUDIO);
  EXPECT_EQ(cl.in, "a.wav");
  EXPECT_EQ(cl.out, "b.wav");
  // The rate stays an exact fraction, 30000 over 1001, and is not rounded to 29.97.
  EXPECT_EQ(cl.fps.num, 30000u);
  EXPECT_EQ(cl.fps.den, 1001u);
  EXPECT_TRUE(cl.quiet);
  EXPECT_TRUE(cl.timing);
  // ASSERT here, because the lines below index the list: with fewer than three entries they would
  // read past its end.
  ASSERT_EQ(cl.filters.size(), 3u);
  EXPECT_EQ(cl.filters[0].path, "x.auf");
  ASSERT_EQ(cl.filters[0].tracks.size(), 1u);
  EXPECT_EQ(cl.filters[0].tracks[0].index, 0);
  EXPECT_EQ(cl.filters[0].tracks[0].value, 3);
  ASSERT_EQ(cl.filters[0].checks.size(), 1u);
  // A check set to 0 is still an entry: switching a box off is a setting, not the same as leaving
  // it out.
  EXPECT_EQ(cl.filters[0].checks[0].value, 0);
  EXPECT_EQ(cl.filters[0].project_in, "r1");
  // No option stands between y.auf and the next --filter, so neither the 0=3 before it nor the
  // 1=-5 after it may end up here.
  EXPECT_TRUE(cl.filters[1].tracks.empty());
  EXPECT_EQ(cl.filters[2].path, "x.auf");
  EXPECT_EQ(cl.filters[2].tracks[0].index, 1);
  // A track's value may be negative; its index may not, as the -1=2 case among the mistakes shows.
  EXPECT_EQ(cl.filters[2].tracks[0].value, -5);
  EXPECT_EQ(cl.filters[2].project_out, "r3");
  // Without --fps the numerator is 30.
  EXPECT_EQ(parsed("audio --in a --out b --filter f").fps.num, 30u);
}

TEST(CommandLine, OutputConfigLuaInfoHelp) {
  // The pattern reads frames, then width, then height: 60x320x240 is 60 frames of 320 by 240.
  CommandLine o = parsed("output --plugin p.auo --save out.png --test-pattern 60x320x240 --config c.rec --fps 24");
  EXPECT_EQ(o.command, CMD_OUTPUT);
  EXPECT_EQ(o.pattern_frames, 60);
  EXPECT_EQ(o.pattern_w, 320);
  EXPECT_EQ(o.pattern_h, 240);
  EXPECT_EQ(o.config, "c.rec");
  EXPECT_EQ(o.fps.num, 24u);
  CommandLine d = parsed("output --plugin p.auo --save out.png --frames dir");
  EXPECT_EQ(d.frames_dir, "dir");
  // A bare count is enough: 5 sets the frames and the width falls back to 640.
  EXPECT_EQ(parsed("output --plugin p --save s --test-pattern 5").pattern_w, 640);
  EXPECT_EQ(parsed("config --filter f.auf --out r").filter, "f.auf");
  EXPECT_EQ(parsed("config --plugin p.auo --out r").plugin, "p.auo");
  CommandLine c = parsed("config --filter f.auf --project-in r0 --press 1 --choose a.dll --press 2 --out r");
  EXPECT_EQ(c.project_in, "r0");
  // Presses and choices go to two lists, each in the order given. The --choose between the two
  // presses does not split or reorder them.
  EXPECT_EQ(c.presses, (std::vector<int>{1, 2}));
  EXPECT_EQ(c.choices, (std::vector<std::string>{"a.dll"}));
  EXPECT_EQ(parsed("config --filter f.auf --rate 48000 --out r").rate, 48000);
  EXPECT_EQ(parsed("config --filter f.auf --in a.wav --out r").in, "a.wav");
  CommandLine g = parsed("config --plugin p.auo --dialog-text 100=_%03d --dialog-text 7= --dialog-check 101=1 --out r");
  ASSERT_EQ(g.dialog_texts.size(), 2u);
  // The split is at the equals sign and the text is kept as typed, percent sign included. An empty
  // text, as in 7=, is valid and gives an entry of its own.
  EXPECT_EQ(g.dialog_texts[0].id, 100);
  EXPECT_EQ(g.dialog_texts[0].text, "_%03d");
  EXPECT_EQ(g.dialog_texts[1].text, "");
  ASSERT_EQ(g.dialog_checks.size(), 1u);
  EXPECT_EQ(g.dialog_checks[0].index, 101);
  EXPECT_EQ(g.dialog_checks[0].value, 1);
  CommandLine p = parsed("params r.rec --set Gain=0.75 --set 2=1 --out s.rec");
  EXPECT_EQ(p.command, CMD_PARAMS);
  EXPECT_EQ(p.record, "r.rec");
  EXPECT_EQ(p.out, "s.rec");
  ASSERT_EQ(p.param_sets.size(), 2u);
  // The key stays text, so a name such as Gain and a number such as 2 are both accepted here. The
  // value 1 is the top of the range and allowed, while Gain=2 is refused among the mistakes.
  EXPECT_EQ(p.param_sets[0].key, "Gain");
  EXPECT_EQ(p.param_sets[1].value, 1.0f);
  CommandLine l = parsed("lua s.lua --image i.png --out o.png --lua-path d");
  EXPECT_EQ(l.script, "s.lua");
  EXPECT_EQ(l.image, "i.png");
  EXPECT_EQ(l.lua_path, "d");
  EXPECT_EQ(parsed("info x.auf").plugin, "x.auf");
  EXPECT_EQ(parsed("--help").command, CMD_HELP);
  // Help lifts the demand for --in, --out and --filter, which the same command without it is
  // refused for. The command is kept, so the usage text can be the one for audio; --help alone
  // gives CMD_HELP instead.
  CommandLine h = parsed("audio --help");
  EXPECT_EQ(h.command, CMD_AUDIO);
  EXPECT_TRUE(h.help);
  EXPECT_NE(std::string(usage_text(CMD_AUDIO)).find("--project-in"), std::string::npos);
}

// The help gives the largest picture as the image reader enforces it, and
// the formats lua writes.
TEST(CommandLine, HelpStatesThePictureLimitAndTheFormatsWritten) {
  // The expected words are built from the image reader's own constants, so changing a limit
  // without the help text fails here.
  std::string all = usage_text(CMD_HELP);
  EXPECT_NE(all.find("at most " + std::to_string(IMAGE_MAX_PIXELS) + " pixels"), std::string::npos) << all;
  EXPECT_NE(all.find(std::to_string(IMAGE_MAX_SIDE) + " a side"), std::string::npos) << all;
  std::string lua = usage_text(CMD_LUA);
  for (const char* ext : {".png", ".bmp", ".jpg"}) EXPECT_NE(lua.find(ext), std::string::npos) << ext;
}

TEST(CommandLine, MistakesGetOneLineEach) {
  // Each line holds one mistake, and says is a fragment looked for anywhere in the message.
  // Several sit just past a limit: 4000001 is one over the highest rate, 3x20 has two numbers
  // where one or three are allowed, and 99999999999 does not fit in 32 bits.
  struct Case {
    const char* line;
    const char* says;
  } cases[] = {
      {"", "no command"},
      {"play x", "unknown command play"},
      {"audio --out b --filter f", "--in IN.wav is missing"},
      {"audio --in a --filter f", "--out OUT.wav is missing"},
      {"audio --in a --out b", "no --filter"},
      {"audio --in a --out b --track 0=1 --filter f", "give --filter first"},
      {"audio --in a --out b --filter f --track 0", "not INDEX=VALUE"},
      {"audio --in a --out b --filter f --track x=1", "not INDEX=VALUE"},
      {"audio --in a --out b --filter f --track 0=99999999999", "not INDEX=VALUE"},
      {"audio --in a --out b --filter f --track -1=2", "not INDEX=VALUE"},
      {"audio --in a --out b --filter f --check", "--check needs a value"},
      {"audio --in a --in c --out b --filter f", "--in given twice"},
      {"audio --in a --out b --filter f --fps 0", "not a frame rate"},
      {"audio --in a --out b --filter f --fps 30 --fps 25", "--fps given twice"},
      {"audio --in a --out b --filter f --project-in r --project-in s", "--project-in given twice"},
      {"audio --in a --out b --filter f --gain 3", "unknown option --gain"},
      {"output --save s --test-pattern 3", "--plugin P.auo is missing"},
      {"output --plugin p --test-pattern 3", "--save NAME is missing"},
      {"output --plugin p --save s", "one of --frames DIR or --test-pattern"},
      {"output --plugin p --save s --frames d --test-pattern 3", "one of --frames DIR or --test-pattern"},
      {"output --plugin p --save s --test-pattern 3x0x5", "not N or NxWxH"},
      {"output --plugin p --save s --test-pattern 3x20", "not N or NxWxH"},
      {"config --out r", "one of --plugin P.auo or --filter"},
      {"config --plugin p --filter f --out r", "one of --plugin P.auo or --filter"},
      {"config --plugin p", "--out REC is missing"},
      {"config --filter f --press x --out r", "--press x: not a button number"},
      {"config --filter f --press -1 --out r", "not a button number"},
      {"config --filter f --choose a.dll --out r", "give --press N too"},
      {"config --plugin p --press 1 --out r", "are for a --filter"},
      {"config --plugin p --rate 48000 --out r", "are for a --filter"},
      {"config --filter f --rate 0 --out r", "--rate 0: not a sample rate in Hz"},
      {"config --filter f --rate 4000001 --out r", "not a sample rate in Hz (1 to 4000000)"},
      {"config --filter f --rate 48000 --rate 44100 --out r", "--rate given twice"},
      {"config --filter f --rate 48000 --in a.wav --out r", "not both"},
      {"config --plugin p --dialog-text x=1 --out r", "not ID=VALUE"},
      {"config --plugin p --dialog-text 0=a --out r", "not ID=VALUE"},
      {"config --plugin p --dialog-check 101=2 --out r", "a check box is 0 or 1"},
      {"config --filter f --dialog-check 101=1 --out r", "are for an output plug-in's dialog"},
      {"params", "REC, the effect host's record, is missing"},
      {"params r s", "one record only"},
      {"params r --set Gain", "--set Gain: not NAME=VALUE"},
      {"params r --set Gain=2", "not a value from 0 to 1"},
      {"params r --gain 1", "unknown option --gain"},
      {"lua --image i", "SCRIPT.lua is missing"},
      {"lua s.lua", "--image IN.png is missing"},
      {"lua s.lua t.lua --image i", "one script only"},
      {"info", "exactly one"},
      {"info a b", "exactly one"},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so nothing parsed from one line carries into the next.
    CommandLine cl;
    std::string error;
    // EXPECT rather than ASSERT, so one wrong case does not hide the ones after it.
    EXPECT_FALSE(parse_command_line(words(c.line), cl, error)) << c.line;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.line << ": said \"" << error << "\"";
    // The message must not break the line itself: expect_refusal counts exactly one newline on
    // stderr for a failing run.
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.line;
  }
}

}  // namespace
