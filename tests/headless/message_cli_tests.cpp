// A plug-in's message box during plughost audio, output, info and lua: one
// readable line (UTF-8) with its caption and text, the box answered with
// its default button, exit 1, and no output.
#include <string.h>

#include "cli_expect.h"
#include "image_file.h"
#include "plugin_dll.h"
#include "wav_bytes.h"

namespace {

class Message : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override { dir = scratch(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
};

// tonebarrow's record naming an effect DLL that is no longer there.
std::vector<uint8_t> record_naming(const std::string& dll) {
  std::vector<uint8_t> r(784, 0);
  memcpy(r.data(), dll.data(), dll.size());
  const float rate = 44100;
  const int32_t block = 1024;
  memcpy(r.data() + 776, &rate, 4);
  memcpy(r.data() + 780, &block, 4);
  return r;
}

TEST_F(Message, TonebarrowsLoadFailureDuringAudioIsOneLineAndExit1) {
  std::string in = dir + "/in.wav", out = dir + "/out.wav", rec = dir + "/moved.rec";
  std::string moved = host_path(dir + "/moved/effect.dll");
  ASSERT_TRUE(write_bytes(in, WavBytes().riff().fmt(2, 44100).data(std::vector<int16_t>(4410 * 2, 100)).done()));
  ASSERT_TRUE(write_bytes(rec, record_naming(moved)));
  PlughostRun r = run_plughost({"audio", "--in", in, "--out", out, "--filter", TONEBARROW_AUF, "--project-in", rec});
  expect_refusal(r, 1, u8"message box \"ロード失敗\" during func_project_load: エフェクトのロードに失敗しました / " + moved +
                           " (answered OK); " + out + " not written",
                 {out});
}

// The box's default is its second button, No: the plug-in gets No, and
// the job is aborted at the next question.
TEST_F(Message, AnOutputPlugInsQuestionIsAnsweredWithItsDefaultButton) {
  std::string log = dir + "/job.txt", rec = dir + "/ask.rec";
  const int32_t ask[2] = {0x474F4C46, 9000};
  ASSERT_TRUE(write_bytes(rec, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(ask),
                                                    reinterpret_cast<const uint8_t*>(ask) + 8)));
  PlughostRun r = run_plughost({"output", "--plugin", FRAME_LOG_AUO, "--save", log, "--test-pattern", "5x8x8",
                                "--config", rec});
  expect_refusal(r, 1, u8"message box \"確認\" during func_output: 続けますか / ? (answered", {});
  EXPECT_NE(r.err.find("; the job was aborted"), std::string::npos) << r.err;
  std::string got = text_of(log);
  EXPECT_NE(got.find("frame 0 "), std::string::npos) << got;
  EXPECT_NE(got.find("asked 7\n"), std::string::npos) << got;  // IDNO
  EXPECT_EQ(got.find("frame 1 "), std::string::npos) << got;
}

// A DLL that greets the user from DllMain, loaded by info and by a Lua
// script (package.loadlib runs the same DllMain): nothing is printed and
// no picture written.
TEST_F(Message, ABoxDuringInfoOrLuaIsOneLineAndExit1) {
  std::string png = dir + "/in.png", out = dir + "/out.png", lua = dir + "/loads.lua";
  Image pixel;
  ASSERT_TRUE(image_alloc(pixel, 1, 1));
  const uint8_t bgra[4] = {1, 2, 3, 255};
  memcpy(pixel.bgra, bgra, sizeof bgra);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(image_encode_png(pixel, bytes));
  ASSERT_TRUE(write_bytes(png, bytes));
  const std::string load = "assert(package.loadlib([[" + host_path(PROBE_LOAD_BOX_AUF) + "]], 'GetFilterTable'))\n";
  ASSERT_TRUE(write_bytes(lua, std::vector<uint8_t>(load.begin(), load.end())));
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"info", PROBE_LOAD_BOX_AUF}, "message box \"probe load box\" during DllMain (loading): loaded (answered OK); nothing printed"},
      {{"lua", lua, "--image", png, "--out", out},
       "message box \"probe load box\" during the Lua script: loaded (answered OK); " + out + " not written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    PlughostRun r = run_plughost(c.args);
    expect_refusal(r, 1, c.says, {out});
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
