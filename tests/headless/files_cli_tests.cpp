// plughost's own files under the names and paths a user may have (under
// Wine, code page 932): names the ANSI code page has no exact form for, or
// only a look-alike ('é' best-fits to 'e', '¥' to the separator '\'), read
// and written under their true names; names a plug-in must be handed,
// refused when they would change on the way; paths past MAX_PATH; and the
// user's files beside an output, which plughost's temporaries never touch.
#include <string.h>

#include "cli_expect.h"
#include "wav_bytes.h"

namespace {

std::vector<int16_t> tone(int seed) {
  std::vector<int16_t> s(2 * 4410);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>((i * 131 + seed * 7919) % 50000 - 25000);
  return s;
}

std::vector<int16_t> negated(std::vector<int16_t> s) {
  for (int16_t& v : s) v = static_cast<int16_t>(-v);
  return s;
}

std::vector<int16_t> samples_of(const std::string& path) {
  std::vector<uint8_t> b;
  if (!read_bytes(path, b) || b.size() < 44) return {};
  std::vector<int16_t> s((b.size() - 44) / 2);
  memcpy(s.data(), b.data() + 44, s.size() * 2);
  return s;
}

std::vector<uint8_t> bytes_of(const std::string& path) {
  std::vector<uint8_t> b;
  read_bytes(path, b);
  return b;
}

const std::vector<uint8_t> mine = {'m', 'i', 'n', 'e'};

class Files : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override { dir = scratch(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
  void wav(const std::string& path, const std::vector<int16_t>& s) {
    ASSERT_TRUE(write_bytes(path, WavBytes().riff().fmt(2, 44100).data(s).done())) << path;
  }
};

TEST_F(Files, NamesWithoutAnAnsiFormAreReadAndWrittenUnderTheirOwn) {
  wav(dir + "/cafe.wav", tone(1));
  wav(dir + "/café.wav", tone(2));
  wav(dir + "/price¥100.wav", tone(3));
  ASSERT_TRUE(write_bytes(dir + "/resume.wav", mine));
  PlughostRun r = run_plughost({"audio", "--in", dir + "/café.wav", "--out", dir + "/résumé.wav", "--filter", PROBE_AUF});
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_EQ(samples_of(dir + "/résumé.wav"), negated(tone(2)));
  EXPECT_EQ(bytes_of(dir + "/resume.wav"), mine);
  EXPECT_NE(r.out.find("résumé.wav: "), std::string::npos) << r.out;  // the name as given, in UTF-8
  r = run_plughost({"audio", "--in", dir + "/price¥100.wav", "--out", dir + "/価格¥.wav", "--filter", PROBE_AUF});
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_EQ(samples_of(dir + "/価格¥.wav"), negated(tone(3)));
}

// The output plug-in is handed the save name in ANSI, as the editor hands
// it: a name that would change is refused before anything is written; one
// with an exact form (Japanese, under 932) reaches it whole.
TEST_F(Files, NamesForAPlugInMustBeExactInTheAnsiCodePage) {
  CreateDirectoryW(wide_path(dir + "/price").c_str(), nullptr);
  DeleteFileW(wide_path(dir + "/price/100.txt").c_str());  // scratch() keeps subfolders' files
  std::vector<uint8_t> dll;
  ASSERT_TRUE(read_bytes(FRAME_LOG_AUO, dll));
  ASSERT_TRUE(write_bytes(dir + "/logé.auo", dll));
  ASSERT_TRUE(write_bytes(dir + "/loge.auo", dll));
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> not_written;  // the name, and what it would have been bent to
  } cases[] = {
      {{"output", "--plugin", FRAME_LOG_AUO, "--save", dir + "/résumé.txt", "--test-pattern", "2"},
       {dir + "/résumé.txt", dir + "/resume.txt"}},
      {{"output", "--plugin", FRAME_LOG_AUO, "--save", dir + "/price¥100.txt", "--test-pattern", "2"},
       {dir + "/price¥100.txt", dir + "/price/100.txt"}},
      {{"output", "--plugin", dir + "/logé.auo", "--save", dir + "/job.txt", "--test-pattern", "2"}, {dir + "/job.txt"}},
      {{"audio", "--in", dir + "/x.wav", "--out", dir + "/o.wav", "--filter", dir + "/logé.auo"}, {dir + "/o.wav"}},
  };
  wav(dir + "/x.wav", tone(1));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args[4]);
    expect_refusal(run_plughost(k.args), 1, "no exact form in the system's code page (932)", k.not_written);
  }
  std::string script = dir + "/s.lua";
  ASSERT_TRUE(write_bytes(script, {'\n'}));
  std::string png = dir + "/i.png";
  ASSERT_TRUE(write_bytes(png, {}));
  expect_refusal(run_plughost({"lua", script, "--image", png, "--lua-path", dir + "/modulé"}), 1, "no exact form", {});

  std::string log = dir + "/ログ.txt";
  PlughostRun r = run_plughost({"output", "--plugin", FRAME_LOG_AUO, "--save", log, "--test-pattern", "2x4x4"});
  ASSERT_EQ(r.code, 0u) << r.err;
  std::vector<uint8_t> b = bytes_of(log);
  EXPECT_EQ(std::string(b.begin(), b.end()).substr(0, 11), "job 4 4 2 3");
}

