// Vector measuring kernels against the scalar ones: count and the three
// sums must be equal exactly, on every picture, at odd lengths and starts,
// with nothing visible, and on a span long enough to wrap narrow sums; and
// the same for rectangles of rows, against measure_rect_span_scalar, which
// itself must equal measure_span_scalar row by row.
#include <stddef.h>

#include <string>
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

// White, visible: a kernel that reads a guard word counts it.
const uint32_t kGuard = 0xFFFFFFFFu;

// A rectangle cut from `picture` for the rectangle kernels: `lead` guard
// words, then `rows` rows of `columns` pixels whose starts lie `stride`
// words apart, guard words between them. The allocation ends with the last
// pixel, so the sanitizers see reads past it.
struct RectCase {
  std::vector<uint32_t> words;
  int32_t lead, stride, columns, rows;

  RectCase(const std::vector<uint32_t>& picture, int32_t lead_, int32_t stride_,
           int32_t columns_, int32_t rows_)
      : lead(lead_), stride(stride_), columns(columns_), rows(rows_) {
    const size_t size = rows == 0 ? lead : lead + static_cast<size_t>(stride) * (rows - 1) + columns;
    words.assign(size, kGuard);
    size_t from = 0;
    for (int32_t y = 0; y < rows; ++y)
      for (int32_t x = 0; x < columns; ++x, ++from)
        words[lead + static_cast<size_t>(y) * stride + x] = picture[from % picture.size()];
  }
  const uint32_t* first() const { return words.data() + lead; }
};

std::string describe(const RectCase& c) {
  return std::to_string(c.columns) + " x " + std::to_string(c.rows) + ", stride " +
         std::to_string(c.stride) + ", lead " + std::to_string(c.lead);
}

// The scalar rectangle kernel is the reference for the vector ones; it must
// be what the span kernel gives, row after row.
TEST(MeasureRectScalar, EqualsTheSpanKernelRowByRow) {
  const std::vector<uint32_t> pic = test_pictures::random_words(4099, 11, false);
  const int32_t shapes[][3] = {{0, 0, 0}, {0, 4, 3},  {1, 1, 1},  {5, 3, 9},
                               {17, 6, 17}, {31, 9, 40}, {200, 7, 203}};
  for (const auto& shape : shapes) {
    const RectCase c(pic, 2, shape[2], shape[0], shape[1]);
    ColorSums want = {0, 0, 0, 0};
    for (int32_t y = 0; y < c.rows; ++y) {
      const ColorSums row = measure_span_scalar(c.first() + static_cast<ptrdiff_t>(y) * c.stride, c.columns);
      want.count += row.count;
      want.red += row.red;
      want.green += row.green;
      want.blue += row.blue;
    }
    EXPECT_TRUE(same_sums(want, measure_rect_span_scalar(c.first(), c.stride, c.columns, c.rows)))
        << describe(c);
  }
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

// Every width to 33 (all tails of 4- and 8-pixel blocks, and lone blocks)
// at several heights, gaps between rows and starts; then rows wide enough
// to empty the narrow sums within a row, on both sides of the short-row
// limit under which rows are fetched ahead.
TEST_P(MeasureKernel, RectanglesAgreeWithScalar) {
  const std::vector<uint32_t> pictures[] = {
      test_pictures::random_words(3001, 12, false),
      test_pictures::natural_picture(97, 41, 3, false),
  };
  const int32_t narrow_heights[] = {0, 1, 2, 3, 8}, gaps[] = {0, 1, 7}, leads[] = {0, 1, 3};
  const int32_t wide_columns[] = {511, 1000, 1023, 1024, 1025, 2100}, wide_heights[] = {1, 3, 6};
  for (const std::vector<uint32_t>& pic : pictures) {
    for (int32_t columns = 0; columns <= 33; ++columns)
      for (int32_t rows : narrow_heights)
        for (int32_t gap : gaps)
          for (int32_t lead : leads) {
            const RectCase c(pic, lead, columns + gap, columns, rows);
            EXPECT_TRUE(same_sums(measure_rect_span_scalar(c.first(), c.stride, c.columns, c.rows),
                                  GetParam().measure_rect(c.first(), c.stride, c.columns, c.rows)))
                << describe(c);
          }
    for (int32_t columns : wide_columns)
      for (int32_t rows : wide_heights)
        for (int32_t gap : {0, 5}) {
          const RectCase c(pic, 1, columns + gap, columns, rows);
          EXPECT_TRUE(same_sums(measure_rect_span_scalar(c.first(), c.stride, c.columns, c.rows),
                                GetParam().measure_rect(c.first(), c.stride, c.columns, c.rows)))
              << describe(c);
        }
  }
}

// Narrow white rectangles of many rows: the narrow sums must be emptied by
// the pixels added since the last time, not once per row or never.
TEST_P(MeasureKernel, SumsOfTallNarrowWhiteRectanglesStayExact) {
  const std::vector<uint32_t> white(1, 0xFFFFFFFFu);
  for (int32_t columns : {4, 8, 16, 33}) {
    const RectCase c(white, 0, columns + 3, columns, 5000);
    const ColorSums s = GetParam().measure_rect(c.first(), c.stride, c.columns, c.rows);
    const double total = 255.0 * columns * c.rows;
    EXPECT_TRUE(same_sums(ColorSums{columns * c.rows, total, total, total}, s)) << describe(c);
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, MeasureKernel, ::testing::ValuesIn(kVectorKernels), kernel_name);

}  // namespace
