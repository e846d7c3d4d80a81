// Parameter mapping, texts and the dB curve. Called from the host's thread
// (texts, defaults) and from the audio thread (mix_coefficients, once per
// block): everything here is a pure function.
#include "gain_pan_params.h"

#include <math.h>
#include <stdio.h>

namespace {

const int kSteps[GP_PARAM_COUNT] = {720, 200, 200};
const int kDefaultStep[GP_PARAM_COUNT] = {600, 100, 100};
const char* const kNames[GP_PARAM_COUNT] = {"Gain", "Pan", "Width"};
const char* const kLabels[GP_PARAM_COUNT] = {"dB", "", "%"};
const int kGainZeroStep = 600;  // step of 0.0 dB

bool valid(int index) { return index >= 0 && index < GP_PARAM_COUNT; }

// 2^f for 0 <= f < 1: Taylor series of e^(f ln 2) to the 13th term, below
// 1e-12 relative error, so the float result is the rounded exact value.
double exp2_fraction(double f) {
  const double t = f * 0.69314718055994530942;
  double sum = 1.0;
  for (int k = 13; k >= 1; --k) sum = 1.0 + sum * t / k;
  return sum;
}

}  // namespace

int param_steps(int index) { return valid(index) ? kSteps[index] : 0; }

int param_step(int index, float normalized) {
  if (!valid(index)) return 0;
  if (!(normalized > 0.0f)) return 0;  // also NaN
  if (normalized >= 1.0f) return kSteps[index];
  return static_cast<int>(lround(static_cast<double>(normalized) * kSteps[index]));
}

float param_normalized(int index, int step) {
  if (!valid(index)) return 0.0f;
  if (step <= 0) return 0.0f;
  if (step >= kSteps[index]) return 1.0f;
  return static_cast<float>(static_cast<double>(step) / kSteps[index]);
}

float param_default(int index) { return valid(index) ? param_normalized(index, kDefaultStep[index]) : 0.0f; }

const char* param_name(int index) { return valid(index) ? kNames[index] : ""; }
const char* param_label(int index) { return valid(index) ? kLabels[index] : ""; }

void param_display(int index, int step, char* text, size_t size) {
  if (!text || size == 0) return;
  text[0] = '\0';
  if (!valid(index)) return;
  if (step < 0) step = 0;
  if (step > kSteps[index]) step = kSteps[index];
  switch (index) {
    case GP_GAIN: {
      if (step == 0) {
        snprintf(text, size, "-inf");
        break;
      }
      int tenths = step - kGainZeroStep;
      int mag = tenths < 0 ? -tenths : tenths;
      snprintf(text, size, "%s%d.%d", tenths < 0 ? "-" : tenths > 0 ? "+" : "", mag / 10, mag % 10);
      break;
    }
    case GP_PAN: {
      int pan = step - 100;
      if (pan == 0)
        snprintf(text, size, "C");
      else
        snprintf(text, size, "%c%d", pan < 0 ? 'L' : 'R', pan < 0 ? -pan : pan);
      break;
    }
    default:
      snprintf(text, size, "%d", step);
      break;
  }
}

float tenth_db_to_gain(int tenth_db) {
  if (tenth_db == 0) return 1.0f;
  // dB / 20 * log2(10) = tenths / 200 * log2(10)
  const double x = tenth_db / 200.0 * 3.32192809488736234787;
  const double whole = floor(x);
  return static_cast<float>(ldexp(exp2_fraction(x - whole), static_cast<int>(whole)));
}

MixCoefficients mix_coefficients(const int steps[GP_PARAM_COUNT]) {
  int gain_step = steps[GP_GAIN];
  float gain = gain_step <= 0 ? 0.0f : tenth_db_to_gain(gain_step - kGainZeroStep);
  // Balance: the far side is turned down, the near side stays at full.
  int pan = steps[GP_PAN] - 100;
  float left = pan > 0 ? static_cast<float>(100 - pan) / 100.0f : 1.0f;
  float right = pan < 0 ? static_cast<float>(100 + pan) / 100.0f : 1.0f;
  return MixCoefficients{gain * left, gain * right, static_cast<float>(steps[GP_WIDTH]) / 100.0f};
}
