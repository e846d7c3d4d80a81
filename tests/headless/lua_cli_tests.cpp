// plughost lua and info under Wine: a script over a picture with the real
// Kinmatch_Module (measuring, and painting its frame into the buffer that
// is written out), the globals the script sees, its errors, and info.
#include <ctype.h>
#include <string.h>

#include "cli_expect.h"
#include "image_file.h"

namespace {

// 8 x 6, every pixel blue 10, green 20, red 200, opaque.
Image reddish() {
  Image img;
  EXPECT_TRUE(image_alloc(img, 8, 6));
  for (int i = 0; i < 48; ++i) memcpy(img.bgra + i * 4, "\x0A\x14\xC8\xFF", 4);
  return img;
}

class Lua : public ::testing::Test {
 protected:
  std::string dir, in, out;
  void SetUp() override {
    dir = scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
    in = dir + "/in.png";
    out = dir + "/out.png";
    std::vector<uint8_t> png;
    ASSERT_TRUE(image_encode_png(reddish(), png));
    ASSERT_TRUE(write_bytes(in, png));
  }
  std::string script(const char* name, const std::string& text) {
    std::string p = dir + "/" + name;
    EXPECT_TRUE(write_bytes(p, std::vector<uint8_t>(text.begin(), text.end())));
    return p;
  }
};

TEST_F(Lua, ScriptMeasuresWithTheModuleAndItsFramePaintingIsWrittenOut) {
  std::string s = script("measure.lua",
                         "assert(w == 8 and h == 6, 'size ' .. w .. 'x' .. h)\n"
                         "assert(type(data) == 'userdata')\n"
                         "local K = require('Kinmatch_Module')\n"
                         "assert(K.SetColor(data, w, h, 0, 0, 4, 4, true, 0x00FF00, 1) == 1)\n"
                         "local r, g, b = K.GetColor()\n"
                         "assert(math.abs(r - 200) < 0.01 and math.abs(g - 20) < 0.01 and math.abs(b - 10) < 0.01,\n"
                         "       'colour ' .. r .. ' ' .. g .. ' ' .. b)\n"
                         "print('measured', r, g, b)\n");
  PlughostRun r = run_plughost({"lua", s, "--image", in, "--out", out, "--lua-path", KINMATCH_DIR});
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_NE(r.out.find("measured\t200\t20\t10"), std::string::npos) << r.out;
  std::vector<uint8_t> png;
  ASSERT_TRUE(read_bytes(out, png));
  Image got;
  std::string error;
  ASSERT_TRUE(image_decode(png.data(), png.size(), got, error)) << error;
  ASSERT_EQ(got.w, 8);
  ASSERT_EQ(got.h, 6);
  int green = 0, untouched = 0;
  for (int i = 0; i < 48; ++i) {
    const uint8_t* p = &got.bgra[i * 4];
    if (p[0] == 0 && p[1] == 255 && p[2] == 0) ++green;
    else if (p[0] == 10 && p[1] == 20 && p[2] == 200 && p[3] == 255) ++untouched;
  }
  EXPECT_GT(green, 0);
  EXPECT_EQ(green + untouched, 48);
  EXPECT_GT(untouched, 0);
}

TEST_F(Lua, WithoutOutTheScriptJustRuns) {
  std::string s = script("hello.lua", "print('hello', w * h)\n");
  PlughostRun r = run_plughost({"lua", s, "--image", in});
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_EQ(r.out, "hello\t48\r\n");  // stdout in text mode, as on Windows
}

// A script's strings are the editor's, code page 932 (here "色" in
// Shift-JIS); print, io.write and the standard files' own write put them
// on a pipe as UTF-8 (answering true, as Lua 5.1's writes do), and a file
// of the script's own gets its bytes as they are.
TEST_F(Lua, PrintAndWriteGiveShiftJisTextAsUtf8) {
  std::string own = dir + "/own.txt";
  std::string s = script("colour.lua", "print('\x90\x46', 1)\n"
                                       "assert(io.write('\x90\x46', 2, '\\n') == true)\n"
                                       "assert(io.stdout:write('\x90\x46', 3, '\\n') == true)\n"
                                       "io.stderr:write('\x90\x46', 4, '\\n')\n"
                                       "io.output('" + own + "')\n"
                                       "io.write('\x90\x46')\n"
                                       "io.stdout:write('\x90\x46', 5, '\\n')\n"
                                       "io.close()\n");
  PlughostRun r = run_plughost({"lua", s, "--image", in});
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_EQ(r.out, "色\t1\r\n色2\r\n色3\r\n色5\r\n");
  EXPECT_EQ(r.err, "色4\r\n");
  std::vector<uint8_t> b;
  ASSERT_TRUE(read_bytes(own, b));
  EXPECT_EQ(b, (std::vector<uint8_t>{0x90, 0x46}));
}

TEST_F(Lua, ErrorsGetOneLineAndNoPicture) {
  std::string syntax = script("syntax.lua", "local x = = 1\n");
  std::string fails = script("fails.lua", "error('two\\nlines')\n");
  std::string missing_module = script("mod.lua", "require('no_such_module_here')\n");
  std::string junk = dir + "/junk.png";
  write_bytes(junk, {'G', 'I', 'F', '8', '9'});
  std::string ok = script("ok.lua", "\n");
  std::string exits = script("exits.lua", "os.exit(2)\n");
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"lua", syntax, "--image", in, "--out", out}, "syntax.lua:1:"},
      {{"lua", fails, "--image", in, "--out", out}, "fails.lua:1: two lines"},
      {{"lua", missing_module, "--image", in, "--out", out}, "module 'no_such_module_here' not found"},
      {{"lua", ok, "--image", junk, "--out", out}, "junk.png: cannot decode it"},
      {{"lua", ok, "--image", dir + "/none.png", "--out", out}, "none.png: no such file"},
      {{"lua", dir + "/none.lua", "--image", in, "--out", out}, "none.lua: no such file"},
      {{"lua", ok, "--image", in, "--out", dir + "/no/dir/o.png"}, "cannot write there"},
      {{"lua", exits, "--image", in, "--out", out}, "exits.lua:1: os.exit is not available here"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.says);
    expect_refusal(run_plughost(k.args), 1, k.says, {out});
  }
}

