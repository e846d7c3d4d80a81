// Pictures the plughost tests make and compare: a patterned BGRA picture,
// written as PNG, and a checksum of a frame's bytes.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image_file.h"
#include "plughost_run.h"

inline Image picture(int w, int h, int seed) {
  Image img;
  EXPECT_TRUE(image_alloc(img, w, h));
  for (size_t i = 0; i < img.size(); ++i) img.bgra[i] = static_cast<uint8_t>(i * seed + seed);
  return img;
}

inline void write_png(const std::string& path, const Image& img) {
  std::vector<uint8_t> png;
  ASSERT_TRUE(image_encode_png(img, png));
  ASSERT_TRUE(write_bytes(path, png));
}

inline uint32_t frame_sum(const std::vector<uint8_t>& f) {
  uint32_t sum = 0;
  for (uint8_t b : f) sum = sum * 31 + b;
  return sum;
}
