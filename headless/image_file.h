// Pictures as scripts and output jobs get them, read from and written to
// image files through stb_image (PNG, JPEG, BMP, GIF's first frame, TGA,
// PSD, PNM) and stb_image_write (PNG).
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

enum { IMAGE_MAX_SIDE = 16384 };

// 32 bits a pixel: blue, green, red, alpha; rows without padding, top row
// first. A picture without alpha reads as opaque.
struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> bgra;
};

// Decodes an image file held in memory. On failure error holds one line
// (stb's reason) and out is left empty.
bool image_decode(const uint8_t* bytes, size_t n, Image& out, std::string& error);
// The same from an open file (read from its current position to its end).
bool image_read_file(FILE* f, Image& out, std::string& error);

// Encodes img as an 8-bit RGBA PNG.
bool image_encode_png(const Image& img, std::vector<uint8_t>& out);

// Only the size, from the file's header (the position is restored).
bool image_size_from_file(FILE* f, int& w, int& h);
