// plughost lua and info under Wine: a script over a picture with the real
// Kinmatch_Module (measuring, and painting its frame into the buffer that
// is written out), the globals the script sees, its errors, and info.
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

TEST_F(Lua, ErrorsGetOneLineAndNoPicture) {
  std::string syntax = script("syntax.lua", "local x = = 1\n");
  std::string fails = script("fails.lua", "error('two\\nlines')\n");
  std::string missing_module = script("mod.lua", "require('no_such_module_here')\n");
  std::string junk = dir + "/junk.png";
  write_bytes(junk, {'G', 'I', 'F', '8', '9'});
  std::string ok = script("ok.lua", "\n");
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
  r = run_plughost({"--help"});
  EXPECT_EQ(r.code, 0u);
  EXPECT_NE(r.out.find("plughost audio"), std::string::npos);
  expect_refusal(run_plughost({}), 2, "no command", {});
}

}  // namespace
