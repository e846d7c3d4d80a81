// What the colour module's Lua functions do, without Lua: the module binding
// reads the arguments, calls one of these and turns its answer into a result
// count. A false answer means "no result": nothing counted, the reference
// colour not written and the buffer not changed.
#pragma once
#include <stdint.h>

#include "color_passes.h"

struct SetColorArgs {
  int32_t width, height;
  int32_t cx, cy;  // rectangle centre, offset from the buffer's centre
  int32_t rw, rh;  // rectangle size
  bool paint_frame;
  int32_t color;  // 0xRRGGBB; higher bits ignored
  int32_t thickness;
};

struct KinmatchArgs {
  int32_t width, height;
  double mix, gain;
  int32_t saturation_switch, value_switch;
};

// Measures the rectangle, paints the frame on request and stores the mean of
// the visible pixels in *reference. `px` holds width x height pixels.
bool set_color(uint32_t* px, const SetColorArgs& args, ReferenceColor* reference);

// Moves the buffer's average hue (and on request saturation and value)
// to the reference.
bool match_to_reference(uint32_t* px, const KinmatchArgs& args,
                        const ReferenceColor& reference);
