// Both conversions against plain loops written from their rules, every row
// of both tables, the exact sample values, saturation, and the fast paths
// bit for bit against the plain loops on random and special values.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <limits>
#include <random>
#include <vector>

#include "audio_conversion.h"

namespace {

using Block = std::vector<int16_t>;
using Channels = std::vector<std::vector<float>>;

// The reference: one sample at a time, straight from the rules.
float ref_float(int16_t s) { return static_cast<float>(s) / 32768.0f; }

// Scaling by 32768, truncating toward zero and then clamping gives 0.99999f -> 32767.67 -> 32767
// and -0.00001f -> -0.33 -> 0. Rounding to nearest would give different samples.
int16_t ref_sample(float x) {
  double y = static_cast<double>(x * 32768.0f);  // the product in single precision
  // NaN fails both comparisons below and would reach the cast, which is undefined for it, so it
  // becomes silence here.
  if (isnan(y)) return 0;
  y = trunc(y);
  // The clamp works on the double because casting an out-of-range value to int16_t is undefined.
  // 1.0f scales to 32768 and becomes 32767, while -1.0f fits exactly.
  return static_cast<int16_t>(y > 32767 ? 32767 : y < -32768 ? -32768 : y);
}

// Every row of the input table as its own case, so the one rule (input c
// gets host channel c mod ch) is checked against each.
void ref_input(const Block& block, int ch, Channels& in) {
  const int n = static_cast<int>(in.size());
  for (int c = 0; c < n; ++c)
    for (size_t i = 0; i < in[c].size(); ++i) {
      if (ch == n) in[c][i] = ref_float(block[i * n + c]);
      else if (ch == 1) in[c][i] = ref_float(block[i]);
      else if (ch == 2) {
        bool right = n % 2 == 0 ? c % 2 == 1 : c < n - 1 && c % 2 == 1;  // odd n: the last gets left
        in[c][i] = ref_float(block[2 * i + (right ? 1 : 0)]);
      } else if (ch > n) {
        in[c][i] = ref_float(block[i * ch + c]);  // the host's first n channels
      } else if (ch > 2) {
        in[c][i] = ref_float(block[i * ch + c % ch]);  // repeated from the first
      }
    }
}

// A mono block takes output 0 alone, and a stereo block takes at most two outputs. When no branch
// matches, the block keeps what it held.
void ref_output(Block& block, int ch, const Channels& out, size_t frames) {
  const int m = static_cast<int>(out.size());
  for (size_t i = 0; i < frames; ++i) {
    if (ch == m) {
      for (int c = 0; c < m; ++c) block[i * m + c] = ref_sample(out[c][i]);
    } else if (ch == 1) {
      // With no outputs there is no out[0] to read, so the sample is set to zero.
      block[i] = m == 0 ? 0 : ref_sample(out[0][i]);
    } else if (ch == 2) {
      block[2 * i] = m == 0 ? 0 : ref_sample(out[0][i]);
      // Two outputs already went through the ch == m branch, so m is 0, 1 or at least 3 here. One
      // output feeds both sides; three or more give output 1 to the right.
      block[2 * i + 1] = m == 0 ? 0 : ref_sample(out[m > 2 ? 1 : 0][i]);
    }
  }
}

// Channel buffers of the core holding given samples.
struct Buffers {
  ChannelBuffers b{};
  Buffers(int count, int frames, float fill) {
    // An ASSERT macro returns from the function it is in, which a constructor does not allow, so a
    // failed allocation is only recorded here.
    EXPECT_TRUE(allocate_buffers(b, count, frames));
    for (int c = 0; c < count; ++c)
      for (int i = 0; i < frames; ++i) b.channels[c][i] = fill;
  }
  // The frame count is passed separately because an empty ch carries no length. Each vector must
  // hold at least that many samples.
  explicit Buffers(const Channels& ch, int frames) : Buffers(static_cast<int>(ch.size()), frames, 0.0f) {
    // An empty vector may return a null data pointer, which memcpy does not accept even for zero
    // bytes, hence the test on frames.
    for (size_t c = 0; c < ch.size(); ++c)
      if (frames > 0) memcpy(b.channels[c], ch[c].data(), sizeof(float) * frames);
  }
  ~Buffers() { release_buffers(b); }
  Channels copy() const {
    Channels out(b.channel_count);
    for (int c = 0; c < b.channel_count; ++c) out[c].assign(b.channels[c], b.channels[c] + b.frame_count);
    return out;
  }
};

// Comparing bytes tells 0.0f from -0.0f and lets a NaN equal an identical NaN, neither of which ==
// on floats would do.
bool same_bits(const Channels& a, const Channels& b) {
  if (a.size() != b.size()) return false;
  for (size_t c = 0; c < a.size(); ++c)
    if (a[c].size() != b[c].size() || (!a[c].empty() && memcmp(a[c].data(), b[c].data(), 4 * a[c].size()) != 0))
      return false;
  return true;
}

// The first and last samples are forced to the two extremes so both ends of the range occur in
// every block of two or more. A single sample gets only -32768.
Block random_block(std::mt19937& rng, size_t samples) {
  Block b(samples);
  std::uniform_int_distribution<int> d(-32768, 32767);
  for (auto& s : b) s = static_cast<int16_t>(d(rng));
  if (samples > 0) b[0] = -32768;
  if (samples > 1) b[samples - 1] = 32767;
  return b;
}

// Floats the effect might give: ordinary, out of range, and special.
float random_output(std::mt19937& rng) {
  static const float specials[] = {
      0.0f, -0.0f, 1.0f, -1.0f, 0.99999f, -0.00001f, 0.5f, -0.5f, 1.0000001f, -1.000030517578125f,
      -1.0000305f, 0.999985f, 32767.0f / 32768.0f, 2.0f, -2.0f, 1e30f, -1e30f,
      std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
      std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
      std::numeric_limits<float>::denorm_min(), 3e9f, -3e9f,
      // about the magnitude where truncation stops fitting 32 bits
      65535.996f, -65535.996f, 65536.0f, -65536.0f, 65536.01f, -65536.01f, 40000.0f, -40000.0f};
  // About one value in four comes from the table. The rest are spread over -1.2 to 1.2, so roughly
  // a sixth of those lie beyond full scale.
  std::uniform_int_distribution<int> pick(0, 3);
  if (pick(rng) == 0) return specials[rng() % (sizeof specials / sizeof specials[0])];
  return std::uniform_real_distribution<float>(-1.2f, 1.2f)(rng);
}

struct Shape { int ch, count; };
// Every row of both tables: ch equal to the count, mono, stereo with even
// and odd counts, and layouts no row takes.
const Shape shapes[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {8, 8}, {9, 9},
                        {1, 2}, {1, 3}, {1, 6}, {1, 0}, {2, 1}, {2, 3}, {2, 4}, {2, 5}, {2, 6},
                        {2, 0}, {6, 2}, {3, 2}, {4, 1}, {6, 0}, {0, 2}, {6, 1}, {4, 2}, {3, 4},
                        {4, 6}, {5, 64}, {64, 3}, {64, 64}};

TEST(ConvertInput, EveryRowMatchesThePlainLoopBitForBit) {
  std::mt19937 rng(7);
  // The lengths sit on and around multiples of 4, 8 and 16, so code working in groups is left with
  // different remainders; 17, for example, is one group of 16 and one over. Zero frames must pass
  // too.
  for (Shape s : shapes)
    for (int frames : {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33, 1470, 100000}) {
      Block block = random_block(rng, static_cast<size_t>(frames) * s.ch);
      Buffers got(s.count, frames, 7.0f);  // stale samples: kept where no row writes
      // The expected channels start as a copy of the prefilled buffers. For six channels into two
      // inputs no row applies, and both sides must still hold 7.0f.
      Channels want = got.copy();
      convert_input(block.data(), s.ch, got.b);
      ref_input(block, s.ch, want);
      ASSERT_TRUE(same_bits(got.copy(), want)) << "ch " << s.ch << ", " << s.count << " inputs, " << frames;
    }
}

// These expectations do not go through ref_input, so a mistake shared by the plain loop and the
// conversion would still show here.
TEST(ConvertInput, ChannelsGoWhereTheLayoutSays) {
  const Block stereo = {100, -200, 300, -400};
  {
    Buffers four(4, 2, 0.0f);
    convert_input(stereo.data(), 2, four.b);
    // Any 16-bit integer divided by a power of two is exact in a float, so plain equality is
    // enough in these checks.
    const float l0 = 100 / 32768.0f, r0 = -200 / 32768.0f;
    EXPECT_EQ(four.b.channels[0][0], l0);
    EXPECT_EQ(four.b.channels[1][0], r0);
    EXPECT_EQ(four.b.channels[2][0], l0);
    EXPECT_EQ(four.b.channels[3][0], r0);
  }
  {
    Buffers one(1, 2, 0.0f);  // a single input gets left only
    convert_input(stereo.data(), 2, one.b);
    // Frame 1 of the left channel is block[2], which is 300.
    EXPECT_EQ(one.b.channels[0][1], 300 / 32768.0f);
  }
  {
    const Block mono = {-32768, 32767};
    Buffers two(2, 2, 0.0f);
    convert_input(mono.data(), 1, two.b);
    for (int c = 0; c < 2; ++c) {
      EXPECT_EQ(two.b.channels[c][0], -1.0f);
      EXPECT_EQ(two.b.channels[c][1], 0.999969482421875f);
    }
  }
}

// Layouts whose inputs no other row fills: the effect hears the host's
// first channels instead of silence (a 2-in, 6-out effect on 5.1 sound, a
// stereo or mono-in effect on 4 channels), and more inputs than the host
// has channels repeat them.
TEST(ConvertInput, OtherLayoutsFeedTheHostsFirstChannels) {
  struct Case { int ch, inputs; std::vector<int> from; };
  const Case cases[] = {
      {6, 2, {0, 1}}, {4, 2, {0, 1}}, {4, 1, {0}}, {3, 4, {0, 1, 2, 0}}, {4, 6, {0, 1, 2, 3, 0, 1}}, {0, 2, {-1, -1}},
  };
  for (const Case& k : cases) {
    const int frames = 19;
    Block block(static_cast<size_t>(frames) * k.ch);
    for (size_t s = 0; s < block.size(); ++s) block[s] = static_cast<int16_t>(100 * (s % (k.ch ? k.ch : 1)) + s / 7);
    Buffers got(k.inputs, frames, 7.0f);
    convert_input(block.data(), k.ch, got.b);
    for (int c = 0; c < k.inputs; ++c)
      for (int i = 0; i < frames; ++i) {
        float want = k.from[c] < 0 ? 7.0f : ref_float(block[static_cast<size_t>(i) * k.ch + k.from[c]]);
        ASSERT_EQ(got.b.channels[c][i], want) << "ch " << k.ch << " input " << c << " sample " << i;
      }
  }
}

TEST(ConvertOutput, EveryRowMatchesThePlainLoopBitForBit) {
  std::mt19937 rng(11);
  for (Shape s : shapes)
    for (int frames : {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33, 1470, 100000}) {
      Channels out(s.count, std::vector<float>(frames));
      for (auto& c : out)
        for (float& x : c) x = random_output(rng);
      Buffers buffers(out, frames);
      // Both blocks start with the same random samples, so a write in a layout that no row takes
      // shows up as a difference.
      Block got = random_block(rng, static_cast<size_t>(frames) * s.ch), want = got;
      convert_output(got.data(), s.ch, buffers.b);
      ref_output(want, s.ch, out, frames);
      ASSERT_EQ(got, want) << "ch " << s.ch << ", " << s.count << " outputs, " << frames;
    }
}

// Scaling explains the less obvious rows: 0.00003f gives 0.98 and truncates to 0, -0.99999f gives
// -32767.67 and truncates to -32767, and -1.000030517578125f gives -32769 and saturates.
TEST(ConvertOutput, SampleValuesAndSaturation) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Case { float x; int16_t sample; };
  const Case cases[] = {
      {0.5f, 16384}, {-0.5f, -16384}, {0.99999f, 32767}, {-0.00001f, 0}, {-0.0f, 0},
      {0.999969482421875f, 32767}, {1.0f, 32767}, {1.5f, 32767}, {1e30f, 32767}, {inf, 32767},
      {-1.0f, -32768}, {-1.000030517578125f, -32768}, {-1.5f, -32768}, {-1e30f, -32768},
      {-inf, -32768}, {nan, 0}, {-nan, 0}, {0.00003f, 0}, {-0.99999f, -32767},
      {65535.996f, 32767}, {65536.0f, 32767}, {-65536.0f, -32768}, {3e9f, 32767}, {-3e9f, -32768}};
  // Each value at every position of a block, so it passes the vector body
  // and the tail of every path.
  for (Shape s : {Shape{1, 1}, Shape{2, 2}, Shape{6, 6}, Shape{2, 1}, Shape{2, 3}, Shape{1, 2}})
    for (const Case& k : cases) {
      for (int at = 0; at < 13; ++at) {
        Buffers out(s.count, 13, 0.25f);
        // Every output gets the value at the same frame, so whichever outputs a layout picks, each
        // block channel must show k.sample there.
        for (int c = 0; c < s.count; ++c) out.b.channels[c][at] = k.x;
        // No expected sample is 99, so one that was never written cannot pass.
        Block block(13 * s.ch, 99);
        convert_output(block.data(), s.ch, out.b);
        for (int c = 0; c < s.ch; ++c)
          ASSERT_EQ(block[at * s.ch + c], k.sample) << k.x << " ch " << s.ch << " outputs " << s.count << " at " << at;
        // The neighbours hold 0.25f, which is 8192, so a special value must not disturb them. At
        // position 0 the first sample is the tested value itself.
        if (at > 0) {
          ASSERT_EQ(block[0], 8192);
        }
      }
    }
}

