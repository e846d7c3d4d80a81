// Vector writing kernels against match_span_scalar, bit for bit: a table of
// steering values (with not-a-number and infinite ratios, mixes and gains)
// on random, natural and hand-picked pictures; spans of odd lengths at
// unaligned starts; every colour of the RGB cube.
#include <math.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel_cases.h"
#include "test_pictures.h"

namespace {

struct NamedParams {
  const char* name;
  MatchParams p;  // hue_shift, saturation_ratio, value_ratio, mix, gain
};

const double kInf = INFINITY;
const double kNan = NAN;

const NamedParams kParamTable[] = {
    {"identity", {0, 1, 1, 1, 1}},
    {"typical match", {23.7, 0.83, 1.12, 0.9, 1.05}},
    {"turn +120", {120, 1, 1, 1, 1}},
    {"turn -120 half mix", {-120, 1, 1, 0.5, 1}},
    {"turn +359.9", {359.9, 1, 1, 1, 1}},
    {"turn -359.9", {-359.9, 1.4, 0.9, 1, 1}},
    {"turn +360", {360, 1, 1, 1, 1}},
    {"turn -360", {-360, 1, 1, 1, 1}},
    // Red pixels land one step below 3600 and 3960, where h / 360 and
    // h * (1 / 360) truncate to different turns.
    {"turn -2^-41", {-0x1p-41, 1, 1, 1, 1}},
    {"turn 360 - 2^-41", {360 - 0x1p-41, 1, 1, 1, 1}},
    {"turn 180 gain 2", {180, 1, 1, 1, 2}},
    {"saturation 0", {0, 0, 1, 1, 1}},
    {"saturation -0.5", {10, -0.5, 1, 1, 1}},
    {"saturation 2.5", {-45, 2.5, 1, 1, 1}},
    {"saturation +inf", {40, kInf, 1, 1, 1}},
    {"saturation -inf", {40, -kInf, 1, 1, 1}},
    {"saturation nan", {0, kNan, 1, 1, 1}},
    {"value 0", {0, 1, 0, 1, 1}},
    {"value 0.5", {0, 1, 0.5, 1, 1}},
    {"value -2", {90, 1, -2, 1, 1}},
    {"value +inf", {0, 1, kInf, 1, 1}},
    {"value nan", {-10, 1, kNan, 1, 1}},
    {"both ratios nan", {5, kNan, kNan, 1, 1}},
    // With mix 1 a not-a-number and a 0 both end as byte 0; a partial mix
    // tells them apart (the old colour shows through only for the 0).
    {"saturation nan half mix", {0, kNan, 1, 0.5, 1}},
    {"value nan half mix", {-10, 1, kNan, 0.5, 1}},
    {"value +inf half mix", {50, 1, kInf, 0.5, 1}},
    {"both ratios +inf", {5, kInf, kInf, 0.5, 1}},
    {"subnormal ratios", {0, 1e-310, 4e-320, 1, 1}},
    {"mix 0", {77, 1.7, 0.3, 0, 1}},
    {"mix 0 gain 2", {0, 1, 1, 0, 2}},
    {"mix -0.75", {200, 1.3, 0.7, -0.75, 1}},
    {"mix 1.8", {-75, 0.6, 1.5, 1.8, 1}},
    {"mix +inf", {30, 1, 1, kInf, 1}},
    {"mix -inf", {30, 1, 1, -kInf, 1}},
    {"mix nan", {30, 1, 1, kNan, 1}},
    {"gain 0", {12, 1, 1, 1, 0}},
    {"gain -1", {12, 1, 1, 1, -1}},
    {"gain 1e300", {12, 1, 1, 0.5, 1e300}},
    {"gain 1e-300", {12, 1, 1, 1, 1e-300}},
    {"gain +inf", {12, 1, 1, 1, kInf}},
    {"gain -inf", {12, 1, 1, 1, -kInf}},
    {"gain nan", {12, 1, 1, 1, kNan}},
    // Beyond the -360 to 360 that the colour module computes: the wrap's
    // integer conversion then saturates, and the kernels must agree on it.
    {"turn nan", {kNan, 1, 1, 1, 1}},
    {"turn +inf", {kInf, 1, 1, 1, 1}},
    {"turn 1e12", {1e12, 1, 1, 1, 1}},
    {"turn -4000", {-4000, 1, 1, 1, 1}},
};

// Greys, black, white, primaries, ties for the largest channel, and
// near-greys, each with a few alphas (0 among them).
std::vector<uint32_t> hand_picked() {
  const int levels[] = {0, 1, 2, 5, 7, 100, 127, 128, 200, 254, 255};
  const int alphas[] = {255, 0, 1, 128};
  std::vector<uint32_t> px;
  for (int a : alphas)
    for (int r : levels)
      for (int g : levels)
        for (int b : levels) px.push_back(test_pictures::pack(a, r, g, b));
  return px;
}

struct Picture {
  const char* name;
  std::vector<uint32_t> px;
};

const std::vector<Picture>& pictures() {
  static const std::vector<Picture> all = {
      {"random", test_pictures::random_words(4099, 7, false)},
      {"natural", test_pictures::natural_picture(97, 61, 3, false)},
      {"hand-picked", hand_picked()},
  };
  return all;
}

class MatchKernel : public ::testing::TestWithParam<VectorKernel> {
 protected:
  void SetUp() override {
    if (GetParam().needs_avx2 && !cpu_runs_avx2()) GTEST_SKIP() << "no AVX2 here";
  }

