#include "frame_conversion.h"

#include <string.h>

#if defined(__i386__) || defined(__x86_64__)
#include <immintrin.h>
#define HAVE_X86_KERNELS 1
#endif

namespace {

// Both trees are little-endian x86: a picture pixel is one 32-bit word.
const uint32_t OPAQUE = 0xFF000000u;

inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

inline void store32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }

inline uint32_t bgr_at(const uint8_t* p) {
  return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
}

inline uint32_t brightness(const uint8_t* p) {
  return (77u * p[2] + 150u * p[1] + 29u * p[0]) >> 8;
}

// Four pixels from three words: the row's 12 bytes are read exactly, never
// past the last pixel into the padding or the next row.
inline void four_colours(const uint8_t* src, uint32_t c[4]) {
  uint32_t a = load32(src), b = load32(src + 4), d = load32(src + 8);
  c[0] = a & 0xFFFFFF;
  c[1] = (a >> 24) | (b & 0xFFFF) << 8;
  c[2] = (b >> 16) | (d & 0xFF) << 16;
  c[3] = d >> 8;
}

size_t stride_of(int w) { return (static_cast<size_t>(w) * 3 + 3) / 4 * 4; }

// Row loops, from pixel x to the row's end. Each vector loop does the
// whole blocks it can and hands the rest of the row to the next smaller
// loop, down to this one.
void opaque_words(const uint8_t* src, int x, int w, uint8_t* dst) {
  for (; x + 4 <= w; x += 4) {
    uint32_t c[4];
    four_colours(src + 3 * x, c);
    for (int k = 0; k < 4; ++k) store32(dst + 4 * (x + k), c[k] | OPAQUE);
  }
  for (; x < w; ++x) store32(dst + 4 * x, bgr_at(src + 3 * x) | OPAQUE);
}

// colour: the left half's pixels, opacity: the right half's.
void halves_words(const uint8_t* colour, const uint8_t* opacity, int x, int width, uint8_t* dst) {
  for (; x < width; ++x) store32(dst + 4 * x, bgr_at(colour + 3 * x) | brightness(opacity + 3 * x) << 24);
}

#ifdef HAVE_X86_KERNELS
// 4 packed pixels in the first 12 bytes of a register. The load takes 16
// bytes: a caller keeps 2 pixels of its row behind the 4 (QUAD_ROOM).
const int QUAD_ROOM = 6;

__attribute__((target("ssse3"))) inline __m128i load4(const uint8_t* src) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
}

// Blue, green, red of 4 packed pixels spread to one word each, top byte 0.
__attribute__((target("ssse3"))) inline __m128i spread(__m128i q) {
  const __m128i m = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  return _mm_shuffle_epi8(q, m);
}

// (77 r + 150 g + 29 b) / 256 of 4 packed pixels, in the top byte of each
// word. Each pixel is laid out as b, g, g, r and weighed 29, 99, 51, 77: the
// two pair sums stay below 32768 (each pair's weights add up to 128), so
// the signed byte products cannot saturate, and the whole sum, below 65536,
// has the result in its byte 1, which the shift puts on top.
__attribute__((target("ssse3"))) inline __m128i alpha4(__m128i q) {
  const __m128i layout = _mm_setr_epi8(0, 1, 1, 2, 3, 4, 4, 5, 6, 7, 7, 8, 9, 10, 10, 11);
  const __m128i weights = _mm_setr_epi8(29, 99, 51, 77, 29, 99, 51, 77, 29, 99, 51, 77, 29, 99, 51, 77);
  __m128i pairs = _mm_maddubs_epi16(_mm_shuffle_epi8(q, layout), weights);
  __m128i sums = _mm_madd_epi16(pairs, _mm_set1_epi16(1));
  return _mm_and_si128(_mm_slli_epi32(sums, 16), _mm_set1_epi32(static_cast<int>(OPAQUE)));
}

