// The scalar kernels against worked examples, with the steering values set
// directly.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kernels.h"

namespace {

// Packs into the kernels' 0xAARRGGBB word. Nothing is masked, so each argument has to be 0 to 255
// or it spills into the channel above.
uint32_t rgb(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// The defaults are neutral, so a case names only the values it changes; with a shift of 0 as well,
// the colour comes back unchanged except for truncation.
MatchParams params(double hue_shift, double saturation_ratio = 1, double value_ratio = 1,
                   double mix = 1, double gain = 1) {
  return MatchParams{hue_shift, saturation_ratio, value_ratio, mix, gain};
}

struct MatchCase {
  const char* what;
  MatchParams p;
  uint32_t in, out;
};

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(MatchSpanScalar, WorkedExamples) {
  // Results are truncated, not rounded: half of 255 is 127.5 and gives 127. For "saturation clamps
  // at 1", (200, 100, 50) has saturation 0.75 and hue 20; ten times that is cut to 1, so blue
  // falls to 0 and green to 200 x 20 / 60 = 66.7, stored as 66. The extrapolated mix computes 255
  // + 2 x (0 - 255) = -255 for red and 510 for green, which end as 0 and 255. A grey pixel has
  // saturation 0, and 0 times infinity is not-a-number, hence its two zero channels.
  const MatchCase cases[] = {
      {"identity truncates", params(0), rgb(0, 5, 7), rgb(0, 4, 7)},
      {"identity keeps", params(0), rgb(200, 100, 50), rgb(200, 100, 50)},
      {"identity red", params(0), rgb(255, 0, 0), rgb(255, 0, 0)},
      {"identity grey", params(0), rgb(100, 100, 100), rgb(100, 100, 100)},
      {"identity white", params(0), rgb(255, 255, 255), rgb(255, 255, 255)},
      {"mix 0 gain 2", params(0, 1, 1, 0, 2), rgb(200, 100, 50), rgb(255, 200, 100)},
      {"shift 120", params(120), rgb(255, 0, 0), rgb(0, 255, 0)},
      {"shift -120", params(-120), rgb(255, 0, 0), rgb(0, 0, 255)},
      {"shift 120 mix half", params(120, 1, 1, 0.5), rgb(255, 0, 0), rgb(127, 127, 0)},
      {"shift 180", params(180), rgb(200, 100, 50), rgb(50, 149, 200)},
      {"saturation 0", params(0, 0), rgb(200, 100, 50), rgb(200, 200, 200)},
      {"value half", params(0, 1, 0.5), rgb(200, 100, 50), rgb(100, 50, 25)},
      {"value 0", params(0, 1, 0), rgb(200, 100, 50), rgb(0, 0, 0)},
      {"saturation clamps at 1", params(0, 10), rgb(200, 100, 50), rgb(200, 66, 0)},
      {"negative gain clamps at 0", params(0, 1, 1, 1, -1), rgb(200, 100, 50), rgb(0, 0, 0)},
      {"extrapolated mix clamps both ways", params(120, 1, 1, 2), rgb(255, 0, 0), rgb(0, 255, 0)},
      {"gain scales the old colour", params(0, 1, 1, 0, 0.5), rgb(200, 100, 50), rgb(100, 50, 25)},
      // Grey average, saturation matched: the ratio is infinite.
      {"infinite ratio, grey pixel", params(20, inf, 2), rgb(100, 100, 100), rgb(200, 0, 0)},
      {"infinite ratio, green", params(20, inf, 2), rgb(100, 110, 90), rgb(36, 220, 0)},
      {"infinite ratio, blue", params(20, inf, 2), rgb(100, 90, 110), rgb(183, 0, 220)},
      // Not-a-number saturation: only the channel that gets v keeps a value.
      {"nan saturation", params(0, nan), rgb(50, 100, 200), rgb(0, 0, 200)},
      // Black average, value matched: v is not-a-number, black stays black.
      {"nan value on black", params(0, 1, nan), rgb(0, 0, 0), rgb(0, 0, 0)},
      {"infinite value on black", params(0, 1, inf), rgb(0, 0, 0), rgb(0, 0, 0)},
  };
  for (const MatchCase& c : cases) {
    // The kernel works in place, so each case runs on a copy and the table keeps its input.
    uint32_t px = c.in;
    match_span_scalar(&px, 1, &c.p);
    // The stream stays in hex after std::hex, so both words print as alpha, red, green, blue
    // pairs.
    EXPECT_EQ(px, c.out) << c.what << std::hex << ": got " << px << ", want " << c.out;
  }
}

TEST(MatchSpanScalar, KeepsAlphaAndSkipsInvisiblePixels) {
  uint32_t px[3] = {rgb(255, 0, 0, 0x80), rgb(255, 0, 0, 0), rgb(12, 34, 56, 0)};
  // A shift of 120 turns red into green, so a pixel that was wrongly processed can't pass for an
  // untouched one.
  const MatchParams p = params(120);
  match_span_scalar(px, 3, &p);
  EXPECT_EQ(px[0], rgb(0, 255, 0, 0x80));
  EXPECT_EQ(px[1], rgb(255, 0, 0, 0));
  EXPECT_EQ(px[2], rgb(12, 34, 56, 0));
}

TEST(MatchSpanScalar, MixZeroGainOneLeavesEveryColour) {
  // Shift and ratios are far from neutral on purpose: only the mix of 0 can keep the colour, and
  // the gain of 1 must then add no rounding loss.
  const MatchParams p = params(77.5, 0.3, 1.7, 0, 1);
  // The steps 15, 17 and 5 all divide 255, so each channel is tried at both 0 and 255.
  for (uint32_t r = 0; r < 256; r += 15)
    for (uint32_t g = 0; g < 256; g += 17)
      for (uint32_t b = 0; b < 256; b += 5) {
        uint32_t px = rgb(r, g, b);
        match_span_scalar(&px, 1, &p);
        ASSERT_EQ(px, rgb(r, g, b));
      }
}

TEST(MatchSpanScalar, TouchesOnlyItsSpan) {
  uint32_t px[4] = {rgb(255, 0, 0), rgb(255, 0, 0), rgb(255, 0, 0), rgb(255, 0, 0)};
  const MatchParams p = params(120);
  // Starts one pixel in and covers two, leaving a red guard pixel on either side to show a write
  // outside the span.
  match_span_scalar(px + 1, 2, &p);
  EXPECT_EQ(px[0], rgb(255, 0, 0));
  EXPECT_EQ(px[1], rgb(0, 255, 0));
  EXPECT_EQ(px[2], rgb(0, 255, 0));
  EXPECT_EQ(px[3], rgb(255, 0, 0));
}

TEST(MeasureSpanScalar, CountsAndSumsVisiblePixelsOnly) {
  // (B, G, R, A) = (10, 20, 30, 255), (20, 40, 60, 255), (0, 0, 0, 0) and an
  // invisible white that must not count.
  const uint32_t px[4] = {rgb(30, 20, 10), rgb(60, 40, 20), 0, rgb(255, 255, 255, 0)};
  // Only the first two pixels count: red 30 + 60, green 20 + 40, blue 10 + 20.
  const ColorSums s = measure_span_scalar(px, 4);
  EXPECT_EQ(s.count, 2);
  EXPECT_EQ(s.red, 90);
  EXPECT_EQ(s.green, 60);
  EXPECT_EQ(s.blue, 30);
  // An empty span must give zeros, even though the pointer leads to visible pixels.
  const ColorSums none = measure_span_scalar(px, 0);
  EXPECT_EQ(none.count, 0);
  EXPECT_EQ(none.red + none.green + none.blue, 0);
}

}  // namespace