// A folder nest past MAX_PATH (about 330 characters), the input in it and
// the output beside it.
TEST_F(Files, PathsPastMaxPath) {
  std::string deep = dir;
  for (char c = 'a'; c < 'f'; ++c) {
    deep += "/" + std::string(60, c);
    // scratch() empties the test's folder of files, not of folders.
    ASSERT_TRUE(CreateDirectoryW(wide_path(deep).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  }
  DeleteFileW(wide_path(deep + "/out.wav").c_str());
  ASSERT_GT(deep.size() + 7, 300u);
  wav(deep + "/in.wav", tone(4));
  PlughostRun r = run_plughost({"audio", "--in", deep + "/in.wav", "--out", deep + "/out.wav", "--filter", PROBE_AUF});
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_EQ(samples_of(deep + "/out.wav"), negated(tone(4)));
  EXPECT_EQ(temporaries_in(deep), std::vector<std::string>{});
  // A DLL is loaded by its ANSI name, which the system takes up to MAX_PATH.
  std::vector<uint8_t> dll;
  ASSERT_TRUE(read_bytes(PROBE_AUF, dll));
  ASSERT_TRUE(write_bytes(deep + "/probe.auf", dll));
  expect_refusal(run_plughost({"audio", "--in", deep + "/in.wav", "--out", deep + "/o.wav", "--filter",
                               deep + "/probe.auf"}),
                 1, "probe.auf: too long a path to load a plug-in from", {deep + "/o.wav"});
}

// Files a user may have beside an output, named as temporaries once were:
// a run that writes and one that fails leave them as they were.
TEST_F(Files, UserFilesNamedLikeOldTemporariesSurvive) {
  std::string in = dir + "/in.wav", out = dir + "/out.wav", rec = dir + "/rec.bin";
  wav(in, tone(5));
  std::vector<std::string> users = {out + ".part", out + ".new", rec + ".part", rec + ".new"};
  for (const std::string& p : users) ASSERT_TRUE(write_bytes(p, mine));
  PlughostRun r = run_plughost({"audio", "--in", in, "--out", out, "--filter", PROBE_AUF, "--project-out", rec});
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_EQ(samples_of(out), negated(tone(5)));
  EXPECT_EQ(bytes_of(rec).size(), 16u);
  r = run_plughost({"audio", "--in", in, "--out", out, "--filter", CROSSMERE_AUF, "--track", "0=99"});
  EXPECT_EQ(r.code, 1u);
  for (const std::string& p : users) EXPECT_EQ(bytes_of(p), mine) << p;
  EXPECT_EQ(temporaries_in(dir), std::vector<std::string>{});
}

}  // namespace