// No shuffle but the one a step needs (the shuffle unit is what these
// loops wait on), so the blocks are read with plain unaligned loads.
__attribute__((target("ssse3"))) void opaque_ssse3(const uint8_t* src, int w, uint8_t* dst) {
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(OPAQUE));
  int x = 0;
  for (; x + QUAD_ROOM <= w; x += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * x), _mm_or_si128(spread(load4(src + 3 * x)), alpha));
  opaque_words(src, x, w, dst);
}

// The opacity half ends where the row's pixels do, or one pixel before, so
// the room kept behind a block is room inside the row there too.
__attribute__((target("ssse3"))) void halves_ssse3(const uint8_t* colour, const uint8_t* opacity, int width,
                                                 uint8_t* dst) {
  int x = 0;
  for (; x + QUAD_ROOM <= width; x += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * x),
                     _mm_or_si128(spread(load4(colour + 3 * x)), alpha4(load4(opacity + 3 * x))));
  halves_words(colour, opacity, x, width, dst);
}

// The same steps on 8 pixels: two blocks of 4, one in each 128-bit lane
// (the AVX2 byte shuffle works lane by lane). Reads 28 bytes from src.
const int OCTET_ROOM = 10;

__attribute__((target("avx2"))) inline __m256i load8(const uint8_t* src) {
  __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
  __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 12));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

// The same 8 pixels from one 32-byte load that starts 4 bytes before src:
// lane 0 holds pixels 0 to 3 from its byte 4 on, lane 1 holds 4 to 7 from
// its byte 0 (Lo 4 below; Lo 0 is load8's layout). Half the loads, no lane
// insert; for every block but a row's first (the 4 bytes are the row's).
__attribute__((target("avx2"))) inline __m256i load8_behind(const uint8_t* src) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src - 4));
}

template <int Lo>
__attribute__((target("avx2"))) inline __m256i spread8(__m256i q) {
  const __m256i m = _mm256_setr_epi8(Lo, Lo + 1, Lo + 2, -1, Lo + 3, Lo + 4, Lo + 5, -1, Lo + 6, Lo + 7, Lo + 8, -1,
                                     Lo + 9, Lo + 10, Lo + 11, -1,
                                     0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  return _mm256_shuffle_epi8(q, m);
}

template <int Lo>
__attribute__((target("avx2"))) inline __m256i alpha8(__m256i q) {
  const __m256i layout = _mm256_setr_epi8(Lo, Lo + 1, Lo + 1, Lo + 2, Lo + 3, Lo + 4, Lo + 4, Lo + 5, Lo + 6, Lo + 7,
                                          Lo + 7, Lo + 8, Lo + 9, Lo + 10, Lo + 10, Lo + 11,
                                          0, 1, 1, 2, 3, 4, 4, 5, 6, 7, 7, 8, 9, 10, 10, 11);
  const __m256i weights = _mm256_set1_epi32(29 | 99 << 8 | 51 << 16 | 77 << 24);
  __m256i pairs = _mm256_maddubs_epi16(_mm256_shuffle_epi8(q, layout), weights);
  __m256i sums = _mm256_madd_epi16(pairs, _mm256_set1_epi16(1));
  return _mm256_and_si256(_mm256_slli_epi32(sums, 16), _mm256_set1_epi32(static_cast<int>(OPAQUE)));
}

// Where the AVX2 loops store: through the caches, or straight to memory
// (non-temporal) for pictures too large to stay cached until the encoder
// reads them. A streamed row starts with the word loop up to the first
// 32-byte boundary of dst; the caller fences once after the last row.
template <bool Stream>
__attribute__((target("avx2"))) inline void store8(uint8_t* dst, __m256i v) {
  if (Stream)
    _mm256_stream_si256(reinterpret_cast<__m256i*>(dst), v);
  else
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), v);
}

// Pixels before a word-aligned dst's first 32-byte boundary.
inline int head_pixels(const uint8_t* dst, int w) {
  int n = static_cast<int>((32 - reinterpret_cast<uintptr_t>(dst) % 32) % 32 / 4);
  return n < w ? n : w;
}

