// A plug-in's message box during plughost audio and output: one readable
// line (UTF-8) with its caption and text, the box answered with its
// default button, exit 1, and no output.
#include <string.h>

#include "cli_expect.h"
#include "plugin_dll.h"
#include "wav_bytes.h"

namespace {

class Message : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override { dir = scratch(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
};

std::string text_of(const std::string& path) {
  std::vector<uint8_t> b;
  read_bytes(path, b);
  return std::string(b.begin(), b.end());
}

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

}  // namespace
