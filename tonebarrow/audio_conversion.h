// The host's interleaved signed 16-bit block to and from the effect's float
// channel arrays: portable core. Called by func_proc on the host's thread;
// the block belongs to the host and is read or written in place.
//
// A host sample s becomes s * 2^-15 (exact). A float x goes back as
// x * 32768 (single precision) truncated toward zero, saturated to
// -32768..32767; not-a-number becomes 0.
//
// convert_input, with N = in.channel_count and L = in.frame_count: input c
// gets host channel c mod ch, so
//   ch == N      channel c, sample i = block[i * N + c]
//   ch == 1      every channel gets the mono sample
//   ch == 2      even channels get left, odd ones right (with N odd the
//                last channel gets left)
//   ch > N       the host's first N channels
//   2 < ch < N   the host's channels, repeated from the first
//   ch <= 0      nothing is written, the arrays keep their samples
// (README.md has the whole mapping, both ways, as a table.)
// convert_output, with M = out.channel_count and L = out.frame_count:
//   ch == M      block[i * M + c] = output c, sample i
//   ch == 1      output 0 (others dropped); silence when M is 0
//   ch == 2      M > 2: outputs 0 and 1; M == 1: output 0 to both;
//                M == 0: silence
//   otherwise    nothing is written, the block keeps its samples
// The caller makes sure the block holds L frames of ch samples.
#pragma once
#include <stdint.h>

#include "channel_buffers.h"

void convert_input(const int16_t* block, int ch, const ChannelBuffers& in);
void convert_output(int16_t* block, int ch, const ChannelBuffers& out);

// One float to one host sample, by the rule above; the fast paths match it.
inline int16_t float_to_sample(float x) {
  float y = x * 32768.0f;
  if (y != y) return 0;  // not a number
  if (y >= 32767.0f) return 32767;
  if (y <= -32768.0f) return -32768;
  return static_cast<int16_t>(static_cast<int32_t>(y));
}

inline float sample_to_float(int16_t s) { return static_cast<float>(s) * 3.0517578125e-05f; }
