// Windows build only: the host may call the module with a stack aligned to
// 4 bytes, so each vector kernel is entered through call_stack4 here and
// must still agree with the scalar kernel (vector spills need 16 or 32).
#include <vector>

#include "aligned_call.h"
#include "kernel_cases.h"
#include "test_pictures.h"

namespace {

class FourByteStack : public ::testing::TestWithParam<VectorKernel> {
 protected:
  void SetUp() override {
    if (GetParam().needs_avx2 && !cpu_runs_avx2()) GTEST_SKIP() << "no AVX2 here";
  }
};

TEST_P(FourByteStack, KernelsAgreeWithScalar) {
  const std::vector<uint32_t> in = test_pictures::natural_picture(67, 29, 4, false);
  const int32_t n = static_cast<int32_t>(in.size());
  const MatchParams p = {-33.3, 1.2, 0.9, 0.8, 1.1};
  std::vector<uint32_t> want = in, got = in;
  match_span_scalar(want.data(), n, &p);
  plugin_call(GetParam().match, got.data(), n, &p);
  EXPECT_TRUE(same_words(in, want, got));

  // A 32-byte record comes back through a hidden pointer, the first argument.
  const ColorSums expected = measure_span_scalar(in.data(), n);
  ColorSums sums = {-1, -1, -1, -1};
  plugin_call(GetParam().measure, &sums, in.data(), n);
  EXPECT_EQ(sums.count, expected.count);
  EXPECT_EQ(sums.red, expected.red);
  EXPECT_EQ(sums.green, expected.green);
  EXPECT_EQ(sums.blue, expected.blue);

  // The same picture as a rectangle of 29 rows of 61 of its 67 columns.
  const ColorSums rect_expected = measure_rect_span_scalar(in.data() + 3, 67, 61, 29);
  ColorSums rect_sums = {-1, -1, -1, -1};
  plugin_call(GetParam().measure_rect, &rect_sums, in.data() + 3, 67, 61, 29);
  EXPECT_EQ(rect_sums.count, rect_expected.count);
  EXPECT_EQ(rect_sums.red, rect_expected.red);
  EXPECT_EQ(rect_sums.green, rect_expected.green);
  EXPECT_EQ(rect_sums.blue, rect_expected.blue);
}

INSTANTIATE_TEST_SUITE_P(Kernels, FourByteStack, ::testing::ValuesIn(kVectorKernels), kernel_name);

}  // namespace
