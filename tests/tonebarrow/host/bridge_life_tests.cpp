// 64-bit effects through tonebarrow's helper process, against the same
// effects built for 32-bit and loaded in tonebarrow's own process: for each
// case the same project load, blocks, save and unload run once with each
// build, and the effect's recorded calls (host-callback answers included),
// the blocks tonebarrow gives back, its answers and the saved record must
// be identical. The in-process run is the oracle; its own correctness is
// what the other tonebarrow tests pin down.
#include <algorithm>

#include "bridge_fixture.h"

namespace {

using Texts = std::vector<std::string>;

struct BlockShape {
  int n, ch, frame;
};

struct Case {
  const char* effect;
  bool load_fails;  // the load-failure message is expected
  std::vector<BlockShape> blocks;
  float rate = 48000.0f;
  int32_t block = 1024;
  std::vector<float> values = {0.5f, 0.25f, 0.125f};
};

const std::vector<BlockShape> kStereoStream = {{100, 2, 0}, {100, 2, 1}, {64, 2, 2}, {100, 2, 0}};

const Case kCases[] = {
    {"stereo", false, kStereoStream},
    {"mono", false, {{80, 2, 0}, {80, 1, 1}, {80, 2, 2}}},
    {"quad", false, {{50, 2, 0}, {50, 4, 1}}},
    {"mono_in", false, {{70, 2, 0}, {70, 1, 1}}},
    {"six_out", false, {{40, 2, 0}, {40, 6, 1}}},
    {"no_outputs", false, {{30, 2, 0}, {30, 1, 1}}},
    {"counts_in_open", false, {{30, 2, 0}}},
    {"not_replacing", false, {{30, 2, 0}}},
    {"params200", false, {{16, 2, 3}}, 44100.0f, 8192, std::vector<float>(128, 0.75f)},
    {"negative_params", false, {{16, 2, 3}}},
    {"main_only", false, {{16, 2, 0}}},
    {"both", false, {{16, 2, 0}}},
    {"entry_null", false, {{16, 2, 0}}},
    {"no_entry", true, {{16, 2, 0}}},
    {"instrument", true, {{16, 2, 0}}},
    {"negative_channels", true, {{16, 2, 0}}},
    {"absurd_channels", true, {{16, 2, 0}}},
    {"asks_in_entry", false, {{16, 2, 0}}},
    {"asks_in_open", false, {{16, 2, 0}, {16, 2, 1}}, 22050.5f, 333},
    // Blocks longer than told (1601 at the frame-0 reset, then 1602) reach
    // the helper in pieces, so scratch sized by the told size holds.
    {"scratch_told", false, {{1601, 2, 0}, {1602, 2, 1}, {1601, 2, 2}, {1602, 2, 3}}},
    {"scratch_asked", false, {{1601, 2, 0}, {1602, 2, 1}}},
    {"modes", false, kStereoStream},
    // Modes set while the DLL loads and is freed: the helper runs the
    // effect's whole life in its modes, as tonebarrow does in-process.
    {"dllmain_modes", false, kStereoStream},
    {"static_modes", false, kStereoStream},
    {"fast_math", false, kStereoStream},
    // Counts taken at the frame-0 reset's resume (then four channels, then
    // counts no host takes), more outputs than inputs on four channels, and
    // blocks or answers the effect does not give.
    {"grows_at_resume", false, {{100, 2, 0}, {100, 4, 1}, {100, 2, 2}}},
    {"absurd_at_resume", false, {{16, 2, 0}, {16, 2, 1}}},
    {"two_to_four", false, {{40, 4, 0}, {40, 2, 1}}},
    {"drops_replacing", false, {{30, 2, 1}, {30, 2, 2}}},
    {"null_replacing", false, {{30, 2, 1}}},
    {"no_get_parameter", false, {{16, 2, 1}}},
};

struct Outcome {
  Texts calls;  // every record, host-callback answers included
  Texts mxcsr;  // the MXCSR control bits each record was made in
  std::vector<BOOL> answers;
  std::vector<std::vector<int16_t>> blocks;
  std::vector<uint8_t> saved;  // the record with its path cleared
  std::string message;         // the load-failure text after the path
  int boxes = 0;
};

class BridgeLifeTest : public BridgeFixture, public ::testing::WithParamInterface<Case> {
 protected:
  Outcome run(const std::string& path, const Case& k) {
    Outcome o;
    effect_calls_clear();
    std::shared_ptr<MessageSeen> seen;
    if (k.load_fails) seen = expect_message_box();
    RecordFields f;
    f.path = path;
    f.values = k.values;
    f.param_count = static_cast<uint8_t>(k.values.size());
    f.sample_rate = k.rate;
    f.block_size = k.block;
    EXPECT_TRUE(filter_project_load(obj, project_record(f)));
    o.boxes = modal_finish().actions_run;
    if (seen) {  // the text with the path left out: the same first line and reason from both
      o.message = seen->text;
      size_t at = o.message.find(path);
      if (at != std::string::npos) o.message.erase(at, path.size());
    }
    int round = 0;
    for (const BlockShape& s : k.blocks) {
      auto b = make_block(s.n, s.ch, [round](int i, int c) { return (i * 737 + c * 5003 + round * 31) % 65536 - 32768; });
      o.answers.push_back(proc(b, s.ch, s.frame));
      o.blocks.push_back(b);
      ++round;
    }
    o.saved = filter_project_save(obj).data;
    for (size_t i = 0; i < 260 && i < o.saved.size(); ++i) o.saved[i] = 0;
    EXPECT_TRUE(filter_project_load(obj, project_record(RecordFields{})));  // unloads, loads nothing
    for (const EffectCall& c : effect_calls()) {
      o.calls.push_back(describe(c));
      char m[16];
      snprintf(m, sizeof m, "%04x", static_cast<unsigned>(c.mxcsr & 0xFFC0));
      o.mxcsr.push_back(m);
    }
    return o;
  }
};

TEST_P(BridgeLifeTest, SameCallsAnswersAndSoundAsInProcess) {
  const Case& k = GetParam();
  Outcome here = run(effect_path(k.effect), k);
  // A fresh tonebarrow for the second run: what its host callback answers
  // before the first open is what its DLL started with.
  Tonebarrow::TearDown();
  Tonebarrow::SetUp();
  Outcome bridged = run(effect64_path(k.effect), k);
  EXPECT_FALSE(here.calls.empty());
  EXPECT_EQ(bridged.calls, here.calls);
  EXPECT_EQ(bridged.mxcsr, here.mxcsr);
  EXPECT_EQ(bridged.answers, here.answers);
  EXPECT_EQ(bridged.blocks, here.blocks);
  EXPECT_EQ(bridged.saved, here.saved);
  EXPECT_EQ(bridged.boxes, here.boxes);
  if (k.load_fails) {
    EXPECT_EQ(bridged.message, here.message);  // the plain message and the same reason, if any
    EXPECT_EQ(bridged.message.rfind(kLoadFailedText, 0), 0u);
  }
  EXPECT_EQ(helper_processes(), 0);
}

INSTANTIATE_TEST_SUITE_P(Effects, BridgeLifeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.effect); });