// Pictures from this size up are streamed: more than the last-level cache
// of the machines this runs on could keep beside the host frame. A picture
// that is not word-aligned (GlobalAlloc's always is) is not streamed: its
// rows would never reach a 32-byte boundary.
const size_t STREAM_BYTES = 16u << 20;

bool streams(const uint8_t* picture, size_t bytes) {
  return bytes >= STREAM_BYTES && reinterpret_cast<uintptr_t>(picture) % 4 == 0;
}

__attribute__((target("avx2"))) void end_streams() { _mm_sfence(); }

// ahead: the host row converted next (this one for the last row). Its
// lines are fetched while this row is converted, at the same offsets as
// each block's: the rows run backwards through memory, each a new short
// stream (two for the halves) that the hardware prefetchers pick up late;
// without this the opacity loop ran at about half the speed.
template <bool Stream>
__attribute__((target("avx2"))) void opaque_avx2(const uint8_t* src, int w, uint8_t* dst, const uint8_t* ahead) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(OPAQUE));
  int x = 0;
  if (Stream) {
    x = head_pixels(dst, w);
    opaque_words(src, 0, x, dst);
  }
  if (x + OCTET_ROOM <= w) {
    _mm_prefetch(reinterpret_cast<const char*>(ahead + 3 * x), _MM_HINT_T0);
    store8<Stream>(dst + 4 * x, _mm256_or_si256(spread8<0>(load8(src + 3 * x)), alpha));
    x += 8;
  }
  for (; x + OCTET_ROOM <= w; x += 8) {
    _mm_prefetch(reinterpret_cast<const char*>(ahead + 3 * x), _MM_HINT_T0);
    store8<Stream>(dst + 4 * x, _mm256_or_si256(spread8<4>(load8_behind(src + 3 * x)), alpha));
  }
  // The tail is legacy SSE code: run with the registers' upper halves still
  // in use, it cost several times the whole AVX2 loop on a short row.
  _mm256_zeroupper();
  opaque_ssse3(src + 3 * x, w - x, dst + 4 * x);
}

template <bool Stream>
__attribute__((target("avx2"))) void halves_avx2(const uint8_t* colour, const uint8_t* opacity, int width,
                                               uint8_t* dst, const uint8_t* ahead) {
  int x = 0;
  if (Stream) {
    x = head_pixels(dst, width);
    halves_words(colour, opacity, 0, x, dst);
  }
  const uint8_t* ahead_opacity = ahead + 3 * static_cast<size_t>(width);
  if (x + OCTET_ROOM <= width) {
    _mm_prefetch(reinterpret_cast<const char*>(ahead + 3 * x), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(ahead_opacity + 3 * x), _MM_HINT_T0);
    store8<Stream>(dst + 4 * x,
                   _mm256_or_si256(spread8<0>(load8(colour + 3 * x)), alpha8<0>(load8(opacity + 3 * x))));
    x += 8;
  }
  for (; x + OCTET_ROOM <= width; x += 8) {
    _mm_prefetch(reinterpret_cast<const char*>(ahead + 3 * x), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(ahead_opacity + 3 * x), _MM_HINT_T0);
    store8<Stream>(dst + 4 * x, _mm256_or_si256(spread8<4>(load8_behind(colour + 3 * x)),
                                                alpha8<4>(load8_behind(opacity + 3 * x))));
  }
  _mm256_zeroupper();
  halves_ssse3(colour + 3 * x, opacity + 3 * x, width - x, dst + 4 * x);
}

// What the processor (and, for AVX2, the system's register saving) offers.
bool cpu_has_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

bool cpu_has_ssse3() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3");
}
#endif

}  // namespace

