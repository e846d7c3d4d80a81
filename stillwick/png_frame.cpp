// GDI+ side of the frame writer: every GDI+ call of the plug-in is here.
// The conversions are portable (frame_conversion.cpp).
#include "png_frame.h"

#include <stdint.h>
#include <wchar.h>

#include "frame_conversion.h"
#include "gdiplus_flat.h"

namespace {

const int WIDE_PATH_CHARS = 4080;

// Saves the converted picture; the bitmap lives only inside this call and
// is gone before the caller frees the picture under it.
int save_picture(uint8_t* picture, int width, int h, const char* path) {
  GpImage* bitmap = nullptr;
  if (GdipCreateBitmapFromScan0(width, h, 4 * width, GDIP_PIXEL_FORMAT_32BPP_ARGB, picture, &bitmap) != 0)
    return 0;
  CLSID png;
  WCHAR wide[WIDE_PATH_CHARS];
  int saved = find_png_encoder(&png) >= 0 &&
              MultiByteToWideChar(932, 0, path, -1, wide, WIDE_PATH_CHARS) > 0 &&
              GdipSaveImageToFile(bitmap, wide, &png, nullptr) == 0;
  GdipDisposeImage(bitmap);
  return saved;
}

int write_frame(const void* pixels, int w, int h, const char* path, bool right_half_alpha) {
  FrameSizes sizes;
  if (!pixels || !path || !frame_sizes(w, h, right_half_alpha, &sizes)) return 0;
  GdiplusStartupInput input = {1, nullptr, FALSE, FALSE};
  ULONG_PTR token = 0;
  if (GdiplusStartup(&token, &input, nullptr) != 0) return 0;
  int written = 0;
  if (uint8_t* picture = static_cast<uint8_t*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizes.picture_bytes))) {
    const uint8_t* frame = static_cast<const uint8_t*>(pixels);
    if (right_half_alpha)
      halves_to_argb32(frame, w, h, picture);
    else
      bgr24_to_argb32(frame, w, h, picture);
    written = save_picture(picture, sizes.width, h, path);
    GlobalFree(picture);
  }
  GdiplusShutdown(token);
  return written;
}

}  // namespace

int write_png_frame(const void* pixels, int w, int h, const char* path) {
  return write_frame(pixels, w, h, path, false);
}

int write_png_frame_alpha(const void* pixels, int w, int h, const char* path) {
  return write_frame(pixels, w, h, path, true);
}

int find_png_encoder(CLSID* encoder) {
  UINT count = 0, bytes = 0;
  if (GdipGetImageEncodersSize(&count, &bytes) != 0 || bytes == 0) return -1;
  ImageCodecInfo* list = static_cast<ImageCodecInfo*>(GlobalAlloc(GMEM_FIXED, bytes));
  if (!list) return -1;
  int found = -1;
  // The records come first in the list, their texts behind them: walk no
  // further than the records the buffer can hold, whatever count said.
  UINT fits = bytes / sizeof(ImageCodecInfo);
  if (GdipGetImageEncoders(count, bytes, list) == 0)
    for (UINT k = 0; k < count && k < fits && found < 0; ++k)
      if (list[k].MimeType && wcscmp(list[k].MimeType, L"image/png") == 0) {
        *encoder = list[k].Clsid;
        found = static_cast<int>(k);
      }
  GlobalFree(list);
  return found;
}
