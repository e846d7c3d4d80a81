// Pictures as scripts and output jobs get them, read from and written to
// image files through stb_image (PNG, JPEG, BMP, GIF's first frame, TGA,
// 8-bit PGM and PPM) and stb_image_write (PNG, BMP, JPEG).
//
// The decoders stb builds are only those. Inputs stb 2.27 mishandles are
// refused before it sees them: 16-bit PGM/PPM (converted with its 8-bit
// routine, reading past its buffer), truncated PGM/PPM, BMP and GIF (whose
// missing pixels stb makes up) and those stb_guards.h lists. A
// picture's size is read from its header and checked against the limits
// below before anything is decoded. Every buffer stb decodes into starts
// zeroed, and so does every local of its code (built with
// -ftrivial-auto-var-init=zero): its TGA and PNM readers leave the rows of
// a truncated file unwritten, and its BMP and PNG readers take palette
// entries a file does not give from the stack; those pixels read black
// instead of as earlier heap or stack bytes. Allocation failures while
// decoding are an error like any other; the encoder's (which stb cannot
// report) go to the program's new handler, like a failed operator new.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

// The largest picture: 16384 a side and 2^25 pixels (8192x4096, 7680x4320).
// One picture is then at most 128 MB as BGRA, 96 MB as a host frame, and the
// few copies plughost holds at once leave a 32-bit process room for the
// plug-ins.
enum { IMAGE_MAX_SIDE = 16384, IMAGE_MAX_PIXELS = 1 << 25 };

// True when w x h is a picture within the limits (both sides at least 1).
bool image_fits(int w, int h);
// "WxH is larger than ..." for a picture that does not fit, or "WxH is not
// a valid picture size" for one with a side below 1.
std::string image_size_refusal(int w, int h);

// 32 bits a pixel: blue, green, red, alpha; rows without padding, top row
// first. A picture without alpha reads as opaque. The pixels are malloc'd
// and owned by the record (freed with it); bgra is null when it is empty.
struct Image {
  int w = 0, h = 0;
  uint8_t* bgra = nullptr;
  Image() = default;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  Image(Image&& o) noexcept;
  Image& operator=(Image&& o) noexcept;
  ~Image();
  size_t size() const { return static_cast<size_t>(w) * static_cast<size_t>(h) * 4; }
};

// A zeroed picture of w x h; false (img empty) when it does not fit or
// memory is short. Never throws.
bool image_alloc(Image& img, int w, int h);

// The size a picture file's header gives, checked as image_decode checks
// it; on failure error holds one line.
bool image_probe(const uint8_t* bytes, size_t n, int& w, int& h, std::string& error);
// Decodes an image file held in memory. On failure error holds one line
// (stb's reason, or the limit) and out is left empty.
bool image_decode(const uint8_t* bytes, size_t n, Image& out, std::string& error);

// The same from an open file, read whole from its current position (at
// most IMAGE_MAX_FILE_BYTES).
enum : size_t { IMAGE_MAX_FILE_BYTES = size_t{512} << 20 };
bool image_read_file(FILE* f, Image& out, std::string& error);
bool image_size_from_file(FILE* f, int& w, int& h, std::string& error);

// What an output name asks for, by its extension (any case): .png, .bmp,
// .jpg or .jpeg; IMAGE_UNKNOWN otherwise.
enum ImageFormat { IMAGE_UNKNOWN, IMAGE_PNG, IMAGE_BMP, IMAGE_JPEG };
ImageFormat image_format_for_name(const std::string& name);

// Encodes img: PNG 8-bit RGBA, BMP 32-bit with alpha, JPEG at quality 95
// (alpha dropped). image_write_file writes to f as it encodes; false when
// the picture is empty, memory for its RGBA copy is short, or on a write
// error.
bool image_encode(const Image& img, ImageFormat format, std::vector<uint8_t>& out);
bool image_write_file(const Image& img, ImageFormat format, FILE* f);
inline bool image_encode_png(const Image& img, std::vector<uint8_t>& out) {
  return image_encode(img, IMAGE_PNG, out);
}