// The host callback inside the helper answers what tonebarrow's would at
// that moment, also on the effect's own thread while blocks run.
TEST_F(BridgeFixture, EffectThreadAsksTheHelperWhileBlocksRun) {
  ASSERT_TRUE(load_project_path(effect64_path("threaded"), 32000.0f, 512));
  auto b = make_block(512, 2, [](int i, int c) { return i - c; });
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(proc(b, 2, i + 1));
    Sleep(2);
  }
  int answered = 0;
  for (const EffectCall& c : effect_calls()) {
    if (c.kind != call_host) continue;
    ++answered;
    int64_t want = -1;
    switch (c.opcode) {
      case audioMasterGetSampleRate: want = 32000; break;
      case audioMasterGetBlockSize: want = 512; break;
      case audioMasterPinConnected: want = c.index >= 2 ? 1 : 0; break;
      case audioMasterCurrentId: want = 0x54624678; break;
      case audioMasterVersion: want = 2400; break;
      case audioMasterGetCurrentProcessLevel: want = 4; break;
    }
    EXPECT_EQ(c.answer, want) << describe(c);
  }
  EXPECT_GT(answered, 0);
}

// After a frame-0 reset an effect that asks in its resume hears the rate
// and block size that reset told, in-process and through the helper (whose
// callback answers what the control section carries).
class ResumeAnswerTest : public BridgeFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(ResumeAnswerTest, AResumeAsksTheRateAndSizeTheResetTold) {
  const std::string path = GetParam() ? effect64_path("asks_in_open") : effect_path("asks_in_open");
  host_script.audio_rate = 48000;
  ASSERT_TRUE(load_project_path(path, 44100.0f, 512));
  effect_calls_clear();
  auto b = make_block(1024, 2, [](int i, int c) { return i - c; });
  ASSERT_TRUE(proc(b, 2, 0));
  EXPECT_EQ(call_texts_of(call_host), (Texts{"host 16 -> 48000", "host 17 -> 1024"}));
  effect_calls_clear();
  host_script.audio_rate = 22050;  // and again at the next pass over frame 0
  ASSERT_TRUE(proc(b, 2, 0));
  EXPECT_EQ(call_texts_of(call_host), (Texts{"host 16 -> 22050", "host 17 -> 1024"}));
}

