// An RGBA picture in memory (8 bits a channel, top row first) with the few
// drawing operations the demo's inputs and its README pictures need, and
// PNG reading and writing through Debian's stb headers.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

struct Rgba {
  uint8_t r, g, b, a;
};

struct Picture {
  int w = 0, h = 0;
  std::vector<Rgba> px;  // w * h, row by row from the top
};

Picture make_picture(int w, int h, Rgba fill);
void fill_rect(Picture& p, int x0, int y0, int x1, int y1, Rgba c);  // clipped, x1/y1 exclusive
// Copies src onto dst at (x, y), blending by src's alpha.
void draw_over(Picture& dst, const Picture& src, int x, int y);
// Grey checkerboard under a picture, so its transparency shows.
Picture over_checkerboard(const Picture& src, int cell);
// ASCII text in stb_easy_font's bitmap font, scaled by whole pixels.
void draw_text(Picture& p, int x, int y, const std::string& text, Rgba c, int scale);

bool load_png(const std::string& path, Picture& out);
bool save_png(const std::string& path, const Picture& p);

// "/unix/path" -> "Z:\unix\path" under Wine; other paths as they are.
std::string windows_path(const std::string& path);
