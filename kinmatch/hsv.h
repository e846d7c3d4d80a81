// Colour model of the colour module: red, green and blue (0 to 255) to hue
// (degrees, 0 <= h < 360), saturation and value (0 to 1). Plain IEEE double
// arithmetic, so every kernel and both builds agree bit for bit.
#pragma once

// Overwrites the three channels in place: red gets the hue, green the
// saturation, blue the value. Ties for the largest channel go to red, then
// green.
inline void rgb_to_hsv(double& red, double& green, double& blue) {
  double max = red, min = red;
  if (green > max) max = green;
  if (blue > max) max = blue;
  if (green < min) min = green;
  if (blue < min) min = blue;
  const double d = max - min;
  double hue = 0, saturation = 0, value = 0;
  if (max == 0) {
    // black: all three stay 0
  } else if (d == 0) {
    value = max / 255;  // a grey has no hue and no saturation
  } else {
    if (red == max)
      hue = (green - blue) * 60 / d;
    else if (green == max)
      hue = (blue - red) * 60 / d + 120;
    else
      hue = (red - green) * 60 / d + 240;
    if (hue < 0) hue += 360;
    saturation = d / max;
    value = max / 255;
  }
  red = hue;
  green = saturation;
  blue = value;
}
