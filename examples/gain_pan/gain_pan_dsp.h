// The sound path of one effect instance: width, balance and gain, ramped
// across each block so a moved slider does not click, and the output peaks
// the editor's meter shows. Portable; no host or Windows types.
//
// Threads: gain_pan_process runs on the host's audio thread; parameters are
// written from the host's thread or the editor's at any time, and the
// editor takes the peaks from its own thread. The shared fields are
// atomics; everything else belongs to the audio thread. Real-time safe: no
// allocation, no lock, no system call.
#pragma once
#include <atomic>
#include <stdint.h>

#include "gain_pan_params.h"

struct GainPanDsp {
  std::atomic<float> normalized[GP_PARAM_COUNT];  // as the host last set them
  std::atomic<uint32_t> peak_bits[2];  // bits of the largest |output| since the last take
  MixCoefficients current;  // audio thread: where the next block's ramp starts
  bool ramp_from_current;   // false after a reset: the next block starts at the target
};

static_assert(std::atomic<float>::is_always_lock_free, "parameters are shared lock-free");
static_assert(std::atomic<uint32_t>::is_always_lock_free, "peaks are shared lock-free");

void gain_pan_init(GainPanDsp& dsp);  // defaults, silent meter
// Stores a host value (clamped to 0..1; NaN leaves the parameter as it was).
void gain_pan_set(GainPanDsp& dsp, int index, float normalized);
float gain_pan_get(const GainPanDsp& dsp, int index);
int gain_pan_step(const GainPanDsp& dsp, int index);
// Called when processing is switched on: no ramp from an old setting.
void gain_pan_reset(GainPanDsp& dsp);

// Two channels in, two out; outputs may be the very input arrays.
void gain_pan_process(GainPanDsp& dsp, const float* in_left, const float* in_right, float* out_left,
                      float* out_right, int frames);

// The largest |output| of channel 0 or 1 since the last call; the peak
// starts again from 0.
float gain_pan_take_peak(GainPanDsp& dsp, int channel);