INSTANTIATE_TEST_SUITE_P(Paths, ResumeAnswerTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "bridged" : "in_process"; });

// A block the effect does not process passes as it came, with FALSE:
// neither silence nor the last block it did process. One that never
// announces processReplacing, one that announces it with none (the helper
// refuses the block), and one that drops the flag after its first block.
class UnprocessedTest : public BridgeFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(UnprocessedTest, BlocksTheEffectDoesNotProcessPassUnchanged) {
  struct Case { const char* effect; int processed; };
  for (Case k : {Case{"not_replacing", 0}, Case{"null_replacing", 0}, Case{"drops_replacing", 1}}) {
    SCOPED_TRACE(k.effect);
    ASSERT_TRUE(load_project_path(GetParam() ? effect64_path(k.effect) : effect_path(k.effect)));
    effect_calls_clear();
    for (int round = 0; round < 3; ++round)
      for (int ch : {2, 1}) {
        auto b = make_block(64, ch, [round](int i, int c) { return 1000 * round + 10 * i + c + 1; });
        const auto was = b;
        const bool processed = round * 2 + (ch == 1) < k.processed;
        EXPECT_EQ(proc(b, ch, round), processed ? TRUE : FALSE) << round << " " << ch;
        if (processed) EXPECT_EQ(b[2], was[2] / 2);
        else EXPECT_EQ(b, was) << round << " " << ch;
      }
    EXPECT_EQ(static_cast<int>(call_texts_of(call_process_replacing).size()), k.processed);
    EXPECT_TRUE(call_texts_of(call_process).empty());
    EXPECT_EQ(modal_finish().actions_run, 0);  // nothing failed: no message
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, UnprocessedTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "bridged" : "in_process"; });

// 40 + 40 channels of 900 000 samples would need an audio section of
// 288 MB, more than the helper is given: the block passes as it came, with
// FALSE and no fault, and the next block, whose section can be made, is
// processed.
TEST_F(BridgeFixture, BlockWhoseAudioSectionCannotBeMadePassesUnchanged) {
  ASSERT_TRUE(load_project_path(effect64_path("forty"), 44100.0f, 8192));
  effect_calls_clear();
  const int n = 900000;
  auto big = make_block(n, 2, [](int i, int c) { return (i % 2000) - 1000 + c; });
  const auto was = big;
  EXPECT_FALSE(proc(big, 2, 0));
  EXPECT_TRUE(big == was);
  EXPECT_EQ(modal_finish().actions_run, 0);  // the helper is well: no message
  // tonebarrow's own arrays were made: the reset that follows them told the size.
  const Texts told = call_texts_of(call_dispatcher);
  EXPECT_NE(std::find(told.begin(), told.end(), "effSetBlockSize v=900000"), told.end());
  EXPECT_TRUE(call_texts_of(call_process_replacing).empty());
  auto small = make_block(1000, 2, [](int i, int c) { return 8 * i + c; });
  EXPECT_TRUE(proc(small, 2, 1));
  EXPECT_EQ(small[2], 4);  // sample 1 of the left, halved
  EXPECT_EQ(call_texts_of(call_process_replacing), (Texts{"processReplacing 1000"}));
}

// GainPan, built for both, through a loud stream at +12 dB panned and
// widened: saturation, the parameter glide and the meter all cross
// unchanged, and the saved values come back from the helper.
TEST_F(BridgeFixture, GainPanIsBitIdenticalThroughTheHelper) {
  auto stream = [&](const std::string& path) {
    std::vector<std::vector<int16_t>> out;
    EXPECT_TRUE(load_project_path(path, 48000.0f, 1600, {1.0f, 0.8f, 0.9f}));
    for (int k = 0; k < 12; ++k) {
      auto b = make_block(1600, 2, [k](int i, int c) {
        return static_cast<int>(30000.0 * __builtin_sin((k * 1600 + i) * (c ? 0.031 : 0.017)));
      });
      b[0] = -32768;  // a full-scale sample too
      EXPECT_TRUE(proc(b, 2, k));
      out.push_back(b);
    }
    std::vector<uint8_t> saved = filter_project_save(obj).data;
    out.push_back(std::vector<int16_t>(saved.begin() + 260, saved.end()));
    EXPECT_TRUE(filter_project_load(obj, project_record(RecordFields{})));
    return out;
  };
  auto here = stream(host_path(GAIN_PAN32_DLL));
  auto bridged = stream(host_path(GAIN_PAN64_DLL));
  ASSERT_EQ(bridged.size(), here.size());
  for (size_t k = 0; k < here.size(); ++k) EXPECT_EQ(bridged[k], here[k]) << "block " << k;
  EXPECT_EQ(helper_processes(), 0);
}

}  // namespace
