// The effect's three parameters as the host sees them (normalised floats
// 0..1) and as the sound sees them (whole steps: 0.1 dB, 1 %). Portable; no
// host or Windows types. Every host-visible value is snapped to a step, so
// a setting read back, shown and applied is the same number everywhere.
#pragma once
#include <stddef.h>

enum GainPanParam { GP_GAIN, GP_PAN, GP_WIDTH, GP_PARAM_COUNT };

// Steps per parameter: gain 0..720 is -60.0..+12.0 dB (step 0 mutes),
// pan 0..200 is L100..R100, width 0..200 is 0..200 %.
int param_steps(int index);
int param_step(int index, float normalized);  // clamps; NaN counts as 0
float param_normalized(int index, int step);
float param_default(int index);  // 0 dB, centre, 100 %

// Texts for the host's parameter list, each at most 7 characters and the
// NUL, as VST hosts expect.
const char* param_name(int index);
const char* param_label(int index);
void param_display(int index, int step, char* text, size_t size);

// 10^(dB/20) for dB in tenths, the same bits on every IEEE machine (no libm
// beyond floor and ldexp), so the Windows build and the native tests agree.
float tenth_db_to_gain(int tenth_db);

// What the sound path needs from a setting: per-channel gains after pan,
// and the stereo width factor (1 leaves the channels as they are).
struct MixCoefficients {
  float left, right, width;
};
MixCoefficients mix_coefficients(const int steps[GP_PARAM_COUNT]);
