// Vector measuring kernels against measure_span_scalar: count and the three
// sums must be equal exactly, on every picture, at odd lengths and starts,
// with nothing visible, and on a span long enough to wrap narrow sums.
#include <vector>

#include "kernel_cases.h"
#include "test_pictures.h"

namespace {

::testing::AssertionResult same_sums(const ColorSums& want, const ColorSums& got) {
  if (want.count == got.count && want.red == got.red && want.green == got.green &&
      want.blue == got.blue)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "scalar {" << want.count << ", " << want.red << ", " << want.green << ", "
         << want.blue << "}, kernel {" << got.count << ", " << got.red << ", " << got.green
         << ", " << got.blue << "}";
}

class MeasureKernel : public ::testing::TestWithParam<VectorKernel> {
 protected:
  void SetUp() override {
    if (GetParam().needs_avx2 && !cpu_runs_avx2()) GTEST_SKIP() << "no AVX2 here";
  }

  ::testing::AssertionResult agrees(const uint32_t* px, int32_t count) {
    return same_sums(measure_span_scalar(px, count), GetParam().measure(px, count));
  }
};

TEST_P(MeasureKernel, AgreesWithScalarOnPicturesLengthsAndStarts) {
  const std::vector<uint32_t> pictures[] = {
      test_pictures::random_words(5003, 5, false),
      test_pictures::natural_picture(131, 37, 9, false),
      test_pictures::random_words(1031, 6, true),
  };
  const int32_t lengths[] = {0, 1, 3, 7, 8, 9, 15, 17, 1001};
  for (const std::vector<uint32_t>& pic : pictures) {
    EXPECT_TRUE(agrees(pic.data(), static_cast<int32_t>(pic.size())));
    for (int32_t len : lengths)
      for (int32_t start = 0; start < 8; ++start) {
        // The span ends where its allocation ends: reads past it are caught.
        const std::vector<uint32_t> tight(pic.begin(), pic.begin() + start + len);
        EXPECT_TRUE(agrees(tight.data() + start, len)) << "length " << len << " at " << start;
      }
  }
}

TEST_P(MeasureKernel, CountsNothingWhenAllAlphasAreZero) {
  std::vector<uint32_t> px = test_pictures::random_words(1003, 8, true);
  for (uint32_t& w : px) w &= 0x00FFFFFFu;
  const ColorSums s = GetParam().measure(px.data(), static_cast<int32_t>(px.size()));
  EXPECT_TRUE(same_sums(ColorSums{0, 0, 0, 0}, s));
}

// 2^24 + 12 white pixels: one 32-bit total per channel would pass 2^32
// here, and 16-bit lane sums would wrap after a few hundred pixels.
TEST_P(MeasureKernel, SumsOfALongWhiteSpanStayExact) {
  const std::vector<uint32_t> px((1u << 24) + 12, 0xFFFFFFFFu);
  const ColorSums s = GetParam().measure(px.data(), static_cast<int32_t>(px.size()));
  const double total = 255.0 * static_cast<double>(px.size());
  EXPECT_TRUE(same_sums(ColorSums{static_cast<int32_t>(px.size()), total, total, total}, s));
}

INSTANTIATE_TEST_SUITE_P(Kernels, MeasureKernel, ::testing::ValuesIn(kVectorKernels), kernel_name);

}  // namespace
