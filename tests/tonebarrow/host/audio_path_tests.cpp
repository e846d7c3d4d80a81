// The audio path of tonebarrow.auf with the test effects: which host
// channel reaches which effect input and which effect output reaches which
// host channel, for every shape of block and effect; exact sample values
// both ways, saturation, not-a-number, effects without outputs, counts
// taken at the frame-0 reset; long blocks; arrays kept across equal blocks.
// (Effects that process nothing: bridge_life_tests, both paths.)
#include <math.h>

#include "tonebarrow_fixture.h"

namespace {

// Host samples with both extremes at the head and every channel different.
int host_sample(int i, int c) {
  if (i == 0) return c == 0 ? -32768 : 32767;
  if (i == 1) return c == 0 ? 32767 : -32768;
  return ((i * 7919 + c * 12373) % 65536) - 32768;
}

float as_float(int s) { return static_cast<float>(s) / 32768.0f; }

struct InputCase {
  const char* effect;
  int host_ch;
  std::vector<int> from;  // per effect input: the host channel it gets, -1 none (stays 0)
};

const InputCase kInputCases[] = {
    {"stereo", 2, {0, 1}},          {"mono", 2, {0}},        {"quad", 2, {0, 1, 0, 1}},
    {"mono_in", 2, {0}},            {"stereo", 1, {0, 0}},   {"quad", 1, {0, 0, 0, 0}},
    {"mono", 1, {0}},               {"quad", 4, {0, 1, 2, 3}},
    // Other layouts: the host's first channels, repeated when the effect
    // takes more.
    {"stereo", 6, {0, 1}},          {"stereo", 4, {0, 1}},   {"six_out", 6, {0, 1}},
    {"two_to_four", 4, {0, 1}},     {"one_to_four", 4, {0}}, {"quad", 3, {0, 1, 2, 0}},
    {"counts_in_open", 2, {0}},  // 2 in and out at its entry, 1 once opened
    {"four_in", 2, {0, 1, 0, 1}},   {"four_in", 4, {0, 1, 2, 3}},
};

class InputTest : public Tonebarrow, public ::testing::WithParamInterface<InputCase> {};

TEST_P(InputTest, HostChannelsReachTheEffectInputs) {
  const InputCase& k = GetParam();
  ASSERT_TRUE(load_effect_project(k.effect));
  const int n = 300;
  auto block = make_block(n, k.host_ch, host_sample);
  EXPECT_TRUE(proc(block, k.host_ch));
  ASSERT_EQ(process_tap.calls, 1);
  ASSERT_EQ(process_tap.last_frames, n);
  ASSERT_EQ(process_tap.last_inputs.size(), k.from.size());
  for (size_t c = 0; c < k.from.size(); ++c)
    for (int i = 0; i < n; ++i) {
      float want = k.from[c] < 0 ? 0.0f : as_float(host_sample(i, k.from[c]));
      ASSERT_EQ(process_tap.last_inputs[c][i], want) << "input " << c << " sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, InputTest, ::testing::ValuesIn(kInputCases),
                         [](const ::testing::TestParamInfo<InputCase>& i) {
                           return std::string(i.param.effect) + "_host" + std::to_string(i.param.host_ch);
                         });

TEST_F(Tonebarrow, ExtremeHostSamplesBecomeExactFloats) {
  ASSERT_TRUE(load_effect_project("stereo"));
  std::vector<int16_t> block = {-32768, 32767, 0, -1, 1, 16384};
  EXPECT_TRUE(proc(block, 2));
  ASSERT_EQ(process_tap.last_inputs.size(), 2u);
  EXPECT_EQ(process_tap.last_inputs[0], (std::vector<float>{-1.0f, 0.0f, 3.0517578125e-05f}));
  EXPECT_EQ(process_tap.last_inputs[1], (std::vector<float>{0.999969482421875f, -3.0517578125e-05f, 0.5f}));
}

// Effect output c, sample i: ((i mod 97) - 48) / 64 + c / 8192, which the
// block receives as exactly ((i mod 97) - 48) * 512 + 4c.
float effect_output(int i, int c) { return static_cast<float>((i % 97) - 48) / 64.0f + static_cast<float>(c) / 8192.0f; }
int block_sample(int i, int c) { return ((i % 97) - 48) * 512 + 4 * c; }

const int kUnchanged = -1;  // the host's sample stays
const int kSilence = -2;

struct OutputCase {
  const char* effect;
  int host_ch;
  std::vector<int> from;  // per host channel: the effect output it gets, or kUnchanged, kSilence
};

const OutputCase kOutputCases[] = {
    {"stereo", 2, {0, 1}},
    {"stereo", 1, {0}},
    {"quad", 2, {0, 1}},
    {"six_out", 2, {0, 1}},
    {"mono", 2, {0, 0}},
    {"mono", 1, {0}},
    {"mono_in", 1, {0}},
    {"mono_in", 2, {0, 1}},
    {"quad", 4, {0, 1, 2, 3}},
    {"six_out", 6, {0, 1, 2, 3, 4, 5}},
    {"stereo", 6, {kUnchanged, kUnchanged, kUnchanged, kUnchanged, kUnchanged, kUnchanged}},
    {"stereo", 4, {kUnchanged, kUnchanged, kUnchanged, kUnchanged}},
    {"counts_in_open", 2, {0, 0}},
    {"four_in", 2, {0, 1}},
    {"four_in", 1, {0}},
    {"four_in", 4, {kUnchanged, kUnchanged, kUnchanged, kUnchanged}},
    {"two_to_four", 4, {0, 1, 2, 3}},
    {"one_to_four", 4, {0, 1, 2, 3}},
    {"no_outputs", 2, {kSilence, kSilence}},
    {"no_outputs", 1, {kSilence}},
};

class OutputTest : public Tonebarrow, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(OutputTest, EffectOutputsReachTheHostChannels) {
  const OutputCase& k = GetParam();
  ASSERT_TRUE(load_effect_project(k.effect));
  const int n = 500;
  process_tap.outputs.assign(6, std::vector<float>(n));
  for (int c = 0; c < 6; ++c)
    for (int i = 0; i < n; ++i) process_tap.outputs[c][i] = effect_output(i, c);
  auto block = make_block(n, k.host_ch, host_sample);
  const auto before = block;
  EXPECT_TRUE(proc(block, k.host_ch));
  for (int c = 0; c < k.host_ch; ++c)
    for (int i = 0; i < n; ++i) {
      int got = block[static_cast<size_t>(i) * k.host_ch + c];
      int want = k.from[c] == kUnchanged ? before[static_cast<size_t>(i) * k.host_ch + c]
                 : k.from[c] == kSilence ? 0
                                         : block_sample(i, k.from[c]);
      ASSERT_EQ(got, want) << "host channel " << c << " sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, OutputTest, ::testing::ValuesIn(kOutputCases),
                         [](const ::testing::TestParamInfo<OutputCase>& i) {
                           return std::string(i.param.effect) + "_host" + std::to_string(i.param.host_ch);
                         });

struct SampleCase {
  float out;
  int16_t block;
};

// Truncation toward zero, then saturation; not-a-number is silence.
const SampleCase kSampleCases[] = {
    {0.5f, 16384},
    {-0.5f, -16384},
    {0.99999f, 32767},
    {-0.00001f, 0},
    {0.75f, 24576},
    {3.0517578125e-05f, 1},
    {-3.0517578125e-05f, -1},
    {1.52587890625e-05f, 0},
    {-1.52587890625e-05f, 0},
    {0.999969482421875f, 32767},
    {-0.999969482421875f, -32767},
    {-1.0f, -32768},
    {1.0f, 32767},
    {1.5f, 32767},
    {-1.000030517578125f, -32768},
    {-3.0f, -32768},
    {1e30f, 32767},
    {-1e30f, -32768},
    {INFINITY, 32767},
    {-INFINITY, -32768},
    {NAN, 0},
    {-NAN, 0},
};

TEST_F(Tonebarrow, EffectSamplesBecomeExactTruncatedSaturatedHostSamples) {
  ASSERT_TRUE(load_effect_project("stereo"));
  std::vector<float> outs;
  for (const SampleCase& k : kSampleCases) outs.push_back(k.out);
  process_tap.outputs = {outs, outs};
  std::vector<int16_t> block(outs.size() * 2, 12345);
  EXPECT_TRUE(proc(block, 2));
  for (size_t i = 0; i < outs.size(); ++i) {
    EXPECT_EQ(block[2 * i], kSampleCases[i].block) << "effect output " << float_text(outs[i]);
    EXPECT_EQ(block[2 * i + 1], kSampleCases[i].block) << "effect output " << float_text(outs[i]);
  }
}

// The effect was told 8192 at its open, so it gets the block in twelve
// pieces of 8192 and one of 1696, each the next stretch of the arrays.
TEST_F(Tonebarrow, LongBlockThroughTheExactGainIsConvertedCompletely) {
  ASSERT_TRUE(load_effect_project("stereo"));
  const int n = 100000;
  auto block = make_block(n, 2, host_sample);
  const auto before = block;
  EXPECT_TRUE(proc(block, 2));
  std::vector<std::string> pieces(12, "processReplacing 8192");
  pieces.push_back("processReplacing 1696");
  EXPECT_EQ(call_texts_of(call_process_replacing), pieces);
  ASSERT_EQ(process_tap.last_frames, 1696);
  ASSERT_EQ(process_tap.last_inputs.size(), 2u);
  for (int i = 0; i < 1696; ++i) {
    ASSERT_EQ(process_tap.last_inputs[0][i], as_float(before[2 * (i + 12 * 8192)])) << i;
    ASSERT_EQ(process_tap.last_inputs[1][i], as_float(before[2 * (i + 12 * 8192) + 1])) << i;
  }
  for (int i = 0; i < n; ++i) {
    // The effect halves the left channel and quarters the right one.
    int l = before[2 * i], r = before[2 * i + 1];
    ASSERT_EQ(block[2 * i], static_cast<int16_t>(l / 2)) << i;
    ASSERT_EQ(block[2 * i + 1], static_cast<int16_t>(r / 4)) << i;
  }
}

TEST_F(Tonebarrow, EqualBlocksReuseTheChannelArrays) {
  for (const char* fx : {"stereo", "mono"}) {
    SCOPED_TRACE(fx);
    ASSERT_TRUE(load_effect_project(fx));
    auto block = make_block(1470, 2, host_sample);
    ASSERT_TRUE(proc(block, 2));
    auto ins = process_tap.last_input_channels;
    auto outs = process_tap.last_output_channels;
    for (int k = 0; k < 5; ++k) {
      block = make_block(1470, 2, host_sample);
      ASSERT_TRUE(proc(block, 2, k));
      EXPECT_EQ(process_tap.last_input_channels, ins);
      EXPECT_EQ(process_tap.last_output_channels, outs);
    }
    EXPECT_EQ(call_texts_of(call_process_replacing).back(), "processReplacing 1470");
  }
}

TEST_F(Tonebarrow, SixChannelBlockWithStereoEffectIsProcessedButLeftAsItWas) {
  ASSERT_TRUE(load_effect_project("stereo"));
  auto first = make_block(64, 2, host_sample);
  ASSERT_TRUE(proc(first, 2));
  auto six = make_block(64, 6, [](int i, int c) { return i * 6 + c; });
  const auto before = six;
  EXPECT_TRUE(proc(six, 6));
  EXPECT_EQ(six, before);
  EXPECT_EQ(process_tap.calls, 2);
  // The effect heard the front pair of this block, not the stereo block's.
  ASSERT_EQ(process_tap.last_inputs.size(), 2u);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(process_tap.last_inputs[1][i], as_float(i * 6 + 1)) << i;
}

// The whole way, without the tap: a 2-in, 6-out effect on 5.1 sound (and
// 2 or 1 to 4 on four channels) gives its own outputs of the host's first
// channels, output c being input c mod its inputs times 2^-(c+1), never
// six silent channels.
TEST_F(Tonebarrow, MoreOutputsThanInputsSoundFromTheHostsFirstChannels) {
  struct Case { const char* effect; int ch, inputs; };
  for (Case k : {Case{"six_out", 6, 2}, Case{"two_to_four", 4, 2}, Case{"one_to_four", 4, 1}}) {
    SCOPED_TRACE(k.effect);
    ASSERT_TRUE(load_effect_project(k.effect));
    auto block = make_block(200, k.ch, [](int i, int c) { return (i * 131 + c * 4001) % 30000 - 15000; });
    const auto before = block;
    EXPECT_TRUE(proc(block, k.ch));
    for (int i = 0; i < 200; ++i)
      for (int c = 0; c < k.ch; ++c) {
        float x = as_float(before[static_cast<size_t>(i) * k.ch + c % k.inputs]) * ldexpf(1.0f, -(c + 1));
        ASSERT_EQ(block[static_cast<size_t>(i) * k.ch + c], static_cast<int16_t>(x * 32768.0f))
            << "channel " << c << " sample " << i;
      }
  }
}

// An effect that takes other channel counts when resumed at the frame-0
// reset gets arrays of its new counts in the same block: 2/2 to 4/4 hears
// and gives all four channels; counts no host takes leave the block as it
// came, and nothing reaches the effect.
TEST_F(Tonebarrow, CountsTakenAtTheResetShapeTheArraysOfThatBlock) {
  ASSERT_TRUE(load_effect_project("grows_at_resume"));
  auto block = make_block(100, 4, host_sample);
  const auto before = block;
  EXPECT_TRUE(proc(block, 4, 0));
  ASSERT_EQ(process_tap.last_inputs.size(), 4u);
  ASSERT_EQ(process_tap.last_output_channels.size(), 4u);
  for (int i = 2; i < 100; ++i)
    for (int c = 0; c < 4; ++c) {
      ASSERT_EQ(process_tap.last_inputs[c][i], as_float(before[4 * i + c])) << c << " " << i;
      ASSERT_EQ(block[4 * i + c], static_cast<int16_t>(as_float(before[4 * i + c]) * ldexpf(1.0f, -(c + 1)) * 32768.0f))
          << c << " " << i;
    }
  auto stereo = make_block(100, 2, host_sample);  // and a stereo block after it: inputs L, R, L, R
  EXPECT_TRUE(proc(stereo, 2, 1));
  EXPECT_EQ(process_tap.last_inputs[2][5], as_float(host_sample(5, 0)));

  ASSERT_TRUE(load_effect_project("absurd_at_resume"));
  effect_calls_clear();
  for (int frame : {0, 1}) {
    auto b = make_block(100, 2, host_sample);
    const auto was = b;
    EXPECT_FALSE(proc(b, 2, frame));
    EXPECT_EQ(b, was);
  }
  EXPECT_TRUE(call_texts_of(call_process_replacing).empty());
}

// 60 million frames through four inputs and four outputs would need almost
// 2 GB of channel arrays: more than a 32-bit process has.
TEST_F(Tonebarrow, BlockWhoseArraysCannotBeAllocatedIsRefusedUntouched) {
  ASSERT_TRUE(load_effect_project("quad"));
  const int n = 60000000;
  std::vector<int16_t> block(n);
  for (int i = 0; i < n; i += 4096) block[i] = static_cast<int16_t>(i / 4096);
  EXPECT_FALSE(proc(block, 1));
  EXPECT_EQ(process_tap.calls, 0);
  for (int i = 0; i < n; i += 4096) ASSERT_EQ(block[i], static_cast<int16_t>(i / 4096)) << i;
  for (int i = 1; i < n; i += 999983) ASSERT_EQ(block[i], 0) << i;
  block.clear();
  block.shrink_to_fit();

  auto small = make_block(300, 2, host_sample);  // and the next block is processed
  const auto before = small;
  EXPECT_TRUE(proc(small, 2));
  EXPECT_EQ(process_tap.calls, 1);
  EXPECT_EQ(small[3], static_cast<int16_t>(before[3] / 4));
}

}  // namespace
