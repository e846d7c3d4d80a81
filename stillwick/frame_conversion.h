// The host's frame turned into the 32-bit picture GDI+ saves. Portable: no
// Win32; the caller owns both buffers.
//
// Host frame: w x h pixels, 3 bytes each (blue, green, red), each row padded
// to a multiple of 4 bytes (the stride, always from the full width w), the
// bottom row first. Picture: W x h pixels, 4 bytes each (blue, green, red,
// alpha: ARGB as a little-endian word, not premultiplied), top row first,
// no padding.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct FrameSizes {
  size_t stride;        // bytes of one host row
  size_t frame_bytes;   // stride x h: what is read of the host frame
  int width;            // W of the picture
  size_t picture_bytes; // 4 x W x h
};

// Sizes for the opaque picture (W = w) or the one with opacity from the
// right half (W = w / 2). false when w or h is below 1, W is 0, or a byte
// count would not fit in 31 bits (GDI+ takes the stride as an int, and a
// 32-bit process could not hold it anyway).
bool frame_sizes(int w, int h, bool right_half_alpha, FrameSizes* out);

// Every pixel opaque: picture pixel (x, y) is the host's (x, h - 1 - y)
// with alpha 255. Fills 4 x w x h bytes.
void bgr24_to_argb32(const uint8_t* frame, int w, int h, uint8_t* picture);

// Colour from the left half, opacity from the brightness of the right half:
// with W = w / 2, pixel x takes its colour from host pixel x and its alpha,
// (77 r + 150 g + 29 b) / 256 rounded down, from host pixel W + x. The last
// column of an odd-width frame is used for nothing. Fills 4 x W x h bytes.
void halves_to_argb32(const uint8_t* frame, int w, int h, uint8_t* picture);

// The row loops behind both conversions: plain 32-bit words, or SSSE3 or
// AVX2 byte shuffles where the processor has them (the best one is chosen
// at run time, per call). All give the same bytes; tests and benchmarks
// name one to check it. Asked for one the processor lacks, the best it has
// runs instead. The AVX2 loops write a word-aligned picture of 16 MiB or
// more past the cache (non-temporal stores, fenced before they return).
enum ConversionKernel { KERNEL_WORDS, KERNEL_SSSE3, KERNEL_AVX2 };
ConversionKernel best_conversion_kernel();
void bgr24_to_argb32_with(ConversionKernel kernel, const uint8_t* frame, int w, int h, uint8_t* picture);
void halves_to_argb32_with(ConversionKernel kernel, const uint8_t* frame, int w, int h, uint8_t* picture);