TEST(Info, NamesTheTableAndRefusesTheWrongKind) {
  PlughostRun r = run_plughost({"info", CROSSMERE_AUF});
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_NE(r.out.find("audio filter Crossmere"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("track 0 Ch. default 0 range 0..16"), std::string::npos) << r.out;
  r = run_plughost({"info", FRAME_LOG_AUO});
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_NE(r.out.find("settings record: 8 bytes"), std::string::npos) << r.out;
  std::string copy = scratch("Info") + "/frame_log_as.auf";
  std::vector<uint8_t> dll;
  ASSERT_TRUE(read_bytes(FRAME_LOG_AUO, dll));
  ASSERT_TRUE(write_bytes(copy, dll));
  expect_refusal(run_plughost({"info", copy}), 1, "an output plug-in, not an audio filter", {});
  expect_refusal(run_plughost({"info", "x.dll"}), 1, "not a filter (.auf) or output (.auo) plug-in", {});
  expect_refusal(run_plughost({"info", copy + "x.auf"}), 1, "no such file", {});
}

// The digits of the "Exit status:" list of --help, in order.
std::string help_exit_codes(const std::string& help) {
  std::string codes;
  size_t at = help.find("Exit status:");
  while (at != std::string::npos) {
    at = help.find('\n', at);
    if (at == std::string::npos || help.compare(at + 1, 2, "  ") != 0 || !isdigit(help[at + 3])) break;
    codes += help[++at + 2];
  }
  return codes;
}

// The digits of the README's table of exit statuses, in order.
std::string readme_exit_codes() {
  std::vector<uint8_t> b;
  EXPECT_TRUE(read_bytes(README_MD, b));
  std::string text(b.begin(), b.end()), codes;
  size_t at = text.find("| exit status | meaning |");
  if (at == std::string::npos) return codes;
  at = text.find("\n|---|", at);
  while ((at = text.find('\n', at + 1)) != std::string::npos && text.compare(at + 1, 2, "| ") == 0 &&
         isdigit(text[at + 3]))
    codes += text[at + 3];
  return codes;
}

// Plug-ins' texts are code page 932; in a pipe they come out as UTF-8.
TEST(Info, PlugInTextsReachAPipeAsUtf8) {
  PlughostRun r = run_plughost({"info", CROSSMERE_AUF});
  ASSERT_EQ(r.code, 0u) << r.err;
  // The source is UTF-8, so the literal is the UTF-8 bytes.
  EXPECT_NE(r.out.find("  check 0 ルーティングへ出力 default 1"), std::string::npos) << r.out;
}

// The version is the VERSION file's; --help lists every exit status the
// program has; 2 is for a malformed command line only.
TEST(Info, VersionHelpAndTheCommandLinesOwnExitStatus) {
  PlughostRun r = run_plughost({"--version"});
  EXPECT_EQ(r.code, 0u);
  EXPECT_EQ(r.out, std::string("plughost ") + RELEASE_VERSION + "\r\n");
  r = run_plughost({"--help"});
  EXPECT_EQ(r.code, 0u);
  EXPECT_NE(r.out.find("plughost audio"), std::string::npos);
  for (const char* line : {"  0  done", "  1  an input", "  2  a malformed command line", "  3  a plug-in faulted",
                           "  4  output: the plug-in answered success but wrote no file"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  EXPECT_NE(r.out.find("UTF-8"), std::string::npos);
  EXPECT_EQ(help_exit_codes(r.out), readme_exit_codes());
  EXPECT_EQ(readme_exit_codes(), "01234");
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } malformed[] = {
      {{}, "no command"},
      {{"mix"}, "unknown command mix"},
      {{"--version", "info"}, "--version takes nothing"},
      {{"info"}, "give exactly one"},
      {{"output", "--plugin", "p.auo", "--save", "s", "--test-pattern", "0"}, "not N or NxWxH"},
      {{"audio", "--in", "a.wav", "--out", "b.wav", "--fps", "0", "--filter", "f.auf"}, "not a frame rate"},
      {{"lua", "s.lua"}, "--image IN.png is missing"},
      {{"config", "--plugin", "p.auo"}, "--out REC is missing"},
  };
  for (const Case& k : malformed) {
    SCOPED_TRACE(k.says);
    expect_refusal(run_plughost(k.args), 2, k.says, {});
  }
}

}  // namespace
