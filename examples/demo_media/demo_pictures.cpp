/*
 * Lays out labelled waveforms and pictures on one canvas and saves it as a PNG. Two of the
 * functions load and measure their pictures first, since the canvas needs its full size before
 * drawing starts; the waveform chart has fixed lanes and reads each WAV as it draws. The spacing
 * sums that size a canvas must match the steps that later move x and y. An unreadable input
 * returns false before anything is saved.
 */
#include "demo_pictures.h"

#include <algorithm>

#include "picture.h"
#include "wav16.h"

namespace {

const Rgba kBack = {28, 30, 36, 255};
const Rgba kText = {230, 230, 230, 255};
const Rgba kLeft = {90, 170, 255, 255};
const Rgba kRight = {255, 160, 70, 255};
const int kLabel = 26;  // height of a label line at scale 2

}  // namespace

bool plot_waves(const std::vector<LabelledFile>& wavs, const std::string& out) {
  const int width = 720, lane = 48;
  Picture p = make_picture(width, static_cast<int>(wavs.size()) * (kLabel + 2 * lane + 8), kBack);
  int y = 0;
  for (const LabelledFile& f : wavs) {
    Wav16 wav;
    if (!read_wav16(f.path, wav) || wav.channels < 2 || wav.frames() == 0) return false;
    draw_text(p, 6, y + 6, f.label, kText, 2);
    y += kLabel;
    const size_t frames = wav.frames();
    for (int ch = 0; ch < 2; ++ch, y += lane) {
      const int mid = y + lane / 2;
      fill_rect(p, 0, mid, width, mid + 1, Rgba{70, 70, 80, 255});
      for (int x = 0; x < width; ++x) {
        // b is at least a + 1, so a file shorter than 720 frames still gives each column one
        // frame. a stays below frames: with 100 frames, column 719 reads frame 99.
        const size_t a = frames * x / width, b = std::max(a + 1, frames * (x + 1) / width);
        // Starting both at 0 makes each bar touch the middle line, even where the samples all lie
        // on one side of it.
        int lo = 0, hi = 0;
        for (size_t i = a; i < b; ++i) {
          lo = std::min<int>(lo, wav.samples[i * wav.channels + ch]);
          hi = std::max<int>(hi, wav.samples[i * wav.channels + ch]);
        }
        // Full scale spans at most 22 rows each way in a half lane of 24, so a bar never reaches
        // the neighbouring lane.
        const int top = mid - hi * (lane / 2 - 2) / 32768, bottom = mid - lo * (lane / 2 - 2) / 32768;
        fill_rect(p, x, top, x + 1, bottom + 1, ch == 0 ? kLeft : kRight);
      }
    }
    y += 8;
  }
  return save_png(out, p);
}

bool frame_sheet(const std::vector<LabelledFile>& rows, const std::vector<std::string>& frame_names,
                 const std::string& out) {
  std::vector<std::vector<Picture>> pictures;
  int width = 0, height = 0;
  for (const LabelledFile& row : rows) {
    pictures.emplace_back();
    int w = 0, h = 0;
    for (const std::string& name : frame_names) {
      Picture f;
      if (!load_png(row.path + "/" + name, f)) return false;
      w += f.w + 8;
      h = std::max(h, f.h);
      pictures.back().push_back(over_checkerboard(f, 8));
    }
    width = std::max(width, w + 8);
    height += kLabel + h + 8;
  }
  Picture p = make_picture(width, height, kBack);
  int y = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    draw_text(p, 8, y + 6, rows[r].label, kText, 2);
    y += kLabel;
    int x = 8, h = 0;
    for (const Picture& f : pictures[r]) {
      draw_over(p, f, x, y);
      x += f.w + 8;
      h = std::max(h, f.h);
    }
    y += h + 8;
  }
  return save_png(out, p);
}

bool picture_row(const std::vector<LabelledFile>& pictures, const std::string& out) {
  std::vector<Picture> loaded;
  int width = 8, height = 0;
  for (const LabelledFile& f : pictures) {
    Picture pic;
    if (!load_png(f.path, pic)) return false;
    width += pic.w + 8;
    height = std::max(height, pic.h);
    loaded.push_back(over_checkerboard(pic, 8));
  }
  // Top margin, tallest picture, label line and 4 spare rows: pictures 160 high give 8 + 160 + 26
  // + 4 = 198.
  Picture p = make_picture(width, 8 + height + kLabel + 4, kBack);
  int x = 8;
  for (size_t i = 0; i < loaded.size(); ++i) {
    draw_over(p, loaded[i], x, 8);
    draw_text(p, x, 8 + height + 6, pictures[i].label, kText, 2);
    x += loaded[i].w + 8;
  }
  return save_png(out, p);
}
