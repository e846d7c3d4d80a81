// What the colour module's Lua functions do (see color_calls.h).
#include "color_calls.h"

// Sequences the pixel passes for two calls that meet in a ReferenceColor: one fills it with a
// rectangle's mean, the other steers a whole buffer towards it. Each checks the size first, then
// measures, and writes only once the visible count is known to be non-zero, because the means
// divide by it.
bool set_color(uint32_t* px, const SetColorArgs& a, ReferenceColor* reference) {
  if (buffer_pixel_total(a.width, a.height) < 0) return false;
  const PixelRect rect = place_rect(a.width, a.height, a.cx, a.cy, a.rw, a.rh);
  const ColorSums sums = measure_rect(px, a.width, rect);
  if (sums.count == 0) return false;
  if (a.paint_frame)
    paint_frame(px, a.width, rect, static_cast<uint32_t>(a.color), a.thickness);
  // Sums taken before the frame, so the frame is never measured.
  reference->red = sums.red / sums.count;
  reference->green = sums.green / sums.count;
  reference->blue = sums.blue / sums.count;
  return true;
}

bool match_to_reference(uint32_t* px, const KinmatchArgs& a,
                        const ReferenceColor& reference) {
  const int32_t total = buffer_pixel_total(a.width, a.height);
  if (total < 0) return false;
  const ColorSums sums = measure_pixels(px, total);
  // A buffer holding only alpha-0 pixels stops here, before steering_values divides by the count.
  if (sums.count == 0) return false;
  const MatchParams params = steering_values(reference, sums, a.mix, a.gain,
                                             a.saturation_switch, a.value_switch);
  match_pixels(px, total, params);
  return true;
}
