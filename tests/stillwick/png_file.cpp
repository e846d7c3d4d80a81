/*
 * Decodes a PNG through stb_image, whose implementation is compiled in here, and copies the pixels
 * into the caller's vector.
 */
#include "png_file.h"

#define STBI_ONLY_PNG
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

bool read_png(const std::string& windows_path, DecodedPng* out) {
  int w = 0, h = 0, channels = 0;
  // The 4 forces four channels whatever the file holds, which fixes the size copied below.
  stbi_uc* pixels = stbi_load(windows_path.c_str(), &w, &h, &channels, 4);
  if (!pixels) return false;
  out->w = w;
  out->h = h;
  out->rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
  stbi_image_free(pixels);
  return true;
}
