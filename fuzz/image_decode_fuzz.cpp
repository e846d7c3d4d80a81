// The picture path plughost runs on a file's bytes, stb and our code
// together, with every decoder we build: the size check made before a job
// or a decode (image_probe), the decode itself, the host frame made from
// the picture, and the encoders lua writes with. Each must stay inside
// its buffers (ASan) and agree with the others: the probe with the
// decode, the decode with itself, lossless encodings with the picture.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "headless/host_frames.h"
#include "headless/image_file.h"

namespace {

// Pictures above this are probed only: decoding millions of pixels an
// input would slow the search down more than it finds.
constexpr int64_t decode_pixels = int64_t{1} << 14;
// Encoded and read back only when small, for the same reason.
constexpr int64_t encode_pixels = int64_t{1} << 8;

void check_round_trip(const Image& img, ImageFormat format) {
  std::vector<uint8_t> bytes;
  if (!image_encode(img, format, bytes)) abort();
  Image back;
  std::string error;
  if (!image_decode(bytes.data(), bytes.size(), back, error)) abort();
  if (back.w != img.w || back.h != img.h) abort();
  if (format != IMAGE_JPEG && memcmp(back.bgra, img.bgra, img.size()) != 0) abort();  // lossless ones
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int w = 0, h = 0;
  std::string error;
  bool probed = image_probe(data, size, w, h, error);
  if (!probed && error.empty()) abort();
  if (probed && (!image_fits(w, h) || static_cast<int64_t>(w) * h > decode_pixels)) return 0;

  Image a;
  bool decoded = image_decode(data, size, a, error);
  if (!decoded) {
    if (a.bgra || error.empty()) abort();
    return 0;
  }
  if (!probed || a.w != w || a.h != h || !a.bgra) abort();
  Image b;
  bool again = image_decode(data, size, b, error);
  if (!again || b.w != a.w || b.h != a.h || memcmp(a.bgra, b.bgra, a.size()) != 0) abort();

  std::vector<uint8_t> frame;
  host_frame_from_image(a, frame);
  if (frame.size() != static_cast<size_t>(frame_stride(a.w)) * a.h) abort();
  if (static_cast<int64_t>(a.w) * a.h <= encode_pixels)
    for (ImageFormat f : {IMAGE_PNG, IMAGE_BMP, IMAGE_JPEG}) check_round_trip(a, f);
  return 0;
}
