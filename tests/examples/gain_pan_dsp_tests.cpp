// GainPan's portable core: the parameter steps and texts, the dB curve
// against the C library's pow, the sound path's exact results, the ramp
// after a change, peaks for the meter and the meter's fall. Native, under
// ASan and UBSan.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "gain_pan_dsp.h"
#include "gain_pan_meter.h"
#include "gain_pan_params.h"

namespace {

// Exercises the core as plain function calls, with no host in between. Settings are written as
// integer steps, turned into normalized floats and stored in a GainPanDsp, which then processes
// short blocks whose outputs are compared with hand-computed values. Stored settings apply at once
// in the first block after gain_pan_init or gain_pan_reset, while a change after that ramps across
// the next block, so the order of set, reset and process decides what a test sees. Each test that
// makes sound builds its own state, and the meter functions get their previous level as an
// argument.
std::string display(int index, int step) {
  char text[8];
  param_display(index, step, text, sizeof text);
  return text;
}

// A gain step counts tenths of a dB from 600, so 540 reads (540 - 600) / 10 = -6.0, but step 0
// reads -inf instead of -60.0. A pan step counts from 100: 65 is 35 to the left. Steps out of
// range read as the nearest end, and an unknown index gives an empty text.
TEST(GainPanParams, DisplayTexts) {
  struct Case {
    int index, step;
    const char* text;
  } cases[] = {
      {GP_GAIN, 0, "-inf"},   {GP_GAIN, 1, "-59.9"}, {GP_GAIN, 540, "-6.0"}, {GP_GAIN, 599, "-0.1"},
      {GP_GAIN, 600, "0.0"},  {GP_GAIN, 601, "+0.1"}, {GP_GAIN, 720, "+12.0"}, {GP_GAIN, 9999, "+12.0"},
      {GP_PAN, 0, "L100"},    {GP_PAN, 65, "L35"},    {GP_PAN, 100, "C"},      {GP_PAN, 150, "R50"},
      {GP_PAN, 200, "R100"},  {GP_WIDTH, 0, "0"},     {GP_WIDTH, 100, "100"},  {GP_WIDTH, 200, "200"},
      {GP_WIDTH, -5, "0"},    {GP_PARAM_COUNT, 3, ""}, {-1, 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(display(c.index, c.step), c.text) << c.index << " " << c.step;
  EXPECT_STREQ(param_name(GP_GAIN), "Gain");
  EXPECT_STREQ(param_name(GP_PAN), "Pan");
  EXPECT_STREQ(param_name(GP_WIDTH), "Width");
  EXPECT_STREQ(param_label(GP_GAIN), "dB");
  EXPECT_STREQ(param_label(GP_WIDTH), "%");
  EXPECT_STREQ(param_name(7), "");
}

TEST(GainPanParams, EveryTextFitsTheHostsEightBytes) {
  for (int i = 0; i < GP_PARAM_COUNT; ++i) {
    EXPECT_LT(strlen(param_name(i)), 8u);
    EXPECT_LT(strlen(param_label(i)), 8u);
    for (int step = 0; step <= param_steps(i); ++step) {
      // Far larger than the limit, so a text that is too long shows its real length. In an 8-byte
      // buffer it would be cut and the check could not fail.
      char big[64];
      param_display(i, step, big, sizeof big);
      EXPECT_LT(strlen(big), 8u) << i << " " << step;
    }
  }
  // Filled without a zero byte, so the terminator has to come from param_display: "-59.9" keeps
  // two characters and the zero.
  char tiny[3] = {'x', 'x', 'x'};
  param_display(GP_GAIN, 1, tiny, sizeof tiny);  // cut, still terminated
  EXPECT_STREQ(tiny, "-5");
}

// Many normalized values are inexact floats, such as 600 / 720, yet each must lead back to the
// very step it came from.
TEST(GainPanParams, StepsSurviveTheRoundTripAndOutsideValuesClamp) {
  for (int i = 0; i < GP_PARAM_COUNT; ++i) {
    for (int step = 0; step <= param_steps(i); ++step)
      ASSERT_EQ(param_step(i, param_normalized(i, step)), step) << i;
    EXPECT_EQ(param_step(i, -0.5f), 0);
    // NaN fails every ordered comparison and has no defined conversion to int, so it needs a
    // result of its own: step 0.
    EXPECT_EQ(param_step(i, NAN), 0);
    EXPECT_EQ(param_step(i, 7.0f), param_steps(i));
    EXPECT_EQ(param_step(i, INFINITY), param_steps(i));
  }
  EXPECT_EQ(param_step(GP_GAIN, param_default(GP_GAIN)), 600);
  EXPECT_EQ(param_step(GP_PAN, param_default(GP_PAN)), 100);
  EXPECT_EQ(param_step(GP_WIDTH, param_default(GP_WIDTH)), 100);
}

TEST(GainPanParams, GainCurveMatchesPowWithinOneUnitInTheLastPlace) {
  EXPECT_EQ(tenth_db_to_gain(0), 1.0f);
  // Starting from 0 requires a positive gain even at -600 tenths. The mute at gain step 0 is
  // therefore made in mix_coefficients, not by this curve.
  float previous = 0.0f;
  for (int tenths = -600; tenths <= 120; ++tenths) {
    // Tenths / 10 is dB and dB / 20 is the exponent, hence / 200: -60 gives 10^-0.3, about 0.501,
    // not exactly one half.
    const double exact = pow(10.0, tenths / 200.0);
    const float got = tenth_db_to_gain(tenths);
    // 1.2e-7 is just above 2^-23, the largest relative size of one unit in the last place of a
    // normal float.
    EXPECT_LE(fabs(got - exact), exact * 1.2e-7) << tenths;
    EXPECT_GT(got, previous) << tenths;  // strictly rising: no two steps sound alike
    previous = got;
  }
}

TEST(GainPanParams, CoefficientsOfGainPanAndWidth) {
  const int unity[GP_PARAM_COUNT] = {600, 100, 100};
  MixCoefficients c = mix_coefficients(unity);
  EXPECT_EQ(c.left, 1.0f);
  EXPECT_EQ(c.right, 1.0f);
  EXPECT_EQ(c.width, 1.0f);
  // Pan 200 silences only the left side, so the zero on the right can come only from the gain
  // step.
  const int muted_right_pan[GP_PARAM_COUNT] = {0, 200, 0};
  c = mix_coefficients(muted_right_pan);
  EXPECT_EQ(c.left, 0.0f);
  EXPECT_EQ(c.right, 0.0f);
  EXPECT_EQ(c.width, 0.0f);
  // Pan lowers only the side it moves away from: step 25 keeps the left at full gain and scales
  // the right by 25 / 100.
  const int left_quarter[GP_PARAM_COUNT] = {540, 25, 200};
  c = mix_coefficients(left_quarter);
  EXPECT_EQ(c.left, tenth_db_to_gain(-60));
  EXPECT_EQ(c.right, tenth_db_to_gain(-60) * 0.25f);
  EXPECT_EQ(c.width, 2.0f);
}

struct Dsp {
  GainPanDsp dsp;
  Dsp() { gain_pan_init(dsp); }
  // Only stores the settings; the next run applies them, at once or as a ramp.
  void steps(int gain, int pan, int width) {
    gain_pan_set(dsp, GP_GAIN, param_normalized(GP_GAIN, gain));
    gain_pan_set(dsp, GP_PAN, param_normalized(GP_PAN, pan));
    gain_pan_set(dsp, GP_WIDTH, param_normalized(GP_WIDTH, width));
  }
  // Runs n frames of constant input and gives back both outputs.
  void run(float l, float r, int n, std::vector<float>& out_l, std::vector<float>& out_r) {
    std::vector<float> in_l(n, l), in_r(n, r);
    // No expected sample is 99, so one that was never written stands out.
    out_l.assign(n, 99.0f);
    out_r.assign(n, 99.0f);
    gain_pan_process(dsp, in_l.data(), in_r.data(), out_l.data(), out_r.data(), n);
  }
};

// Width scales the half difference of the channels. For 0.25 and -0.5 the middle is -0.125 and the
// side 0.375, so width 200 gives -0.125 + 0.75 = 0.625 and -0.125 - 0.75 = -0.875. These inputs
// are exact in binary, which is why the comparison needs no tolerance.
TEST(GainPanDsp, SteadySettingsGiveExactSamples) {
  const float g6 = tenth_db_to_gain(60);
  struct Case {
    int gain, pan, width;
    float l, r, want_l, want_r;
  } cases[] = {
      {600, 100, 100, 0.25f, -0.5f, 0.25f, -0.5f},           // defaults pass the sound unchanged
      {0, 100, 100, 0.25f, -0.5f, 0.0f, 0.0f},               // bottom step mutes
      {600, 200, 100, 0.25f, -0.5f, 0.0f, -0.5f},            // hard right: left silent
      {600, 150, 100, 0.25f, -0.5f, 0.125f, -0.5f},          // R50: left at half
      {600, 50, 100, 0.25f, -0.5f, 0.25f, -0.25f},           // L50: right at half
      {600, 100, 0, 0.25f, -0.5f, -0.125f, -0.125f},         // width 0: mono
      {600, 100, 200, 0.25f, -0.5f, 0.625f, -0.875f},        // width 200: side doubled
      {660, 100, 100, 0.25f, -0.5f, 0.25f * g6, -0.5f * g6}, // +6 dB
      {600, 100, 100, -1.0f, 0.999969482421875f, -1.0f, 0.999969482421875f},
  };
  for (const Case& c : cases) {
    Dsp d;
    d.steps(c.gain, c.pan, c.width);
    gain_pan_reset(d.dsp);
    std::vector<float> l, r;
    d.run(c.l, c.r, 7, l, r);
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(l[i], c.want_l) << c.gain << "/" << c.pan << "/" << c.width << " sample " << i;
      EXPECT_EQ(r[i], c.want_r) << c.gain << "/" << c.pan << "/" << c.width << " sample " << i;
    }
  }
}

TEST(GainPanDsp, ChangeRampsAcrossTheNextBlockAndResetJumps) {
  Dsp d;
  std::vector<float> l, r;
  // Without a block before the change, the new setting would apply at once and there would be no
  // ramp to see.
  d.run(1.0f, 1.0f, 4, l, r);  // settles at unity
  d.steps(0, 100, 100);
  d.run(1.0f, -1.0f, 4, l, r);
  // Sample i of n gets (i + 1) / n of the change, so the last sample of the block lands exactly on
  // the target.
  EXPECT_EQ(l, (std::vector<float>{0.75f, 0.5f, 0.25f, 0.0f}));
  EXPECT_EQ(r, (std::vector<float>{-0.75f, -0.5f, -0.25f, -0.0f}));
  d.run(1.0f, 1.0f, 3, l, r);
  EXPECT_EQ(l, (std::vector<float>(3, 0.0f)));
  // Width ramps too: 1 -> 0 over two samples of a pure side signal.
  d.steps(600, 100, 100);
  gain_pan_reset(d.dsp);
  // Uses up the jump after the reset, so the width change below ramps.
  d.run(0.5f, -0.5f, 2, l, r);
  d.steps(600, 100, 0);
  d.run(0.5f, -0.5f, 2, l, r);
  EXPECT_EQ(l, (std::vector<float>{0.25f, 0.0f}));
  EXPECT_EQ(r, (std::vector<float>{-0.25f, 0.0f}));
  // After a reset the new setting holds from the first sample.
  d.steps(540, 100, 100);
  gain_pan_reset(d.dsp);
  d.run(1.0f, 1.0f, 3, l, r);
  EXPECT_EQ(l, (std::vector<float>(3, tenth_db_to_gain(-60))));
}

TEST(GainPanDsp, OutputsMayBeTheInputArrays) {
  Dsp a, b;
  a.steps(650, 140, 160);
  b.steps(650, 140, 160);
  std::vector<float> l(64), r(64);
  for (int i = 0; i < 64; ++i) {
    l[i] = static_cast<float>(i % 9) / 9.0f - 0.4f;
    r[i] = static_cast<float>(i % 5) / 5.0f - 0.6f;
  }
  std::vector<float> out_l(64), out_r(64);
  // The separate-output call must come first, because the in-place call overwrites the inputs both
  // share.
  gain_pan_process(a.dsp, l.data(), r.data(), out_l.data(), out_r.data(), 64);
  gain_pan_process(b.dsp, l.data(), r.data(), l.data(), r.data(), 64);
  EXPECT_EQ(l, out_l);
  EXPECT_EQ(r, out_r);
}

TEST(GainPanDsp, PeaksAreTheLargestOutputSinceTheLastTake) {
  Dsp d;
  d.steps(600, 150, 100);  // left at half
  std::vector<float> in_l = {0.1f, -1.0f, 0.5f}, in_r = {0.2f, 0.3f, -0.75f}, out_l(3), out_r(3);
  // The first block after init does not ramp, so -1.0 leaves the left at exactly -0.5. A ramp from
  // unity would have given a higher peak.
  gain_pan_process(d.dsp, in_l.data(), in_r.data(), out_l.data(), out_r.data(), 3);
  in_l = {0.25f, 0.0f, 0.0f};
  in_r = {0.0f, NAN, 0.5f};  // a NaN never becomes the peak
  gain_pan_process(d.dsp, in_l.data(), in_r.data(), out_l.data(), out_r.data(), 3);
  // Peaks are magnitudes held across both blocks: the quieter second block does not lower them.
  // Taking one sets it back to 0, and a channel other than 0 or 1 reads 0.
  EXPECT_EQ(gain_pan_take_peak(d.dsp, 0), 0.5f);
  EXPECT_EQ(gain_pan_take_peak(d.dsp, 1), 0.75f);
  EXPECT_EQ(gain_pan_take_peak(d.dsp, 0), 0.0f);
  EXPECT_EQ(gain_pan_take_peak(d.dsp, 2), 0.0f);
  EXPECT_EQ(gain_pan_take_peak(d.dsp, -1), 0.0f);
}

TEST(GainPanDsp, HostValuesAreClampedAndNaNIsRefused) {
  Dsp d;
  gain_pan_set(d.dsp, GP_PAN, 0.3f);
  EXPECT_EQ(gain_pan_get(d.dsp, GP_PAN), 0.3f);  // read back as set
  // Unlike param_step, which turns NaN into step 0, the setter keeps the previous value.
  gain_pan_set(d.dsp, GP_PAN, NAN);
  EXPECT_EQ(gain_pan_get(d.dsp, GP_PAN), 0.3f);
  gain_pan_set(d.dsp, GP_PAN, -2.0f);
  EXPECT_EQ(gain_pan_get(d.dsp, GP_PAN), 0.0f);
  gain_pan_set(d.dsp, GP_GAIN, 3.0f);
  EXPECT_EQ(gain_pan_get(d.dsp, GP_GAIN), 1.0f);
  gain_pan_set(d.dsp, 3, 0.5f);  // no such parameter: nothing happens
  gain_pan_set(d.dsp, -1, 0.5f);
  EXPECT_EQ(gain_pan_get(d.dsp, 3), 0.0f);
  // Width still has its default, so the write to index 3 did not spill into its neighbour.
  EXPECT_EQ(gain_pan_get(d.dsp, GP_WIDTH), param_default(GP_WIDTH));
}

TEST(GainPanDsp, EmptyOrMissingBuffersAreLeftAlone) {
  Dsp d;
  float l = 0.5f, r = 0.5f, out = 7.0f;
  gain_pan_process(d.dsp, &l, &r, &out, &out, 0);
  gain_pan_process(d.dsp, &l, &r, &out, &out, -3);
  gain_pan_process(d.dsp, nullptr, &r, &out, &out, 1);
  // One missing pointer cancels the whole block: the valid left output must stay untouched too.
  gain_pan_process(d.dsp, &l, &r, &out, nullptr, 1);
  EXPECT_EQ(out, 7.0f);
  EXPECT_EQ(gain_pan_take_peak(d.dsp, 0), 0.0f);
}

// meter_level takes the previous level in dB, the new linear peak and the elapsed milliseconds.
// The old level falls by 24 dB/s and the louder of the two wins: after 100 ms, -6 has fallen to
// -8.4, still above 0.25, which is about -12.04 dB.
TEST(GainPanMeter, JumpsToPeaksAndFallsSteadily) {
  EXPECT_NEAR(meter_level(METER_FLOOR_DB, 0.5f, 20), -6.0206f, 1e-3);
  EXPECT_FLOAT_EQ(meter_level(-6.0f, 0.0f, 500), -18.0f);       // 24 dB/s
  EXPECT_FLOAT_EQ(meter_level(-6.0f, 0.25f, 100), -8.4f);       // falling still above the new peak
  EXPECT_NEAR(meter_level(-30.0f, 0.25f, 100), -12.041f, 1e-3); // a louder peak wins
  EXPECT_EQ(meter_level(-59.0f, 0.0f, 10000), METER_FLOOR_DB);
  // A peak of 100 is +40 dB and is held at the top of the scale, even with no time elapsed.
  EXPECT_EQ(meter_level(METER_FLOOR_DB, 100.0f, 0), METER_TOP_DB);
  EXPECT_EQ(meter_level(NAN, NAN, 0), METER_FLOOR_DB);
  EXPECT_EQ(meter_fraction(METER_FLOOR_DB), 0.0f);
  EXPECT_EQ(meter_fraction(METER_TOP_DB), 1.0f);
  // The bar is linear in dB, so -27 lies midway between floor and top.
  EXPECT_FLOAT_EQ(meter_fraction(-27.0f), 0.5f);
  char text[16];
  meter_text(-6.0206f, text, sizeof text);
  EXPECT_STREQ(text, "-6.0 dB");
  // The floor is a finite number but stands for silence, so it is shown as -inf.
  meter_text(METER_FLOOR_DB, text, sizeof text);
  EXPECT_STREQ(text, "-inf dB");
}

}  // namespace
