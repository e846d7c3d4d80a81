#include "audio_conversion.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Mono and stereo blocks, by far the most common, go four frames a step
// through SSE2; each lane does exactly what sample_to_float and
// float_to_sample do, so the results are bit for bit the plain loops'.
// Other layouts are plain loops. Neither the block nor the arrays are
// assumed aligned.

namespace {

#if defined(__SSE2__)
const __m128 to_float = _mm_set1_ps(3.0517578125e-05f);
const __m128 to_sample = _mm_set1_ps(32768.0f);
const __m128 top = _mm_set1_ps(32767.0f);
const __m128 bottom = _mm_set1_ps(-32768.0f);

// Four floats to four saturated int32 lanes in -32768..32767.
inline __m128i samples_of(__m128 x) {
  __m128 y = _mm_mul_ps(x, to_sample);
  y = _mm_and_ps(y, _mm_cmpord_ps(y, y));  // not a number -> 0
  y = _mm_max_ps(_mm_min_ps(y, top), bottom);
  return _mm_cvttps_epi32(y);
}
#endif

// Mono block: channel c gets sample i for every c in dst.
void mono_in(const int16_t* block, float* const* dst, int n, int frames) {
  int i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= frames; i += 8) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i));
    __m128 lo = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16)), to_float);
    __m128 hi = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16)), to_float);
    for (int c = 0; c < n; ++c) {
      _mm_storeu_ps(dst[c] + i, lo);
      _mm_storeu_ps(dst[c] + i + 4, hi);
    }
  }
#endif
  for (; i < frames; ++i) {
    float f = sample_to_float(block[i]);
    for (int c = 0; c < n; ++c) dst[c][i] = f;
  }
}

// Stereo block: channel c gets left when right_of[c] is 0, else right.
void stereo_in(const int16_t* block, float* const* dst, const bool* right_of, int n, int frames) {
  int i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= frames; i += 4) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 2 * i));
    __m128 left = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(v, 16), 16)), to_float);
    __m128 right = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(v, 16)), to_float);
    for (int c = 0; c < n; ++c) _mm_storeu_ps(dst[c] + i, right_of[c] ? right : left);
  }
#endif
  for (; i < frames; ++i) {
    float left = sample_to_float(block[2 * i]), right = sample_to_float(block[2 * i + 1]);
    for (int c = 0; c < n; ++c) dst[c][i] = right_of[c] ? right : left;
  }
}

// ch == N with a fixed stride the compiler can keep in registers.
template <int CH>
void spread_in(const int16_t* block, float* const* dst, int frames) {
  float* d[CH];
  for (int c = 0; c < CH; ++c) d[c] = dst[c];
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < CH; ++c) d[c][i] = sample_to_float(block[i * CH + c]);
}

void spread_in_any(const int16_t* block, float* const* dst, int ch, int frames) {
  for (int c = 0; c < ch; ++c) {
    float* d = dst[c];
    const int16_t* s = block + c;
    for (int i = 0; i < frames; ++i) d[i] = sample_to_float(s[i * ch]);
  }
}

void mono_out(int16_t* block, const float* src, int frames) {
  int i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= frames; i += 8) {
    __m128i lo = samples_of(_mm_loadu_ps(src + i));
    __m128i hi = samples_of(_mm_loadu_ps(src + i + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(block + i), _mm_packs_epi32(lo, hi));
  }
#endif
  for (; i < frames; ++i) block[i] = float_to_sample(src[i]);
}

void stereo_out(int16_t* block, const float* left, const float* right, int frames) {
  int i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= frames; i += 4) {
    __m128i l = samples_of(_mm_loadu_ps(left + i));
    __m128i r = samples_of(_mm_loadu_ps(right + i));
    __m128i pairs = _mm_packs_epi32(_mm_unpacklo_epi32(l, r), _mm_unpackhi_epi32(l, r));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 2 * i), pairs);
  }
#endif
  for (; i < frames; ++i) {
    block[2 * i] = float_to_sample(left[i]);
    block[2 * i + 1] = float_to_sample(right[i]);
  }
}

template <int CH>
void gather_out(int16_t* block, const float* const* src, int frames) {
  const float* s[CH];
  for (int c = 0; c < CH; ++c) s[c] = src[c];
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < CH; ++c) block[i * CH + c] = float_to_sample(s[c][i]);
}

void gather_out_any(int16_t* block, const float* const* src, int ch, int frames) {
  for (int c = 0; c < ch; ++c) {
    const float* s = src[c];
    int16_t* d = block + c;
    for (int i = 0; i < frames; ++i) d[i * ch] = float_to_sample(s[i]);
  }
}

void silence(int16_t* block, int ch, int frames) {
  for (int k = 0; k < ch * frames; ++k) block[k] = 0;
}

}  // namespace

void convert_input(const int16_t* block, int ch, const ChannelBuffers& in) {
  const int n = in.channel_count, frames = in.frame_count;
  if (n <= 0) return;  // no inputs: nothing to fill
  if (ch == n) {
    switch (n) {
      case 1: mono_in(block, in.channels, 1, frames); return;
      case 2: {
        const bool right_of[2] = {false, true};
        stereo_in(block, in.channels, right_of, 2, frames);
        return;
      }
      case 3: spread_in<3>(block, in.channels, frames); return;
      case 4: spread_in<4>(block, in.channels, frames); return;
      case 6: spread_in<6>(block, in.channels, frames); return;
      case 8: spread_in<8>(block, in.channels, frames); return;
      default: spread_in_any(block, in.channels, n, frames); return;
    }
  }
  if (ch == 1) {
    mono_in(block, in.channels, n, frames);
  } else if (ch == 2) {
    bool right_of[MAX_EFFECT_CHANNELS];
    for (int c = 0; c < n; ++c) right_of[c] = c & 1;  // with n odd the last one is even: left
    stereo_in(block, in.channels, right_of, n, frames);
  }
}

void convert_output(int16_t* block, int ch, const ChannelBuffers& out) {
  const int m = out.channel_count, frames = out.frame_count;
  if (ch == m) {
    switch (m) {
      case 0: return;
      case 1: mono_out(block, out.channels[0], frames); return;
      case 2: stereo_out(block, out.channels[0], out.channels[1], frames); return;
      case 3: gather_out<3>(block, out.channels, frames); return;
      case 4: gather_out<4>(block, out.channels, frames); return;
      case 6: gather_out<6>(block, out.channels, frames); return;
      case 8: gather_out<8>(block, out.channels, frames); return;
      default: gather_out_any(block, out.channels, m, frames); return;
    }
  }
  if (ch != 1 && ch != 2) return;
  if (m == 0) {  // no output 0 to read: the effect gives silence
    silence(block, ch, frames);
  } else if (ch == 1) {
    mono_out(block, out.channels[0], frames);
  } else {
    stereo_out(block, out.channels[0], out.channels[m > 2 ? 1 : 0], frames);
  }
}
