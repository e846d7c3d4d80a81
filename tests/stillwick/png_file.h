// PNG files read back by a decoder that is not GDI+ (stb_image), for the
// pixel tests: what the plug-in wrote, as red, green, blue, alpha bytes.
#pragma once
#include <stdint.h>
#include <string>
#include <vector>

struct DecodedPng {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;  // top row first
};

// false when the file is missing or not a PNG stb_image reads.
bool read_png(const std::string& windows_path, DecodedPng* out);
