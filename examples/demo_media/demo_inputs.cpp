/*
 * Computes the demo's sound and pictures from sine formulas with no random source, so each run
 * computes the same content. The three writers are independent: each fills a Wav16 or a Picture in
 * memory and then saves it under dir. The picture writers share byte(), which turns computed
 * levels into 8-bit ones, and landscape() draws one scene in whichever palette it is given. A
 * failed save ends that writer with false, and files it saved earlier stay.
 */
#include "demo_inputs.h"

#include <math.h>
#include <stdio.h>

#include "picture.h"
#include "wav16.h"

namespace {

const double kPi = 3.14159265358979323846;

// Clamps before the cast, because converting an out-of-range double to uint8_t is undefined. In
// between it rounds to nearest, so 127.5 becomes 128.
uint8_t byte(double v) { return static_cast<uint8_t>(v <= 0 ? 0 : v >= 255 ? 255 : v + 0.5); }

// Hills under a sky, coloured by two palettes so the two pictures differ
// in hue, saturation and value alike.
Picture landscape(Rgba sky_top, Rgba sky_low, Rgba hill, Rgba sun, double phase) {
  Picture p = make_picture(256, 160, sky_top);
  for (int y = 0; y < p.h; ++y) {
    const double t = y / 159.0;
    for (int x = 0; x < p.w; ++x) {
      // The two sines add at most 26 either way, so the ridge stays within rows 74 to 126.
      const double ridge = 100 + 18 * sin(x / 30.0 + phase) + 8 * sin(x / 11.0);
      Rgba c = {byte(sky_top.r + (sky_low.r - sky_top.r) * t), byte(sky_top.g + (sky_low.g - sky_top.g) * t),
                byte(sky_top.b + (sky_low.b - sky_top.b) * t), 255};
      const double dx = x - 190, dy = y - 45;
      if (dx * dx + dy * dy < 18 * 18) c = sun;
      if (y > ridge) {
        // Shade falls from 1.0 at the ridge to 0.75 sixty rows below it, and goes on darkening
        // past that.
        const double shade = 0.75 + 0.25 * (1 - (y - ridge) / 60.0);
        c = Rgba{byte(hill.r * shade), byte(hill.g * shade), byte(hill.b * shade), 255};
      }
      p.px[static_cast<size_t>(y) * p.w + x] = c;
    }
  }
  return p;
}

}  // namespace

bool write_tone(const std::string& dir) {
  Wav16 wav;
  wav.channels = 2;
  wav.rate = 48000;
  const int n = 2 * wav.rate;
  wav.samples.resize(static_cast<size_t>(n) * 2);
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / wav.rate, fade = static_cast<double>(i) / n;
    // The peak is 0.6 * 32767, about 19660, so the value fits int16_t at each point of the fade.
    wav.samples[2 * i] = static_cast<int16_t>(lround(0.6 * fade * 32767 * sin(2 * kPi * 440 * t)));
    wav.samples[2 * i + 1] = static_cast<int16_t>(lround(0.6 * (1 - fade) * 32767 * sin(2 * kPi * 660 * t)));
  }
  return write_wav16(dir + "/tone.wav", wav);
}

bool write_frames(const std::string& dir) {
  for (int f = 0; f < 60; ++f) {
    Picture p = make_picture(320, 120, Rgba{0, 0, 0, 255});
    const double hue = f / 60.0 * 2 * kPi;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x) {
        const double a = hue + x / 40.0 + y / 60.0;
        p.px[static_cast<size_t>(y) * 320 + x] =
            Rgba{byte(128 + 110 * sin(a)), byte(128 + 110 * sin(a + 2.1)), byte(128 + 110 * sin(a + 4.2)), 255};
      }
    // The opacity: a disc travelling left to right, soft at its edge.
    const double cx = 20 + f * 2.0, cy = 60;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x) {
        const double d = sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
        // White within 34 pixels of the centre, black beyond 44, linear between: d = 39 gives 0.5,
        // stored as 128.
        const uint8_t v = byte(255 * (d < 34 ? 1.0 : d > 44 ? 0.0 : (44 - d) / 10));
        p.px[static_cast<size_t>(y) * 320 + 160 + x] = Rgba{v, v, v, 255};
      }
    char name[64];
    snprintf(name, sizeof name, "/frames/frame_%03d.png", f);
    if (!save_png(dir + name, p)) return false;
  }
  return true;
}

bool write_pictures(const std::string& dir) {
  const Picture scene = landscape(Rgba{40, 90, 170, 255}, Rgba{150, 200, 230, 255}, Rgba{40, 120, 90, 255},
                                  Rgba{235, 245, 255, 255}, 0.0);
  const Picture reference = landscape(Rgba{120, 30, 60, 255}, Rgba{250, 170, 70, 255}, Rgba{90, 40, 30, 255},
                                      Rgba{255, 230, 120, 255}, 2.0);
  Picture stacked = make_picture(256, 320, Rgba{0, 0, 0, 255});
  draw_over(stacked, scene, 0, 0);
  draw_over(stacked, reference, 0, 160);
  return save_png(dir + "/scene.png", scene) && save_png(dir + "/reference.png", reference) &&
         save_png(dir + "/stacked.png", stacked);
}