TEST(ConvertOutput, NoOutputsGiveSilenceForMonoAndStereoOnly) {
  // convert_output gets no length argument, so even a set without channels must carry its frame
  // count to say how much to silence.
  ChannelBuffers none{};
  ASSERT_TRUE(allocate_buffers(none, 0, 5));
  for (int ch : {1, 2}) {
    Block block(5 * ch, 1234);
    convert_output(block.data(), ch, none);
    EXPECT_EQ(block, Block(5 * ch, 0)) << ch;
  }
  // Five frames of six channels. No row takes this layout, so the old samples must stay rather
  // than be silenced.
  Block six(30, 1234);
  convert_output(six.data(), 6, none);
  EXPECT_EQ(six, Block(30, 1234));
}

TEST(ConvertOutput, SixChannelsThroughAStereoEffectStayAsTheHostGaveThem) {
  Buffers in(2, 4, 0.5f), out(2, 4, 0.5f);
  std::mt19937 rng(3);
  Block block = random_block(rng, 24);
  const Block before = block;
  convert_input(block.data(), 6, in.b);
  convert_output(block.data(), 6, out.b);
  EXPECT_EQ(block, before);
  EXPECT_EQ(in.b.channels[0][0], ref_float(before[0]));  // the effect hears the front pair
  EXPECT_EQ(in.b.channels[1][3], ref_float(before[3 * 6 + 1]));
}

}  // namespace
