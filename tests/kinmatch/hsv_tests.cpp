/*
 * Checks the RGB to HSV conversion in two ways: exact results for chosen colours, then range
 * limits over a coarse grid of byte colours. Hue is in degrees, saturation and value run from 0 to
 * 1.
 */
#include "hsv.h"

#include <gtest/gtest.h>

namespace {

struct HsvCase {
  double r, g, b;
  double hue, saturation, value;
};

TEST(RgbToHsv, KnownColours) {
  const HsvCase cases[] = {
      {0, 0, 0, 0, 0, 0},
      {10, 10, 10, 0, 0, 10.0 / 255},
      {255, 0, 0, 0, 1, 1},
      {0, 255, 0, 120, 1, 1},
      {0, 0, 255, 240, 1, 1},
      {255, 255, 0, 60, 1, 1},     // red and green tie: red decides
      {0, 255, 255, 180, 1, 1},    // green and blue tie: green decides
      {255, 0, 255, 300, 1, 1},    // red branch gives -60
      {200, 100, 100, 0, 0.5, 200.0 / 255},
      {5, 4, 5, 300, 0.2, 5.0 / 255},
      {127.5, 127.5, 0, 60, 1, 127.5 / 255},  // fractions, as averages have
  };
  for (const HsvCase& c : cases) {
    // The conversion works in place: red, green and blue go in and hue, saturation and value come
    // back in the same variables. For (5, 4, 5), hue is 60 * (4 - 5) / 1 = -60, raised to 300.
    double h = c.r, s = c.g, v = c.b;
    rgb_to_hsv(h, s, v);
    EXPECT_EQ(h, c.hue) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(s, c.saturation) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(v, c.value) << c.r << "," << c.g << "," << c.b;
  }
}

TEST(RgbToHsv, HueStaysInRangeOverAllByteColours) {
  for (int r = 0; r < 256; r += 3)
    for (int g = 0; g < 256; g += 5)
      for (int b = 0; b < 256; b += 7) {
        double h = r, s = g, v = b;
        rgb_to_hsv(h, s, v);
        // 360 is excluded, since it would be a second name for hue 0.
        ASSERT_TRUE(h >= 0 && h < 360) << r << "," << g << "," << b << " -> " << h;
        ASSERT_TRUE(s >= 0 && s <= 1);
      }
}

}  // namespace
