// The one place that includes the stb implementations, with our limits:
// no side over IMAGE_MAX_SIDE, so w * h * 4 always fits in 32 bits.
#include <stdio.h>

#include "image_file.h"

#define STBI_MAX_DIMENSIONS IMAGE_MAX_SIDE
#define STBI_FAILURE_USERMSG
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image.h>
#include <stb_image_write.h>

namespace {

// stb gives red, green, blue, alpha; the buffer keeps blue first.
void swap_red_blue(uint8_t* p, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i, p += 4) {
    uint8_t r = p[0];
    p[0] = p[2];
    p[2] = r;
  }
}

bool take(stbi_uc* pixels, int w, int h, Image& out, std::string& error) {
  if (!pixels) {
    error = stbi_failure_reason() ? stbi_failure_reason() : "cannot decode";
    return false;
  }
  size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  out.w = w;
  out.h = h;
  out.bgra.assign(pixels, pixels + n * 4);
  stbi_image_free(pixels);
  swap_red_blue(out.bgra.data(), n);
  return true;
}

void append(void* ctx, void* data, int size) {
  auto* v = static_cast<std::vector<uint8_t>*>(ctx);
  auto* p = static_cast<uint8_t*>(data);
  v->insert(v->end(), p, p + size);
}

}  // namespace

bool image_decode(const uint8_t* bytes, size_t n, Image& out, std::string& error) {
  out = Image{};
  if (n > 0x7FFFFFFF) {
    error = "file too large";
    return false;
  }
  int w = 0, h = 0, comp = 0;
  stbi_uc* p = stbi_load_from_memory(bytes, static_cast<int>(n), &w, &h, &comp, 4);
  return take(p, w, h, out, error);
}

bool image_read_file(FILE* f, Image& out, std::string& error) {
  out = Image{};
  int w = 0, h = 0, comp = 0;
  stbi_uc* p = stbi_load_from_file(f, &w, &h, &comp, 4);
  return take(p, w, h, out, error);
}

bool image_encode_png(const Image& img, std::vector<uint8_t>& out) {
  out.clear();
  if (img.w < 1 || img.h < 1 || img.w > IMAGE_MAX_SIDE || img.h > IMAGE_MAX_SIDE ||
      img.bgra.size() != static_cast<size_t>(img.w) * static_cast<size_t>(img.h) * 4)
    return false;
  std::vector<uint8_t> rgba = img.bgra;
  swap_red_blue(rgba.data(), rgba.size() / 4);
  return stbi_write_png_to_func(append, &out, img.w, img.h, 4, rgba.data(), img.w * 4) != 0 && !out.empty();
}

bool image_size_from_file(FILE* f, int& w, int& h) {
  int comp = 0;
  return stbi_info_from_file(f, &w, &h, &comp) != 0 && w > 0 && h > 0;
}
