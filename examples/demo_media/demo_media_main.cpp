// demo_media: the demo's own helper (tools/demo.sh runs it under Wine). It
// makes the input media, crops and compares results, and draws the
// README's pictures. Independent of the host: it only reads and writes
// files. (The plug-ins' records are made by plughost itself.)
//
//   demo_media inputs DIR
//   demo_media crop IN.png OUT.png ROWS
//   demo_media same A.wav B.wav
//   demo_media expect-effect IN.wav OUT.wav GAIN_DB PAN WIDTH DRY(0|1) BLOCK
//   demo_media wavinfo X.wav
//   demo_media pictures DEMO_DIR
//   demo_media editor EFFECT.dll OUT.png
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "demo_inputs.h"
#include "demo_pictures.h"
#include "editor_snapshot.h"
#include "gain_pan_dsp.h"
#include "gain_pan_params.h"
#include "picture.h"
#include "wav16.h"

namespace {

// Returns 1 so that a command can end with return fail(...) and hand main its exit code.
int fail(const std::string& line) {
  fprintf(stderr, "demo_media: %s\n", line.c_str());
  return 1;
}

// Accepts the text only if strtod used all of it: "1.5x" stops at the x and an empty string leaves
// end at the start, so both fail. The out == out test turns away NaN, which is unequal to itself.
bool number(const char* text, double& out) {
  char* end = nullptr;
  out = strtod(text, &end);
  return end != text && *end == '\0' && out == out;
}

// Turns the three texts into the integer steps that param_normalized takes. Gain counts tenths of
// a dB from -60, pan is shifted by 100 and width is only rounded: -6 dB, pan 30 and width 125 give
// 540, 130 and 125.
bool gain_pan_steps(char** a, int steps[GP_PARAM_COUNT]) {
  double gain_db, pan, width;
  if (!number(a[0], gain_db) || !number(a[1], pan) || !number(a[2], width)) return false;
  steps[GP_GAIN] = 600 + static_cast<int>(lround(gain_db * 10));
  steps[GP_PAN] = 100 + static_cast<int>(lround(pan));
  steps[GP_WIDTH] = static_cast<int>(lround(width));
  return true;
}

// What the host chain must have made of IN: GainPan in blocks of BLOCK
// frames, fed and read the way tonebarrow converts (s / 32768 in, x * 32768
// truncated out), plus the dry sound when the patch bay mixed it back.
int expect_effect(char** a) {
  Wav16 in, out;
  int steps[GP_PARAM_COUNT];
  const int block = atoi(a[6]);
  // A block of zero or less would keep the loop below from advancing. atoi gives 0 for text that
  // is no number, so that ends here too.
  if (!gain_pan_steps(a + 2, steps) || block <= 0) return fail("expect-effect: GAIN_DB PAN WIDTH DRY BLOCK");
  if (!read_wav16(a[0], in) || in.channels != 2) return fail(std::string("cannot read stereo ") + a[0]);
  if (!read_wav16(a[1], out)) return fail(std::string("cannot read ") + a[1]);
  // Equal sample counts let one index k serve both files in the comparison.
  if (out.channels != 2 || out.samples.size() != in.samples.size()) return fail(std::string(a[1]) + ": wrong shape");
  GainPanDsp dsp;
  gain_pan_init(dsp);
  for (int i = 0; i < GP_PARAM_COUNT; ++i) gain_pan_set(dsp, i, param_normalized(i, steps[i]));
  gain_pan_reset(dsp);
  const bool dry = strcmp(a[5], "0") != 0;
  const size_t frames = in.frames();
  // gain_pan_process reads and writes these same buffers, so the dry sound has to come from
  // in.samples afterwards.
  std::vector<float> l(block), r(block);
  for (size_t at = 0; at < frames; at += block) {
    // The last block may be short: 96000 frames in blocks of 1024 end with one of 768.
    const int n = static_cast<int>(std::min<size_t>(block, frames - at));
    for (int i = 0; i < n; ++i) {
      l[i] = static_cast<float>(in.samples[2 * (at + i)]) * 3.0517578125e-05f;
      r[i] = static_cast<float>(in.samples[2 * (at + i) + 1]) * 3.0517578125e-05f;
    }
    gain_pan_process(dsp, l.data(), r.data(), l.data(), r.data(), n);
    for (int i = 0; i < n; ++i)
      for (int ch = 0; ch < 2; ++ch) {
        const size_t k = 2 * (at + i) + ch;
        // The conversion cuts toward zero and then narrows to 16 bits without clamping, so 1.0
        // becomes 32768 and lands on -32768. The dry sum on the next line does clamp: 30000 +
        // 10000 gives 32767. Both steps must mirror the host chain, since the comparison allows no
        // tolerance.
        int want = static_cast<int16_t>(static_cast<int32_t>((ch ? r[i] : l[i]) * 32768.0f));
        if (dry) want = std::max(-32768, std::min(32767, want + in.samples[k]));
        if (out.samples[k] != want)
          return fail(std::string(a[1]) + ": frame " + std::to_string(at + i) + " channel " + std::to_string(ch) +
                      " is " + std::to_string(out.samples[k]) + ", want " + std::to_string(want));
      }
  }
  return 0;
}

int crop(char** a) {
  Picture in;
  if (!load_png(a[0], in)) return fail(std::string("cannot read ") + a[0]);
  const int rows = atoi(a[2]);
  if (rows <= 0 || rows > in.h) return fail("crop: ROWS out of range");
  // Rows lie one after another from the top, so shortening the vector drops the bottom rows and
  // leaves the kept ones in place. in.h must follow, as save_png takes the picture's height from
  // it.
  in.px.resize(static_cast<size_t>(in.w) * rows);
  in.h = rows;
  return save_png(a[1], in) ? 0 : fail(std::string("cannot write ") + a[1]);
}

int same(char** a) {
  Wav16 x, y;
  if (!read_wav16(a[0], x)) return fail(std::string("cannot read ") + a[0]);
  if (!read_wav16(a[1], y)) return fail(std::string("cannot read ") + a[1]);
  if (x.channels != y.channels || x.rate != y.rate || x.samples != y.samples)
    return fail(std::string(a[0]) + " and " + a[1] + " differ");
  return 0;
}

int wavinfo(char** a) {
  Wav16 w;
  if (!read_wav16(a[0], w)) return fail(std::string("cannot read ") + a[0]);
  printf("%d ch, %d Hz, %.2f s, peak", w.channels, w.rate, static_cast<double>(w.frames()) / w.rate);
  for (int ch = 0; ch < w.channels; ++ch) {
    int peak = 0;
    // Starting at ch and stepping by the channel count stays on one channel. abs works on int
    // here, so -32768 gives 32768, which prints as 0.0; a peak of 16384 prints as -6.0.
    for (size_t i = ch; i < w.samples.size(); i += w.channels) peak = std::max(peak, abs(w.samples[i]));
    // Silence gets its own text because log10(0) has no finite value.
    if (peak == 0)
      printf(" -inf");
    else
      printf(" %.1f", 20 * log10(peak / 32768.0));
  }
  printf(" dBFS\n");
  return 0;
}

// Draws in order and stops at the first failure, so a message about kinmatch.png means the two
// pictures before it were written.
int pictures(const std::string& d) {
  if (!plot_waves({{"tone.wav: the input (left 440 Hz, right 660 Hz)", d + "/input/tone.wav"},
                   {"effect.wav: GainPan alone (-6 dB, pan R100, width 100)", d + "/effect.wav"},
                   {"routed.wav: store 0 > GainPan > mix 0", d + "/routed.wav"},
                   {"parallel.wav: store 0 > mix 0 > GainPan > mix 0", d + "/parallel.wav"}},
                  d + "/audio.png"))
    return fail("cannot draw audio.png");
  if (!frame_sheet({{"stillwick, opaque: frames 0, 20, 40, 59", d + "/stillwick_opaque"},
                    {"stillwick, right half as opacity", d + "/stillwick_alpha"}},
                   {"frame_00000.png", "frame_00020.png", "frame_00040.png", "frame_00059.png"},
                   d + "/stillwick.png"))
    return fail("cannot draw stillwick.png");
  if (!picture_row({{"scene", d + "/input/scene.png"},
                    {"reference", d + "/input/reference.png"},
                    {"Kinmatch result", d + "/recoloured.png"}},
                   d + "/kinmatch.png"))
    return fail("cannot draw kinmatch.png");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  char** a = argv + 2;
  // With no command n is -1 and cmd is empty, so no branch matches and a is never read. Each
  // branch checks n before its command indexes a.
  const int n = argc - 2;
  if (cmd == "inputs" && n == 1) {
    if (!write_tone(a[0])) return fail("cannot write the tone");
    if (!write_frames(a[0])) return fail("cannot write the frames (is " + std::string(a[0]) + "/frames there?)");
    if (!write_pictures(a[0])) return fail("cannot write the pictures");
    return 0;
  }
  if (cmd == "crop" && n == 3) return crop(a);
  if (cmd == "same" && n == 2) return same(a);
  if (cmd == "expect-effect" && n == 7) return expect_effect(a);
  if (cmd == "wavinfo" && n == 1) return wavinfo(a);
  if (cmd == "pictures" && n == 1) return pictures(a[0]);
  if (cmd == "editor" && n == 2)
    return snapshot_editor(a[0], a[1]) ? 0 : fail(std::string("cannot show the editor of ") + a[0]);
  return fail("usage: demo_media inputs DIR | crop ... | same A B | "
              "wavinfo X | pictures DIR | editor DLL OUT");
}
