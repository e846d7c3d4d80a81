// Where one 1920 x 1080 frame's time goes when stillwick writes it, under
// Wine (run by hand: wine stillwick_frame_cost.exe [folder]): the whole
// write_png_frame call, and its phases measured apart in the same run, each
// as a share of the whole: our conversion, GDI+ start-up and shutdown, the
// encoder look-up, the bitmap over our buffer, the encode to a file.
// Medians of the rounds; the phases need not add up exactly to the whole.
#include <windows.h>

#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "frame_conversion.h"
#include "gdiplus_flat.h"
#include "png_frame.h"

namespace {

const int W = 1920, H = 1080, ROUNDS = 21;

double now_ms() {
  static LARGE_INTEGER f = [] {
    LARGE_INTEGER v;
    QueryPerformanceFrequency(&v);
    return v;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

double time_ms(const std::function<void()>& work) {
  double a = now_ms();
  work();
  return now_ms() - a;
}

double median(std::vector<double> t) {
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

std::vector<uint8_t> natural_frame() {
  // Smooth gradients with a little noise: compresses like video, not like noise.
  size_t stride = (W * 3 + 3) / 4 * 4;
  std::vector<uint8_t> f(stride * H);
  uint32_t seed = 1;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      seed = seed * 1664525u + 1013904223u;
      uint8_t* p = &f[y * stride + 3 * x];
      p[0] = static_cast<uint8_t>(x * 255 / W + (seed >> 29));
      p[1] = static_cast<uint8_t>(y * 255 / H + (seed >> 29));
      p[2] = static_cast<uint8_t>((x + y) * 127 / (W + H) + (seed >> 29));
    }
  return f;
}

void row(const char* label, double ms, double whole) {
  printf("  %-40s %8.2f ms  %5.1f %%\n", label, ms, 100.0 * ms / whole);
}

// Each round times the whole write and then every phase once, so that
// whatever else the machine does falls on all of them alike.
void measure(const char* variant, bool alpha, const std::vector<uint8_t>& frame, const std::string& path) {
  FrameSizes sizes;
  frame_sizes(W, H, alpha, &sizes);
  WCHAR wide[4080];
  MultiByteToWideChar(932, 0, path.c_str(), -1, wide, 4080);
  auto write = alpha ? write_png_frame_alpha : write_png_frame;
  auto convert = alpha ? halves_to_argb32 : bgr24_to_argb32;
  if (!write(frame.data(), W, H, path.c_str())) {
    printf("%s: write failed\n", variant);
    return;
  }
  GdiplusStartupInput input = {1, nullptr, FALSE, FALSE};
  enum { WHOLE, FRESH, WARM, STARTUP, LOOKUP, BITMAP, ENCODE, PHASES };
  std::vector<double> t[PHASES];
  uint8_t* warm = static_cast<uint8_t*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizes.picture_bytes));
  for (int round = 0; round < ROUNDS; ++round) {
    t[WHOLE].push_back(time_ms([&] { write(frame.data(), W, H, path.c_str()); }));
    t[FRESH].push_back(time_ms([&] {  // as a frame does it: a new zero-filled buffer each time
      uint8_t* p = static_cast<uint8_t*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizes.picture_bytes));
      convert(frame.data(), W, H, p);
      GlobalFree(p);
    }));
    t[WARM].push_back(time_ms([&] { convert(frame.data(), W, H, warm); }));
    t[STARTUP].push_back(time_ms([&] {
      ULONG_PTR token;
      if (GdiplusStartup(&token, &input, nullptr) == 0) GdiplusShutdown(token);
    }));
    ULONG_PTR token;
    GdiplusStartup(&token, &input, nullptr);
    CLSID png;
    t[LOOKUP].push_back(time_ms([&] { find_png_encoder(&png); }));
    GpImage* b = nullptr;
    t[BITMAP].push_back(time_ms([&] {
      GdipCreateBitmapFromScan0(sizes.width, H, 4 * sizes.width, GDIP_PIXEL_FORMAT_32BPP_ARGB, warm, &b);
    }));
    t[ENCODE].push_back(time_ms([&] { GdipSaveImageToFile(b, wide, &png, nullptr); }));
    GdipDisposeImage(b);
    GdiplusShutdown(token);
  }
  GlobalFree(warm);

  double whole = median(t[WHOLE]);
  printf("%s, %d x %d (picture %d x %d), median of %d rounds\n", variant, W, H, sizes.width, H, ROUNDS);
  row("whole write_png_frame call", whole, whole);
  row("conversion into a new zero-filled buffer", median(t[FRESH]), whole);
  row("  of which the conversion alone (warm)", median(t[WARM]), whole);
  row("GDI+ start-up and shutdown", median(t[STARTUP]), whole);
  row("encoder look-up", median(t[LOOKUP]), whole);
  row("bitmap over the buffer", median(t[BITMAP]), whole);
  row("encode and save", median(t[ENCODE]), whole);
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : ".";
  std::vector<uint8_t> frame = natural_frame();
  measure("opaque", false, frame, folder + "\\frame_cost.png");
  measure("opacity from the right half", true, frame, folder + "\\frame_cost_alpha.png");
  return 0;
}