  // Runs both kernels on copies of `in`, on `len` pixels from `start`, and
  // compares every word of the copies.
  ::testing::AssertionResult agrees(const std::vector<uint32_t>& in, const MatchParams& p,
                                    size_t start = 0, int32_t len = -1) {
    if (len < 0) len = static_cast<int32_t>(in.size());
    std::vector<uint32_t> want = in, got = in;
    match_span_scalar(want.data() + start, len, &p);
    GetParam().match(got.data() + start, len, &p);
    return same_words(in, want, got);
  }
};

TEST_P(MatchKernel, AgreesWithScalarOnEveryParameterSetAndPicture) {
  for (const NamedParams& np : kParamTable)
    for (const Picture& pic : pictures())
      EXPECT_TRUE(agrees(pic.px, np.p)) << np.name << " on " << pic.name;
}

// Lengths around the block sizes (4 and 8 pixels) at every start modulo 32
// bytes. Guard words before and after the span must come through untouched;
// in the sanitized build a second layout ends the span at the end of its
// allocation, so any access past it is reported.
TEST_P(MatchKernel, OddLengthsAndUnalignedStartsTouchOnlyTheirSpan) {
  const int32_t lengths[] = {0, 1, 3, 4, 7, 8, 9, 15, 17, 1001};
  const MatchParams p = kParamTable[1].p;
  const std::vector<uint32_t> source = test_pictures::random_words(1001 + 32, 11, false);
  const uint32_t guard = 0xA5C3E1F0u;  // visible, so a stray write would change it
  for (int32_t len : lengths) {
    for (int32_t start = 0; start < 8; ++start) {
      std::vector<uint32_t> in(start + len + 8, guard);
      std::copy(source.begin(), source.begin() + len, in.begin() + start);
      EXPECT_TRUE(agrees(in, p, start, len)) << "length " << len << " at " << start;
      const std::vector<uint32_t> tight(in.begin(), in.begin() + start + len);
      EXPECT_TRUE(agrees(tight, p, start, len)) << "length " << len << " at " << start;
    }
  }
}

// Every colour through a few steering sets: the whole colour model, ties and
// sector edges included, on both paths.
TEST_P(MatchKernel, AgreesWithScalarOnEveryColour) {
  const std::vector<uint32_t> cube = test_pictures::colour_cube();
  const MatchParams sets[] = {kParamTable[1].p, {-200.5, kInf, 0.8, 1.3, 0.9}, {33, 0.5, kNan, 0.7, 1}};
  for (const MatchParams& p : sets)
    EXPECT_TRUE(agrees(cube, p)) << "hue shift " << p.hue_shift;
}

INSTANTIATE_TEST_SUITE_P(Kernels, MatchKernel, ::testing::ValuesIn(kVectorKernels), kernel_name);

TEST(KernelChoice, BestIsTheWidestKernelTheMachineRuns) {
  const bool avx2 = cpu_runs_avx2();
  EXPECT_EQ(best_match_span(), avx2 ? match_span_avx2 : match_span_sse2);
  EXPECT_EQ(best_measure_span(), avx2 ? measure_span_avx2 : measure_span_sse2);
  EXPECT_EQ(best_measure_rect_span(), avx2 ? measure_rect_span_avx2 : measure_rect_span_sse2);
}

}  // namespace
