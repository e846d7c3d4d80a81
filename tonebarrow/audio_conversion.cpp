#include "audio_conversion.h"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Mono and stereo blocks, by far the most common, go eight frames a step
// through SSE2; each lane does exactly what sample_to_float and
// float_to_sample do, so the results are bit for bit the plain loops'.
// Other layouts go channel by channel (the output side still converts four
// samples at a time). Neither the block nor the arrays are assumed aligned.

namespace {

#if defined(__SSE2__)
const __m128 to_float = _mm_set1_ps(3.0517578125e-05f);
const __m128 to_sample = _mm_set1_ps(32768.0f);
const __m128 top = _mm_set1_ps(32767.0f);

// Four floats to four int32 lanes that _mm_packs_epi32 then saturates to
// exactly what float_to_sample gives. The short form is right for every
// number below 65536 in magnitude (the truncation fits 32 bits); the full
// one masks not-a-number to 0 and clamps the top for any float.
inline __m128i truncated(__m128 x) { return _mm_cvttps_epi32(_mm_mul_ps(x, to_sample)); }
inline __m128i samples_of(__m128 x) {
  x = _mm_and_ps(x, _mm_cmpord_ps(x, x));
  return _mm_cvttps_epi32(_mm_min_ps(_mm_mul_ps(x, to_sample), top));
}

// Whether any lane of the floats whose bits were ORed into `bits` needs the
// full form: the OR's exponent is at least each lane's, and floats of 65536
// or more, infinities and not-a-number all have an exponent of 143 or more.
// Audio, even clipped, never has: one test covers a whole group.
const __m128i exponent_bits = _mm_set1_epi32(0x7F800000);
const __m128i below_65536 = _mm_set1_epi32(142 << 23);
inline bool needs_full_form(__m128 bits) {
  __m128i e = _mm_and_si128(_mm_castps_si128(bits), exponent_bits);
  return _mm_movemask_epi8(_mm_cmpgt_epi32(e, below_65536)) != 0;
}

// Eight floats to eight samples, the short form unless a lane needs the
// full one.
inline __m128i samples8(__m128 a, __m128 b) {
  return needs_full_form(_mm_or_ps(a, b)) ? _mm_packs_epi32(samples_of(a), samples_of(b))
                                          : _mm_packs_epi32(truncated(a), truncated(b));
}

inline __m128 left_of(__m128i pairs) {
  return _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16)), to_float);
}
inline __m128 right_of(__m128i pairs) {
  return _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(pairs, 16)), to_float);
}
#endif

// Mono block into one channel.
void mono_in(const int16_t* block, float* dst, int frames) {
  int i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= frames; i += 8) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i));
    _mm_storeu_ps(dst + i, _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16)), to_float));
    _mm_storeu_ps(dst + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16)), to_float));
  }
#endif
  for (; i < frames; ++i) dst[i] = sample_to_float(block[i]);
}

// Stereo block into exactly two channels, left and right.
void stereo_in(const int16_t* block, float* left, float* right, int frames) {
  int i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= frames; i += 8) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 2 * i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 2 * i + 8));
    _mm_storeu_ps(left + i, left_of(a));
    _mm_storeu_ps(left + i + 4, left_of(b));
    _mm_storeu_ps(right + i, right_of(a));
    _mm_storeu_ps(right + i + 4, right_of(b));
  }
#endif
  for (; i < frames; ++i) {
    left[i] = sample_to_float(block[2 * i]);
    right[i] = sample_to_float(block[2 * i + 1]);
  }
}

// Stereo block into n channels: even ones get left, odd ones right (with n
// odd the last one is even, so it gets left).
void stereo_spread_in(const int16_t* block, float* const* dst, int n, int frames) {
  int i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= frames; i += 4) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 2 * i));
    __m128 left = left_of(v), right = right_of(v);
    for (int c = 0; c < n; ++c) _mm_storeu_ps(dst[c] + i, c & 1 ? right : left);
  }
#endif
  for (; i < frames; ++i) {
    float left = sample_to_float(block[2 * i]), right = sample_to_float(block[2 * i + 1]);
    for (int c = 0; c < n; ++c) dst[c][i] = c & 1 ? right : left;
  }
}

// Other layouts channel by channel, one array written at a time: eight
// samples gathered at the block's stride (ch), then converted together;
// the first count host channels go to the first count arrays.
void spread_in_any(const int16_t* block, float* const* dst, int ch, int count, int frames) {
  for (int c = 0; c < count; ++c) {
    float* d = dst[c];
    const int16_t* s = block + c;
    int i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= frames; i += 8) {
      const int16_t* f = s + i * ch;
      __m128i v = _mm_cvtsi32_si128(static_cast<uint16_t>(f[0]));
      v = _mm_insert_epi16(v, f[ch], 1);
      v = _mm_insert_epi16(v, f[2 * ch], 2);
      v = _mm_insert_epi16(v, f[3 * ch], 3);
      v = _mm_insert_epi16(v, f[4 * ch], 4);
      v = _mm_insert_epi16(v, f[5 * ch], 5);
      v = _mm_insert_epi16(v, f[6 * ch], 6);
      v = _mm_insert_epi16(v, f[7 * ch], 7);
      _mm_storeu_ps(d + i, _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16)), to_float));
      _mm_storeu_ps(d + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16)), to_float));
    }
