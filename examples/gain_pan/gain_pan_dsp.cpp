// The sound path; see gain_pan_dsp.h for the threads.
#include "gain_pan_dsp.h"

#include <math.h>
#include <string.h>

namespace {

MixCoefficients target_coefficients(const GainPanDsp& dsp) {
  int steps[GP_PARAM_COUNT];
  for (int i = 0; i < GP_PARAM_COUNT; ++i) steps[i] = gain_pan_step(dsp, i);
  return mix_coefficients(steps);
}

uint32_t float_bits(float x) {
  uint32_t bits;
  memcpy(&bits, &x, sizeof bits);
  return bits;
}

// For floats >= 0 the bit patterns order like the values, so the largest
// peak wins by comparing integers.
void raise_peak(std::atomic<uint32_t>& peak, float value) {
  uint32_t bits = float_bits(value);
  uint32_t seen = peak.load(std::memory_order_relaxed);
  // A failed exchange reloads seen, so the loop tries again only while this value is still the
  // larger. That way a take on the editor's thread between the load and the exchange cannot bring
  // back an old peak.
  while (bits > seen && !peak.compare_exchange_weak(seen, bits, std::memory_order_relaxed)) {
  }
}

}  // namespace

void gain_pan_init(GainPanDsp& dsp) {
  for (int i = 0; i < GP_PARAM_COUNT; ++i) dsp.normalized[i].store(param_default(i));
  for (auto& p : dsp.peak_bits) p.store(0);
  // Needs the defaults stored above, as it reads the parameters back through gain_pan_step.
  dsp.current = target_coefficients(dsp);
  dsp.ramp_from_current = false;
}

void gain_pan_set(GainPanDsp& dsp, int index, float normalized) {
  // Only NaN differs from itself. It has to be caught here because both clamps below compare false
  // for it and would let it through.
  if (index < 0 || index >= GP_PARAM_COUNT || normalized != normalized) return;
  if (normalized < 0.0f) normalized = 0.0f;
  if (normalized > 1.0f) normalized = 1.0f;
  dsp.normalized[index].store(normalized, std::memory_order_relaxed);
}

float gain_pan_get(const GainPanDsp& dsp, int index) {
  if (index < 0 || index >= GP_PARAM_COUNT) return 0.0f;
  return dsp.normalized[index].load(std::memory_order_relaxed);
}

int gain_pan_step(const GainPanDsp& dsp, int index) { return param_step(index, gain_pan_get(dsp, index)); }

void gain_pan_reset(GainPanDsp& dsp) {
  dsp.ramp_from_current = false;
  for (auto& p : dsp.peak_bits) p.store(0);
}

void gain_pan_process(GainPanDsp& dsp, const float* in_left, const float* in_right, float* out_left,
                      float* out_right, int frames) {
  if (frames <= 0 || !in_left || !in_right || !out_left || !out_right) return;
  const MixCoefficients to = target_coefficients(dsp);
  // Without a ramp both ends are equal, so the block runs at the new setting from its first
  // sample.
  const MixCoefficients from = dsp.ramp_from_current ? dsp.current : to;
  // Each coefficient moves in equal steps and reaches its target on the
  // block's last sample; unchanged ones step by exactly 0.
  const float n = static_cast<float>(frames);
  // For example, left going from 1.0 to 0.5 over 4 frames steps by -0.125, and the samples get
  // 0.875, 0.75, 0.625 and 0.5.
  const float step_left = (to.left - from.left) / n;
  const float step_right = (to.right - from.right) / n;
  const float step_width = (to.width - from.width) / n;
  // At width 1 throughout, the mid/side sums would only add rounding, so the samples go straight
  // to the gains. A ramp to or from 1 still needs them for the whole block.
  const bool widen = from.width != 1.0f || to.width != 1.0f;
  float peak_left = 0.0f, peak_right = 0.0f;
  auto one = [&](int i, float w, float gl, float gr) {
    float l = in_left[i], r = in_right[i];  // read both before writing: outputs may alias inputs
    if (widen) {
      const float mid = (l + r) * 0.5f, side = (l - r) * 0.5f * w;
      l = mid + side;
      r = mid - side;
    }
    l *= gl;
    r *= gr;
    out_left[i] = l;
    out_right[i] = r;
    peak_left = fabsf(l) > peak_left ? fabsf(l) : peak_left;  // NaN never wins
    peak_right = fabsf(r) > peak_right ? fabsf(r) : peak_right;
  };
  // Stops one frame short, and does not run at all for a single frame. Each value is worked out
  // from the start of the ramp, so rounding does not build up.
  for (int i = 0; i + 1 < frames; ++i) {
    const float k = static_cast<float>(i + 1);
    one(i, from.width + step_width * k, from.left + step_left * k, from.right + step_right * k);
  }
  one(frames - 1, to.width, to.left, to.right);  // lands on the target exactly
  raise_peak(dsp.peak_bits[0], peak_left);
  raise_peak(dsp.peak_bits[1], peak_right);
  // The next block's ramp starts from the gains the last sample had, which keeps the sound
  // continuous across blocks.
  dsp.current = to;
  dsp.ramp_from_current = true;
}

float gain_pan_take_peak(GainPanDsp& dsp, int channel) {
  if (channel < 0 || channel > 1) return 0.0f;
  // Reading and clearing are one atomic step, so a peak raised at the same moment is either
  // returned now or kept for the next take.
  uint32_t bits = dsp.peak_bits[channel].exchange(0, std::memory_order_relaxed);
  float value;
  memcpy(&value, &bits, sizeof value);
  return value;
}
