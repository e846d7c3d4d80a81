// The one place that includes the stb implementations, with our limits:
// only the decoders we take, and every size checked from the header
// against ours before stb allocates for the pixels.
#include "image_file.h"

#include "stb_guards.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <new>

namespace {

// stb_image's allocations. It checks each (a failure is its "outofmem"),
// and each starts zeroed, so a decoder that leaves bytes unwritten hands
// out zeros, never earlier heap contents.
void* decoder_alloc(size_t n) { return calloc(n ? n : 1, 1); }

void* decoder_realloc(void* p, size_t old_size, size_t n) {
  uint8_t* q = static_cast<uint8_t*>(realloc(p, n ? n : 1));
  if (q && n > old_size) memset(q + old_size, 0, n - old_size);
  return q;
}

// stb_image_write's: it does not check its growing buffers, so a failure
// ends the run the way a failed operator new does.
void* encoder_checked(void* p) {
  if (!p) {
    if (std::new_handler h = std::get_new_handler()) h();
    abort();
  }
  return p;
}

}  // namespace

#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_ONLY_TGA
#define STBI_ONLY_PNM
#define STBI_NO_STDIO
// stb's own bound, above ours, so the header's size reaches our check.
#define STBI_MAX_DIMENSIONS (1 << 20)
#define STBI_FAILURE_USERMSG
#define STBI_MALLOC(n) decoder_alloc(n)
#define STBI_REALLOC_SIZED(p, old, n) decoder_realloc(p, old, n)
#define STBI_FREE(p) free(p)
#define STBIW_MALLOC(n) encoder_checked(malloc(n))
#define STBIW_REALLOC(p, n) encoder_checked(realloc(p, n))
#define STBIW_FREE(p) free(p)
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
// stb's bit buffers shift bits out past the sign of an int by design, and
// its JPEG bit reader, on corrupt data, by 32 or more (x86 takes the count
// modulo 32: the corrupt picture's pixels change, no memory is touched);
// for a PNG whose first IDAT is empty it copies 0 bytes to a null pointer.
// UBSan is told so for stb's code: here for the fuzz build's clang, by a
// flag on this file for the native tree's GCC.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("shift-base", "shift-exponent", "nonnull-attribute"))), apply_to = function)
#endif
#include <stb_image.h>
#include <stb_image_write.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif

namespace {

// stb gives red, green, blue, alpha; the buffer keeps blue first.
void swap_red_blue(uint8_t* p, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i, p += 4) {
    uint8_t r = p[0];
    p[0] = p[2];
    p[2] = r;
  }
}

bool refuse(std::string& error, const std::string& why) {
  error = why;
  return false;
}

// stb's reason for its last failure; a GIF without a frame fails with none.
std::string stb_reason() {
  const char* r = stbi_failure_reason();
  return r && *r ? r : "no picture in it";
}

// PGM or PPM with a maximum value over 255.
bool is_16_bit_pnm(const uint8_t* bytes, int n) {
  return n >= 2 && bytes[0] == 'P' && (bytes[1] == '5' || bytes[1] == '6') && stbi_is_16_bit_from_memory(bytes, n);
}

uint8_t* no_bytes(std::string& error, const std::string& why) {
  error = why;
  return nullptr;
}

// The whole of f from its position into malloc'd memory.
uint8_t* read_rest(FILE* f, size_t& n, std::string& error) {
  n = 0;
  long here = ftell(f);
  if (here < 0 || fseek(f, 0, SEEK_END) != 0) return no_bytes(error, "cannot read it");
  long end = ftell(f);
  if (end < here || fseek(f, here, SEEK_SET) != 0) return no_bytes(error, "cannot read it");
  if (static_cast<unsigned long>(end - here) > IMAGE_MAX_FILE_BYTES)
    return no_bytes(error, "over " + std::to_string(IMAGE_MAX_FILE_BYTES >> 20) + " MB, too large for a picture");
  n = static_cast<size_t>(end - here);
  uint8_t* p = static_cast<uint8_t*>(malloc(n ? n : 1));
  if (!p) return no_bytes(error, "out of memory for the file");
  if (fread(p, 1, n, f) != n) {
    free(p);
    return no_bytes(error, "read error");
  }
  return p;
}

struct Sink {
  std::vector<uint8_t>* bytes;
  FILE* f;
  bool ok;
};

void put(void* ctx, void* data, int size) {
  Sink* s = static_cast<Sink*>(ctx);
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (s->bytes) s->bytes->insert(s->bytes->end(), p, p + size);
  else if (s->ok && fwrite(p, 1, static_cast<size_t>(size), s->f) != static_cast<size_t>(size)) s->ok = false;
}

bool encode(const Image& img, ImageFormat format, Sink& sink) {
  if (!img.bgra || !image_fits(img.w, img.h) || format == IMAGE_UNKNOWN) return false;
  uint8_t* rgba = static_cast<uint8_t*>(malloc(img.size()));
  if (!rgba) return false;
  memcpy(rgba, img.bgra, img.size());
  swap_red_blue(rgba, img.size() / 4);
  int done = 0;
  if (format == IMAGE_PNG) done = stbi_write_png_to_func(put, &sink, img.w, img.h, 4, rgba, img.w * 4);
  else if (format == IMAGE_BMP) done = stbi_write_bmp_to_func(put, &sink, img.w, img.h, 4, rgba);
  else done = stbi_write_jpg_to_func(put, &sink, img.w, img.h, 4, rgba, 95);
  free(rgba);
  return done != 0 && sink.ok;
}

}  // namespace