#endif
    for (; i < frames; ++i) d[i] = sample_to_float(s[i * ch]);
  }
}

void mono_out(int16_t* block, const float* src, int frames) {
  int i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= frames; i += 8) {
    __m128 a = _mm_loadu_ps(src + i), b = _mm_loadu_ps(src + i + 4);
    __m128i v = samples8(a, b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(block + i), v);
  }
#endif
  for (; i < frames; ++i) block[i] = float_to_sample(src[i]);
}

void stereo_out(int16_t* block, const float* left, const float* right, int frames) {
  int i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= frames; i += 8) {
    __m128 l0 = _mm_loadu_ps(left + i), l1 = _mm_loadu_ps(left + i + 4);
    __m128 r0 = _mm_loadu_ps(right + i), r1 = _mm_loadu_ps(right + i + 4);
    __m128i l, r;
    if (needs_full_form(_mm_or_ps(_mm_or_ps(l0, l1), _mm_or_ps(r0, r1)))) {
      l = _mm_packs_epi32(samples_of(l0), samples_of(l1));
      r = _mm_packs_epi32(samples_of(r0), samples_of(r1));
    } else {
      l = _mm_packs_epi32(truncated(l0), truncated(l1));
      r = _mm_packs_epi32(truncated(r0), truncated(r1));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 2 * i), _mm_unpacklo_epi16(l, r));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 2 * i + 8), _mm_unpackhi_epi16(l, r));
  }
#endif
  for (; i < frames; ++i) {
    block[2 * i] = float_to_sample(left[i]);
    block[2 * i + 1] = float_to_sample(right[i]);
  }
}

// Other layouts channel by channel, four samples converted at a time and
// stored one by one at the block's stride.
void gather_out_any(int16_t* block, const float* const* src, int ch, int frames) {
  for (int c = 0; c < ch; ++c) {
    const float* s = src[c];
    int16_t* d = block + c;
    int i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= frames; i += 8) {
      __m128 a = _mm_loadu_ps(s + i), b = _mm_loadu_ps(s + i + 4);
      __m128i v = samples8(a, b);
      d[(i + 0) * ch] = static_cast<int16_t>(_mm_extract_epi16(v, 0));
      d[(i + 1) * ch] = static_cast<int16_t>(_mm_extract_epi16(v, 1));
      d[(i + 2) * ch] = static_cast<int16_t>(_mm_extract_epi16(v, 2));
      d[(i + 3) * ch] = static_cast<int16_t>(_mm_extract_epi16(v, 3));
      d[(i + 4) * ch] = static_cast<int16_t>(_mm_extract_epi16(v, 4));
      d[(i + 5) * ch] = static_cast<int16_t>(_mm_extract_epi16(v, 5));
      d[(i + 6) * ch] = static_cast<int16_t>(_mm_extract_epi16(v, 6));
      d[(i + 7) * ch] = static_cast<int16_t>(_mm_extract_epi16(v, 7));
    }
#endif
    for (; i < frames; ++i) d[i * ch] = float_to_sample(s[i]);
  }
}

void silence(int16_t* block, int ch, int frames) {
  for (int k = 0; k < ch * frames; ++k) block[k] = 0;
}

}  // namespace

void convert_input(const int16_t* block, int ch, const ChannelBuffers& in) {
  const int n = in.channel_count, frames = in.frame_count;
  if (n <= 0 || ch <= 0) return;  // no inputs to fill, or nothing to fill them from
  if (ch == n) {
    switch (n) {
      case 1: mono_in(block, in.channels[0], frames); return;
      case 2: stereo_in(block, in.channels[0], in.channels[1], frames); return;
      default: spread_in_any(block, in.channels, n, n, frames); return;
    }
  }
  if (ch == 2) {
    stereo_spread_in(block, in.channels, n, frames);
    return;
  }
  // Input c gets host channel c mod ch: the host's first channels, repeated
  // when the effect takes more (mono to every input).
  const int direct = n < ch ? n : ch;
  if (ch == 1) mono_in(block, in.channels[0], frames);
  else spread_in_any(block, in.channels, ch, direct, frames);
  for (int c = direct; c < n; ++c) memcpy(in.channels[c], in.channels[c % ch], sizeof(float) * frames);
}

void convert_output(int16_t* block, int ch, const ChannelBuffers& out) {
  const int m = out.channel_count, frames = out.frame_count;
  if (ch == m) {
    switch (m) {
      case 0: return;
      case 1: mono_out(block, out.channels[0], frames); return;
      case 2: stereo_out(block, out.channels[0], out.channels[1], frames); return;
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
