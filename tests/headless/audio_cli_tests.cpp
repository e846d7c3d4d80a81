// plughost audio under Wine with real DLLs: crossmere objects sharing a
// slot across the chain, the probe filter (negates every sample, keeps a
// 16-byte project record), and each kind of bad input.
#include <algorithm>
#include <string.h>

#include "cli_expect.h"
#include "plugin_dll.h"
#include "wav_bytes.h"

namespace {

std::vector<int16_t> ramp(size_t frames, int ch) {
  std::vector<int16_t> s(frames * ch);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>((i * 97) % 60000 - 30000);
  return s;
}

std::vector<int16_t> samples_of(const std::string& path) {
  std::vector<uint8_t> b;
  EXPECT_TRUE(read_bytes(path, b)) << path;
  if (b.size() < 44) return {};
  std::vector<int16_t> s((b.size() - 44) / 2);
  memcpy(s.data(), b.data() + 44, s.size() * 2);
  return s;
}

class Audio : public ::testing::Test {
 protected:
  std::string dir, in, out;
  std::vector<int16_t> input = ramp(44100 / 2 + 7, 2);  // half a second and a few samples
  void SetUp() override {
    dir = scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
    in = dir + "/in.wav";
    out = dir + "/out.wav";
    ASSERT_TRUE(write_bytes(in, WavBytes().riff().fmt(2, 44100).data(input).done()));
  }
};

TEST_F(Audio, ProbeNegatesEverySampleAndTheHeaderIsKept) {
  PlughostRun r = run_plughost({"audio", "--in", in, "--out", out, "--fps", "29.97", "--filter", PROBE_AUF});
  ASSERT_EQ(r.code, 0u) << r.err;
  std::vector<int16_t> got = samples_of(out);
  ASSERT_EQ(got.size(), input.size());
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], static_cast<int16_t>(-input[i])) << i;
  std::vector<uint8_t> head;
  read_bytes(out, head);
  std::vector<uint8_t> want = WavBytes().riff().fmt(2, 44100).data(input).done();
  EXPECT_TRUE(std::equal(want.begin(), want.begin() + 44, head.begin()));
  EXPECT_EQ(temporaries_in(dir), std::vector<std::string>{});
  EXPECT_NE(r.out.find("in 15 blocks"), std::string::npos) << r.out;  // 22057 frames / 1471.47 a block
}

TEST_F(Audio, CrossmereObjectsOfOneDllShareTheirSlotAcrossTheChain) {
  // Store to slot 4, negate the silence left behind, mix slot 4 back in: the input again.
  PlughostRun r = run_plughost({"audio", "--in", in, "--out", out, "--quiet", "--filter", CROSSMERE_AUF, "--track",
                                "0=4", "--filter", PROBE_AUF, "--filter", CROSSMERE_AUF, "--track", "0=4", "--check",
                                "0=0"});
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_EQ(samples_of(out), input);
  // With the second object left storing (its default), nothing comes back.
  r = run_plughost({"audio", "--in", in, "--out", out, "--filter", CROSSMERE_AUF, "--filter", CROSSMERE_AUF});
  ASSERT_EQ(r.code, 0u) << r.err;
  std::vector<int16_t> silent = samples_of(out);
  EXPECT_EQ(silent.size(), input.size());
  EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](int16_t v) { return v == 0; }));
}

TEST_F(Audio, ProjectRecordGoesInAndComesOut) {
  std::string rec = dir + "/rec.bin", back = dir + "/back.bin";
  PlughostRun r = run_plughost({"audio", "--in", in, "--out", out, "--filter", PROBE_AUF, "--project-out", rec});
  ASSERT_EQ(r.code, 0u) << r.err;
  std::vector<uint8_t> saved;
  ASSERT_TRUE(read_bytes(rec, saved));
  const int32_t defaults[4] = {11, 22, 33, 44};
  ASSERT_EQ(saved.size(), 16u);
  EXPECT_EQ(memcmp(saved.data(), defaults, 16), 0);
  const int32_t mine[4] = {-1, 5, 6, 0x12345678};
  ASSERT_TRUE(write_bytes(rec, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(mine),
                                                    reinterpret_cast<const uint8_t*>(mine) + 16)));
  r = run_plughost({"audio", "--in", in, "--out", out, "--filter", PROBE_AUF, "--project-in", rec, "--project-out", back});
  ASSERT_EQ(r.code, 0u) << r.err;
  std::vector<uint8_t> round;
  ASSERT_TRUE(read_bytes(back, round));
  ASSERT_EQ(round.size(), 16u);
  EXPECT_EQ(memcmp(round.data(), mine, 16), 0);
}