bool frame_sizes(int w, int h, bool right_half_alpha, FrameSizes* out) {
  if (w < 1 || h < 1) return false;
  const uint64_t limit = 0x7FFFFFFF;
  uint64_t stride = (static_cast<uint64_t>(w) * 3 + 3) / 4 * 4;
  int width = right_half_alpha ? w / 2 : w;
  if (width < 1) return false;
  uint64_t frame = stride * static_cast<uint64_t>(h);
  uint64_t picture = 4 * static_cast<uint64_t>(width) * static_cast<uint64_t>(h);
  if (stride > limit || frame > limit || picture > limit) return false;
  out->stride = static_cast<size_t>(stride);
  out->frame_bytes = static_cast<size_t>(frame);
  out->width = width;
  out->picture_bytes = static_cast<size_t>(picture);
  return true;
}

ConversionKernel best_conversion_kernel() {
#ifdef HAVE_X86_KERNELS
  if (cpu_has_avx2()) return KERNEL_AVX2;
  if (cpu_has_ssse3()) return KERNEL_SSSE3;
#endif
  return KERNEL_WORDS;
}

namespace {

// A kernel the processor lacks is never run: the best it has stands in.
ConversionKernel usable(ConversionKernel kernel) {
  ConversionKernel best = best_conversion_kernel();
  return kernel > best ? best : kernel;
}

}  // namespace

void bgr24_to_argb32_with(ConversionKernel kernel, const uint8_t* frame, int w, int h, uint8_t* picture) {
  kernel = usable(kernel);
  size_t stride = stride_of(w), row = 4 * static_cast<size_t>(w);
#ifdef HAVE_X86_KERNELS
  bool stream = kernel == KERNEL_AVX2 && streams(picture, row * h);
#endif
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = frame + static_cast<size_t>(h - 1 - y) * stride;
    uint8_t* dst = picture + y * row;
#ifdef HAVE_X86_KERNELS
    if (kernel == KERNEL_AVX2) {
      const uint8_t* ahead = y + 1 < h ? src - stride : src;
      if (stream)
        opaque_avx2<true>(src, w, dst, ahead);
      else
        opaque_avx2<false>(src, w, dst, ahead);
      continue;
    }
    if (kernel == KERNEL_SSSE3) {
      opaque_ssse3(src, w, dst);
      continue;
    }
#endif
    opaque_words(src, 0, w, dst);
  }
#ifdef HAVE_X86_KERNELS
  if (stream) end_streams();
#endif
}

void halves_to_argb32_with(ConversionKernel kernel, const uint8_t* frame, int w, int h, uint8_t* picture) {
  kernel = usable(kernel);
  size_t stride = stride_of(w);
  int width = w / 2;
  size_t row = 4 * static_cast<size_t>(width);
#ifdef HAVE_X86_KERNELS
  bool stream = kernel == KERNEL_AVX2 && streams(picture, row * h);
#endif
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = frame + static_cast<size_t>(h - 1 - y) * stride;
    const uint8_t* opacity = src + 3 * static_cast<size_t>(width);
    uint8_t* dst = picture + y * row;
#ifdef HAVE_X86_KERNELS
    if (kernel == KERNEL_AVX2) {
      const uint8_t* ahead = y + 1 < h ? src - stride : src;
      if (stream)
        halves_avx2<true>(src, opacity, width, dst, ahead);
      else
        halves_avx2<false>(src, opacity, width, dst, ahead);
      continue;
    }
    if (kernel == KERNEL_SSSE3) {
      halves_ssse3(src, opacity, width, dst);
      continue;
    }
#endif
    halves_words(src, opacity, 0, width, dst);
  }
#ifdef HAVE_X86_KERNELS
  if (stream) end_streams();
#endif
}

void bgr24_to_argb32(const uint8_t* frame, int w, int h, uint8_t* picture) {
  bgr24_to_argb32_with(best_conversion_kernel(), frame, w, h, picture);
}

void halves_to_argb32(const uint8_t* frame, int w, int h, uint8_t* picture) {
  halves_to_argb32_with(best_conversion_kernel(), frame, w, h, picture);
}
