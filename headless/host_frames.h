// Frames as the editor hands them to an output plug-in (bottom row first,
// 24-bit blue, green, red, rows padded to 4 bytes), made from pictures or
// generated as a test pattern.
#pragma once
#include <stdint.h>

#include <vector>

#include "image_file.h"

// Bytes of one row of a host frame.
inline int frame_stride(int w) { return (w * 3 + 3) & ~3; }

// The picture's colours without its alpha (which host frames do not have).
void host_frame_from_image(const Image& img, std::vector<uint8_t>& frame);

// Frame i of a generated clip of n frames: the left half colour bars that
// move one bar's width over the clip, the right half a grey ramp from black
// at the top to white at the bottom whose bright band slides down with i,
// so a plug-in that reads the right half as opacity shows what it does.
void test_pattern_frame(int i, int n, int w, int h, std::vector<uint8_t>& frame);