TEST_F(Audio, EachBadInputGetsOneLineAndNoOutput) {
  std::string eight = dir + "/eight.wav", cut = dir + "/cut.wav", junk = dir + "/junk.wav", rec5 = dir + "/rec5";
  std::string huge = dir + "/huge.wav", mono8k = dir + "/mono8k.wav";
  ASSERT_TRUE(write_bytes(eight, WavBytes().riff().fmt(2, 44100, 8).data(input).done()));
  std::vector<uint8_t> c = WavBytes().riff().fmt(2, 44100).data(input).done();
  c.resize(c.size() - 1000);
  ASSERT_TRUE(write_bytes(cut, c));
  ASSERT_TRUE(write_bytes(junk, {'M', 'Z', 0, 0}));
  ASSERT_TRUE(write_bytes(rec5, {1, 2, 3, 4, 5}));
  ASSERT_TRUE(write_bytes(huge, WavBytes().riff().fmt(2, 44100).tag("data").u32(0xFFFFFFF0).u32(0).done()));
  ASSERT_TRUE(write_bytes(mono8k, WavBytes().riff().fmt(1, 8000).data(ramp(100, 1)).done()));
  // Near 4 GiB of three channels behind a plain PCM header, as a sparse
  // file: the output's longer extensible header makes it too long.
  std::string near4g = dir + "/near4g.wav";
  {
    std::vector<uint8_t> h = WavBytes().riff().fmt(3, 48000).tag("data").u32(4294967256u).done();
    h[4] = h[5] = h[6] = h[7] = 0xFF;
    ASSERT_TRUE(write_bytes(near4g, h));
    HANDLE f = CreateFileW(wide_path(near4g).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = 44 + 4294967256ll;
    ASSERT_TRUE(SetFilePointerEx(f, end, nullptr, FILE_BEGIN) && SetEndOfFile(f));
    CloseHandle(f);
  }
  const std::string nowhere = dir + "/no/such/folder/out.wav";
  struct Case {
    std::vector<std::string> args;
    DWORD code;
    const char* says;
  } cases[] = {
      {{"audio", "--in", dir + "/missing.wav", "--out", out, "--filter", PROBE_AUF}, 1, "missing.wav: no such file"},
      {{"audio", "--in", eight, "--out", out, "--filter", PROBE_AUF}, 1, "not 16 bits"},
      {{"audio", "--in", cut, "--out", out, "--filter", PROBE_AUF}, 1, "truncated"},
      {{"audio", "--in", junk, "--out", out, "--filter", PROBE_AUF}, 1, "not a RIFF/WAVE file"},
      {{"audio", "--in", huge, "--out", out, "--filter", PROBE_AUF}, 1, "truncated"},
      {{"audio", "--in", mono8k, "--out", out, "--fps", "10000", "--filter", PROBE_AUF}, 1, "blocks would be empty"},
      {{"audio", "--in", in, "--out", out, "--filter", PROBE_AUO}, 1, "an output plug-in, not an audio filter"},
      {{"audio", "--in", in, "--out", out, "--filter", in}, 1, "cannot load it as a 32-bit DLL"},
      {{"audio", "--in", in, "--out", out, "--filter", dir + "/none.auf"}, 1, "none.auf: no such file"},
      {{"audio", "--in", in, "--out", out, "--filter", CROSSMERE_AUF, "--track", "0=17"}, 1, "outside 0..16"},
      {{"audio", "--in", in, "--out", out, "--filter", CROSSMERE_AUF, "--track", "1=0"}, 1, "it has 1 track bars"},
      {{"audio", "--in", in, "--out", out, "--filter", CROSSMERE_AUF, "--check", "0=2"}, 1, "a check box is 0 or 1"},
      {{"audio", "--in", in, "--out", out, "--filter", PROBE_AUF, "--project-in", rec5}, 1, "5 bytes, but"},
      {{"audio", "--in", in, "--out", out, "--filter", PROBE_AUF, "--project-in", dir + "/norec"}, 1, "norec: no such file"},
      {{"audio", "--in", in, "--out", out, "--filter", CROSSMERE_AUF, "--project-in", rec5}, 1, "keeps no project record"},
      {{"audio", "--in", in, "--out", nowhere, "--filter", PROBE_AUF}, 1, "cannot write there"},
      {{"audio", "--in", near4g, "--out", out, "--filter", CROSSMERE_AUF}, 1, "out.wav: too long for a WAV file"},
      {{"audio", "--in", in, "--out", out, "--filter", PROBE_AUF, "--wet", "1"}, 2, "unknown option --wet"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.says);
    expect_refusal(run_plughost(k.args), k.code, k.says, {out, nowhere});
  }
  DeleteFileW(wide_path(near4g).c_str());  // 4 GiB to anyone copying the tree
}

// The strict host's checks hold in plughost too: a filter writing one
// sample past its block (the guard page after the block, however long the
// block) or returning with ebx changed ends the run with exit 3.
TEST_F(Audio, PlugInFaultsEndTheRunWithExit3AndNoOutput) {
  for (const char* dll : {PROBE_OVERRUN_AUF, PROBE_CLOBBERS_AUF}) {
    SCOPED_TRACE(dll);
    PlughostRun r = run_plughost({"audio", "--in", in, "--out", out, "--fps", "29.97", "--filter", PROBE_AUF,
                                  "--filter", dll});
    EXPECT_EQ(r.code, 3u) << r.err;
    EXPECT_NE(r.err.find("func_proc"), std::string::npos) << r.err;
    EXPECT_FALSE(exists(out));
    EXPECT_EQ(temporaries_in(dir), std::vector<std::string>{});  // the process was ended at once, destructors and all
  }
}

// A host check failing inside func_proc ends the run by the test host's
// ordinary exit (not a fault), with the file thread reading ahead and
// writing behind on half a minute of audio (six chunks, more than are done
// in turn): exit 3, at once, nothing left.
TEST_F(Audio, HostCheckFailingMidRunEndsItWithExit3WhileTheFileThreadWorks) {
  std::string long_in = dir + "/half_a_minute.wav";
  ASSERT_TRUE(write_bytes(long_in, WavBytes().riff().fmt(2, 44100).data(ramp(44100 * 30, 2)).done()));
  PlughostRun r = run_plughost({"audio", "--in", long_in, "--out", out, "--filter", CROSSMERE_AUF, "--filter",
                                BAD_SERVICE_AUF});
  EXPECT_EQ(r.code, 3u) << r.err;
  EXPECT_NE(r.err.find("dlg_get_load_name: null name buffer"), std::string::npos) << r.err;
  EXPECT_FALSE(exists(out));
  EXPECT_EQ(temporaries_in(dir), std::vector<std::string>{});
}

// The effect host with the bundled effect, its record naming the effect's
// path (784 bytes, path first). The effect at its defaults (0 dB, centre)
// gives the sound back sample for sample, and the record saved after the
// run names the effect and holds its parameters. Between a patch bay pair
// the effect sees only the silence the first one leaves; the dry sound
// comes back unchanged.
TEST_F(Audio, EffectHostWithTheExampleEffectAndThePatchBayAroundIt) {
  std::string rec = dir + "/effect.rec", saved = dir + "/saved.rec";
  std::vector<uint8_t> r784(784, 0);
  std::string path = host_path(EXAMPLE_EFFECT_DLL);
  ASSERT_LT(path.size(), 260u);
  memcpy(r784.data(), path.data(), path.size());
  ASSERT_TRUE(write_bytes(rec, r784));
  PlughostRun r = run_plughost({"audio", "--in", in, "--out", out, "--quiet", "--filter", TONEBARROW_AUF, "--project-in",
                                rec, "--project-out", saved});
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_EQ(samples_of(out), input);
  std::vector<uint8_t> back;
  ASSERT_TRUE(read_bytes(saved, back));
  ASSERT_EQ(back.size(), 784u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.data())), path);
  EXPECT_GT(back[261], 0) << "no parameters saved: the effect was not loaded";

  r = run_plughost({"audio", "--in", in, "--out", out, "--quiet", "--filter", CROSSMERE_AUF, "--filter", TONEBARROW_AUF,
                    "--project-in", rec, "--filter", CROSSMERE_AUF, "--check", "0=0"});
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_EQ(samples_of(out), input);
}

