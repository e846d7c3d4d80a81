// Pixel passes of the colour module: the rectangle arithmetic, the OpenMP
// measuring, frame and writing passes, and the steering values between them.
// Portable C++ with OpenMP, no Lua. Called by the Lua functions on the thread
// that runs the script; every pass forks a team of the run time's default
// size, splits its range as schedule(static) does, and joins before it
// returns. The buffer belongs to the script and is used during the call only.
#pragma once
#include <stdint.h>

#include "kernels.h"

// Mean colour kept between calls, channels 0 to 255 with fraction.
struct ReferenceColor {
  double red, green, blue;
};

// Half-open rectangle x0 <= x < x1, y0 <= y < y1; empty when x0 >= x1 or
// y0 >= y1. A non-empty one lies inside its buffer.
struct PixelRect {
  int32_t x0, x1, y0, y1;
};

// One thread's contiguous share [begin, end) of a loop of n iterations.
struct IterationBlock {
  int32_t begin, end;
};

// The share schedule(static) without a chunk size gives `thread` of `threads`.
IterationBlock static_block(int32_t n, int thread, int threads);

// Number of pixels of a width x height buffer, or -1 when either side is
// below 1 or the product does not fit a signed 32-bit count.
int32_t buffer_pixel_total(int32_t width, int32_t height);

// Centres a rw x rh rectangle at (cx, cy) from the buffer's centre and cuts
// it to the buffer. Computed in 64 bits, so no argument overflows.
PixelRect place_rect(int32_t width, int32_t height, int32_t cx, int32_t cy,
                     int32_t rw, int32_t rh);

// Count and sums of the visible pixels of the rectangle, parallel over its
// columns. `rect` must come from place_rect for this buffer.
ColorSums measure_rect(const uint32_t* px, int32_t width, PixelRect rect);

// Paints the pixels of the rectangle that lie within `thickness` of its
// edges with (color | 0xFF000000), whatever their alpha; parallel over the
// rectangle's columns.
void paint_frame(uint32_t* px, int32_t width, PixelRect rect, uint32_t color,
                 int32_t thickness);

// Count and sums of the visible pixels among the first `total`.
ColorSums measure_pixels(const uint32_t* px, int32_t total);

// Hue shift and ratios that move `average` (count > 0) to `reference`.
// Plain IEEE divisions: a zero average saturation or value is not guarded.
MatchParams steering_values(const ReferenceColor& reference, const ColorSums& sums,
                            double mix, double gain, int32_t saturation_switch,
                            int32_t value_switch);

// Recolours the visible pixels among the first `total` in place.
void match_pixels(uint32_t* px, int32_t total, const MatchParams& params);