bool image_fits(int w, int h) {
  return w >= 1 && h >= 1 && w <= IMAGE_MAX_SIDE && h <= IMAGE_MAX_SIDE &&
         static_cast<int64_t>(w) * h <= IMAGE_MAX_PIXELS;
}

std::string image_size_refusal(int w, int h) {
  if (w < 1 || h < 1) return std::to_string(w) + "x" + std::to_string(h) + " is not a valid picture size (each side at least 1)";
  return std::to_string(w) + "x" + std::to_string(h) + " is larger than plughost takes (at most " +
         std::to_string(IMAGE_MAX_PIXELS) + " pixels and " + std::to_string(IMAGE_MAX_SIDE) + " a side)";
}

Image::Image(Image&& o) noexcept : w(o.w), h(o.h), bgra(o.bgra) {
  o.w = o.h = 0;
  o.bgra = nullptr;
}

Image& Image::operator=(Image&& o) noexcept {
  if (this != &o) {
    free(bgra);
    w = o.w;
    h = o.h;
    bgra = o.bgra;
    o.w = o.h = 0;
    o.bgra = nullptr;
  }
  return *this;
}

Image::~Image() { free(bgra); }

bool image_alloc(Image& img, int w, int h) {
  img = Image{};
  if (!image_fits(w, h)) return false;
  uint8_t* p = static_cast<uint8_t*>(calloc(static_cast<size_t>(w) * static_cast<size_t>(h), 4));
  if (!p) return false;
  img.w = w;
  img.h = h;
  img.bgra = p;
  return true;
}

bool image_probe(const uint8_t* bytes, size_t n, int& w, int& h, std::string& error) {
  w = h = 0;
  if (n > 0x7FFFFFFF) return refuse(error, "file too large");
  int len = static_cast<int>(n), comp = 0;
  if (!pnm_numbers_fit(bytes, n)) return refuse(error, "corrupt PGM/PPM: a number in its header is too large");
  if (is_16_bit_pnm(bytes, len)) return refuse(error, "16-bit PGM/PPM is not supported; save it with 8 bits");
  if (!png_chunks_fit(bytes, n)) return refuse(error, "corrupt PNG: a chunk longer than the file");
  if (!jpeg_tables_fit(bytes, n)) return refuse(error, "corrupt JPEG: a Huffman table of over 256 codes");
  if (!pnm_pixels_there(bytes, n)) return refuse(error, "truncated PGM/PPM: the file ends before its pixels do");
  if (!bmp_pixels_there(bytes, n)) return refuse(error, "truncated BMP: the file ends before its pixels do");
  if (!gif_frame_there(bytes, n)) return refuse(error, "truncated GIF: the file ends inside its first frame");
  if (!stbi_info_from_memory(bytes, len, &w, &h, &comp)) {
    w = h = 0;
    return refuse(error, stb_reason());
  }
  // A BMP stored top row first gives a negative height, which stb's
  // reader, unlike its probe, turns positive.
  if (h < 0 && h != INT_MIN && bytes[0] == 'B' && bytes[1] == 'M') h = -h;
  if (!image_fits(w, h)) return refuse(error, image_size_refusal(w, h));
  return true;
}

bool image_decode(const uint8_t* bytes, size_t n, Image& out, std::string& error) {
  out = Image{};
  int pw = 0, ph = 0;
  if (!image_probe(bytes, n, pw, ph, error)) return false;
  int w = 0, h = 0, comp = 0;
  stbi_uc* p = stbi_load_from_memory(bytes, static_cast<int>(n), &w, &h, &comp, 4);
  if (!p) return refuse(error, stb_reason());
  if (w != pw || h != ph) {  // the checked size is the one allocated for
    free(p);
    return refuse(error, "its pixels are not the size its header gives");
  }
  out.w = w;
  out.h = h;
  out.bgra = p;
  swap_red_blue(out.bgra, out.size() / 4);
  return true;
}

bool image_read_file(FILE* f, Image& out, std::string& error) {
  out = Image{};
  size_t n = 0;
  uint8_t* bytes = read_rest(f, n, error);
  if (!bytes) return false;
  bool ok = image_decode(bytes, n, out, error);
  free(bytes);
  return ok;
}

bool image_size_from_file(FILE* f, int& w, int& h, std::string& error) {
  w = h = 0;
  size_t n = 0;
  uint8_t* bytes = read_rest(f, n, error);
  if (!bytes) return false;
  bool ok = image_probe(bytes, n, w, h, error);
  free(bytes);
  return ok;
}

ImageFormat image_format_for_name(const std::string& name) {
  static const struct { const char* ext; ImageFormat format; } exts[] = {
      {".png", IMAGE_PNG}, {".bmp", IMAGE_BMP}, {".jpg", IMAGE_JPEG}, {".jpeg", IMAGE_JPEG}};
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || name.find_first_of("/\\", dot) != std::string::npos) return IMAGE_UNKNOWN;
  std::string ext = name.substr(dot);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const auto& e : exts)
    if (ext == e.ext) return e.format;
  return IMAGE_UNKNOWN;
}

bool image_encode(const Image& img, ImageFormat format, std::vector<uint8_t>& out) {
  out.clear();
  Sink sink{&out, nullptr, true};
  bool ok = encode(img, format, sink) && !out.empty();
  if (!ok) out.clear();
  return ok;
}

bool image_write_file(const Image& img, ImageFormat format, FILE* f) {
  Sink sink{nullptr, f, true};
  return encode(img, format, sink);
}