// A tonebarrow record naming effect dll, at its defaults.
std::vector<uint8_t> effect_record(const std::string& dll) {
  std::vector<uint8_t> r(784, 0);
  std::string path = host_path(dll);
  EXPECT_LT(path.size(), 260u);
  memcpy(r.data(), path.data(), path.size() < 260 ? path.size() : 259);
  return r;
}

// The private copies' folders under the temporary folder that a run of
// plughost with process id pid made (their names hold "-PID-").
int copy_folders_of(DWORD pid) {
  char temp[MAX_PATH + 1];
  GetTempPathA(sizeof temp, temp);
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA((std::string(temp) + "plughost-*").c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return 0;
  int n = 0;
  do n += (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && strstr(d.cFileName, ("-" + std::to_string(pid) + "-").c_str());
  while (FindNextFileA(h, &d));
  FindClose(h);
  return n;
}

// Two effect host objects in one chain, each with an effect of its own: the
// second object runs on a private copy of the DLL, removed after the run.
// The first effect halves the left and quarters the right channel and
// leaves flush-to-zero and its rounding set; the second does the same one
// sample late, through scratch sized by the block size it was told (1471
// at frame 0, then blocks of 1472 come), so each must have run once, in its
// place, in its own filter.
TEST_F(Audio, TwoEffectHostObjectsEachRunTheirOwnEffect) {
  std::string modes = dir + "/modes.rec", scratch = dir + "/scratch.rec";
  ASSERT_TRUE(write_bytes(modes, effect_record(MODES_EFFECT_DLL)));
  ASSERT_TRUE(write_bytes(scratch, effect_record(SCRATCH_EFFECT_DLL)));
  DWORD pid = 0;
  PlughostRun r = run_plughost({"audio", "--in", in, "--out", out, "--quiet", "--fps", "29.97", "--filter",
                                TONEBARROW_AUF, "--project-in", modes, "--filter", TONEBARROW_AUF, "--project-in",
                                scratch},
                               [&](const PROCESS_INFORMATION& pi) { pid = pi.dwProcessId; });
  ASSERT_EQ(r.code, 0u) << r.err;
  std::vector<int16_t> got = samples_of(out);
  ASSERT_EQ(got.size(), input.size());
  for (size_t i = 0; i < got.size() / 2; ++i) {
    int l = i ? input[2 * (i - 1)] / 2 / 2 : 0, rr = i ? input[2 * (i - 1) + 1] / 4 / 4 : 0;
    ASSERT_EQ(got[2 * i], l) << i;
    ASSERT_EQ(got[2 * i + 1], rr) << i;
  }
  EXPECT_EQ(copy_folders_of(pid), 0) << "the private copy's folder was left behind";
}

// An effect built with -ffast-math sets flush-to-zero and
// denormals-are-zero while its DLL loads: its record is made with config,
// its values set with params and its sound made with audio, each with
// exit 0 (the strict checks of every call in force), and it sounds as it
// should: left halved, right quartered.
TEST_F(Audio, AnEffectBuiltWithFastMathGoesThroughConfigParamsAndAudio) {
  const std::string rec = dir + "/fast_math.rec";
  PlughostRun r = run_plughost({"config", "--filter", TONEBARROW_AUF, "--press", "1", "--choose", FAST_MATH_EFFECT_DLL,
                                "--out", rec});
  ASSERT_EQ(r.code, 0u) << r.err;
  r = run_plughost({"params", rec, "--set", "0=0.5"});
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_NE(r.out.find("   0  P0    50 %"), std::string::npos) << r.out;
  r = run_plughost({"audio", "--in", in, "--out", out, "--quiet", "--filter", TONEBARROW_AUF, "--project-in", rec});
  ASSERT_EQ(r.code, 0u) << r.err;
  std::vector<int16_t> got = samples_of(out);
  ASSERT_EQ(got.size(), input.size());
  for (size_t i = 0; i < got.size(); ++i)
    ASSERT_NEAR(got[i], input[i] / (i % 2 ? 4.0 : 2.0), 1.0) << i;
}

// A fault ends the run at once, its private copy still loaded (and so not
// deletable then): the next run of plughost, whatever its command, removes
// the copy's folder once the run that made it is gone.
TEST_F(Audio, APrivateCopyLeftByAFaultIsRemovedByTheNextRun) {
  DWORD pid = 0;
  PlughostRun r = run_plughost({"audio", "--in", in, "--out", out, "--fps", "29.97", "--filter", PROBE_AUF, "--filter",
                                PROBE_AUF, "--filter", PROBE_OVERRUN_AUF},
                               [&](const PROCESS_INFORMATION& pi) { pid = pi.dwProcessId; });
  ASSERT_EQ(r.code, 3u) << r.err;
  r = run_plughost({"info", CROSSMERE_AUF});
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_EQ(copy_folders_of(pid), 0) << "the copy's folder of the run that faulted is still there";
}

// The 64-bit GainPan, which tonebarrow runs in its helper process, with
// the same stored settings as the 32-bit one: the same sound sample for
// sample and the same values saved back.
TEST_F(Audio, SixtyFourBitEffectThroughTheHelperSoundsAndSavesAsTheSame32BitOne) {
  auto run_with = [&](const std::string& dll, const std::string& name, std::vector<uint8_t>& saved_back) {
    std::vector<uint8_t> r784(784, 0);
    std::string path = host_path(dll);
    memcpy(r784.data(), path.data(), path.size());
    r784[261] = 3;
    const float values[3] = {0.62f, 0.3f, 0.8f};  // a little below 0 dB, panned left, narrower
    memcpy(&r784[264], values, sizeof values);
    std::string rec = dir + "/" + name + ".rec", saved = dir + "/" + name + "_saved.rec", wav = dir + "/" + name + ".wav";
    EXPECT_TRUE(write_bytes(rec, r784));
    PlughostRun r = run_plughost({"audio", "--in", in, "--out", wav, "--quiet", "--filter", TONEBARROW_AUF,
                                  "--project-in", rec, "--project-out", saved});
    EXPECT_EQ(r.code, 0u) << r.err;
    EXPECT_TRUE(read_bytes(saved, saved_back));
    if (saved_back.size() == 784) memset(saved_back.data(), 0, 260);  // the paths differ
    return samples_of(wav);
  };
  std::vector<uint8_t> saved32, saved64;
  auto sound32 = run_with(EXAMPLE_EFFECT_DLL, "gain_pan32", saved32);
  auto sound64 = run_with(EXAMPLE_EFFECT64_DLL, "gain_pan64", saved64);
  ASSERT_EQ(sound32.size(), input.size());
  EXPECT_NE(sound32, input) << "the settings changed nothing: the comparison would prove nothing";
  EXPECT_EQ(sound64, sound32);
  ASSERT_EQ(saved64.size(), 784u);
  EXPECT_EQ(saved64, saved32);
}

// A record of dll with GainPan's three values and a rate.
std::vector<uint8_t> gain_pan_record(const std::string& dll, const float (&values)[3], float rate) {
  std::vector<uint8_t> r = effect_record(dll);
  r[261] = 3;
  memcpy(&r[264], values, sizeof values);
  memcpy(&r[776], &rate, 4);
  return r;
}

// Two effect host objects on the 64-bit GainPan: the second runs on a
// private copy of tonebarrow.auf, which finds its helper beside it, and
// the chain sounds as the same chain on the 32-bit GainPan.
TEST_F(Audio, TwoEffectHostObjectsRunSixtyFourBitEffectsFromThePrivateCopyToo) {
  const float first[3] = {0.62f, 0.3f, 0.8f}, second[3] = {0.7f, 0.9f, 0.2f};
  auto chain_with = [&](const std::string& dll, const std::string& name) {
    std::string a = dir + "/" + name + "_a.rec", b = dir + "/" + name + "_b.rec", wav = dir + "/" + name + ".wav";
    EXPECT_TRUE(write_bytes(a, gain_pan_record(dll, first, 44100)));
    EXPECT_TRUE(write_bytes(b, gain_pan_record(dll, second, 44100)));
    DWORD pid = 0;
    PlughostRun r = run_plughost({"audio", "--in", in, "--out", wav, "--quiet", "--filter", TONEBARROW_AUF,
                                  "--project-in", a, "--filter", TONEBARROW_AUF, "--project-in", b},
                                 [&](const PROCESS_INFORMATION& pi) { pid = pi.dwProcessId; });
    EXPECT_EQ(r.code, 0u) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(copy_folders_of(pid), 0) << "the private copy's folder was left behind";
    return samples_of(wav);
  };
  std::vector<int16_t> sound32 = chain_with(EXAMPLE_EFFECT_DLL, "gain_pan32");
  ASSERT_EQ(sound32.size(), input.size());
  EXPECT_EQ(chain_with(EXAMPLE_EFFECT64_DLL, "gain_pan64"), sound32);
}

// A record saved at another rate than the WAV's: with the reset check off
// the effect keeps the record's rate, which a warning says; the run goes
// on. With the reset on (its default) the effect is reset to the WAV's.
TEST_F(Audio, ARecordsOtherRateWithTheResetOffIsWarnedOf) {
  const float values[3] = {0.62f, 0.3f, 0.8f};
  std::string rec = dir + "/at48k.rec", same = dir + "/at44k.rec";
  ASSERT_TRUE(write_bytes(rec, gain_pan_record(EXAMPLE_EFFECT_DLL, values, 48000)));
  ASSERT_TRUE(write_bytes(same, gain_pan_record(EXAMPLE_EFFECT_DLL, values, 44100)));
  PlughostRun r = run_plughost({"audio", "--in", in, "--out", out, "--quiet", "--filter", TONEBARROW_AUF,
                                "--project-in", rec, "--check", "0=0"});
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_EQ(r.err.find("plughost: warning: " + std::string(TONEBARROW_AUF) + ": its record " + rec +
                       " was saved at 48000 Hz and the WAV is 44100 Hz; with its check 0 (reset) off the effect runs "
                       "at 48000 Hz throughout"), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(samples_of(out).size(), input.size());
  for (const auto& quiet : std::vector<std::vector<std::string>>{{"--project-in", rec}, {"--project-in", rec, "--check", "0=1"},
                                                                 {"--project-in", same, "--check", "0=0"}}) {
    std::vector<std::string> args = {"audio", "--in", in, "--out", out, "--quiet", "--filter", TONEBARROW_AUF};
    args.insert(args.end(), quiet.begin(), quiet.end());
    r = run_plughost(args);
    EXPECT_EQ(r.code, 0u) << r.err;
    EXPECT_EQ(r.err, "") << quiet[1];
  }
}

// The 64-bit effect's helper ends while tonebarrow closes the effect at
// the end of the run (WM_FILTER_EXIT): tonebarrow's box is reported as any
// other, and the output is not written.
TEST_F(Audio, ABoxAtShutDownFailsTheRun) {
  std::string rec = dir + "/exits.rec";
  ASSERT_TRUE(write_bytes(rec, effect_record(EXIT_IN_CLOSE_EFFECT64_DLL)));
  PlughostRun r = run_plughost({"audio", "--in", in, "--out", out, "--quiet", "--filter", TONEBARROW_AUF,
                                "--project-in", rec});
  expect_refusal(r, 1, u8"message box \"エフェクトの停止\" during func_WndProc: エフェクトが停止しました", {out});
  EXPECT_NE(r.err.find(out + " not written"), std::string::npos) << r.err;
}

TEST_F(Audio, FailedRunLeavesAnOlderOutputAsItWas) {
  ASSERT_TRUE(write_bytes(out, {'o', 'l', 'd'}));
  PlughostRun r = run_plughost({"audio", "--in", in, "--out", out, "--filter", CROSSMERE_AUF, "--track", "0=99"});
  EXPECT_EQ(r.code, 1u);
  std::vector<uint8_t> kept;
  ASSERT_TRUE(read_bytes(out, kept));
  EXPECT_EQ(kept, (std::vector<uint8_t>{'o', 'l', 'd'}));
  r = run_plughost({"audio", "--in", in, "--out", out, "--filter", PROBE_AUF});
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_EQ(samples_of(out).size(), input.size());
}

}  // namespace
