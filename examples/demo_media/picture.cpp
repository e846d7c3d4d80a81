/*
 * Holds RGBA pictures as rows from the top down in one vector and draws on them in software.
 * Rectangles and pasted pictures are clipped to the target, so callers may pass positions partly
 * outside it; text is built from such rectangles. Loading and saving use the stb libraries and
 * pass each path through windows_path, so Unix-style absolute paths work under Wine.
 */
#include "picture.h"

#include <stdio.h>
#include <string.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#include <stb_easy_font.h>

Picture make_picture(int w, int h, Rgba fill) {
  Picture p;
  p.w = w;
  p.h = h;
  p.px.assign(static_cast<size_t>(w) * h, fill);
  return p;
}

void fill_rect(Picture& p, int x0, int y0, int x1, int y1, Rgba c) {
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > p.w) x1 = p.w;
  if (y1 > p.h) y1 = p.h;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) p.px[static_cast<size_t>(y) * p.w + x] = c;
}

void draw_over(Picture& dst, const Picture& src, int x, int y) {
  for (int sy = 0; sy < src.h; ++sy) {
    const int dy = y + sy;
    if (dy < 0 || dy >= dst.h) continue;
    for (int sx = 0; sx < src.w; ++sx) {
      const int dx = x + sx;
      if (dx < 0 || dx >= dst.w) continue;
      const Rgba s = src.px[static_cast<size_t>(sy) * src.w + sx];
      Rgba& d = dst.px[static_cast<size_t>(dy) * dst.w + dx];
      auto mix = [&](uint8_t top, uint8_t under) {
        // Adding 127 rounds the blend to nearest. Alpha 255 gives top and alpha 0 gives under
        // exactly; 200 over 100 at alpha 128 gives 38427 / 255 = 150.
        return static_cast<uint8_t>((top * s.a + under * (255 - s.a) + 127) / 255);
      };
      d = Rgba{mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b), 255};
    }
  }
}

Picture over_checkerboard(const Picture& src, int cell) {
  Picture out = make_picture(src.w, src.h, Rgba{0, 0, 0, 255});
  for (int y = 0; y < src.h; ++y)
    for (int x = 0; x < src.w; ++x) {
      const uint8_t v = ((x / cell + y / cell) % 2) ? 200 : 150;
      out.px[static_cast<size_t>(y) * src.w + x] = Rgba{v, v, v, 255};
    }
  draw_over(out, src, 0, 0);
  return out;
}

void draw_text(Picture& p, int x, int y, const std::string& text, Rgba c, int scale) {
  static char quads[60000];  // stb_easy_font: about 270 bytes a character
  // stb_easy_font_print takes a non-const char*, hence the writable copy with its own terminator.
  std::vector<char> t(text.begin(), text.end());
  t.push_back('\0');
  const int n = stb_easy_font_print(0, 0, t.data(), nullptr, quads, sizeof quads);
  for (int q = 0; q < n; ++q) {
    float v[4][4];  // x, y, z, colour of the quad's four corners
    memcpy(v, quads + q * 64, sizeof v);
    // Corners 0 and 2 are the top left and bottom right ones, which is all fill_rect needs.
    const int x0 = static_cast<int>(v[0][0]), y0 = static_cast<int>(v[0][1]);
    const int x1 = static_cast<int>(v[2][0]), y1 = static_cast<int>(v[2][1]);
    fill_rect(p, x + x0 * scale, y + y0 * scale, x + x1 * scale, y + y1 * scale, c);
  }
}

bool load_png(const std::string& path, Picture& out) {
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(windows_path(path).c_str(), &w, &h, &n, 4);
  if (!data) return false;
  out.w = w;
  out.h = h;
  out.px.resize(static_cast<size_t>(w) * h);
  // The copy relies on Rgba being four bytes in the order red, green, blue, alpha, the layout
  // stbi_load returns when asked for 4 channels.
  memcpy(out.px.data(), data, out.px.size() * 4);
  stbi_image_free(data);
  return true;
}

bool save_png(const std::string& path, const Picture& p) {
  return stbi_write_png(windows_path(path).c_str(), p.w, p.h, 4, p.px.data(), p.w * 4) != 0;
}

// "/tmp/a.png" becomes "Z:\tmp\a.png", as Wine by default maps Z: to the Unix root. Paths without
// a leading slash pass unchanged.
std::string windows_path(const std::string& path) {
  if (path.empty() || path[0] != '/') return path;
  std::string w = "Z:" + path;
  for (char& ch : w)
    if (ch == '/') ch = '\\';
  return w;
}
