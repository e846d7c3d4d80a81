/*
 * Moves blocks of interleaved 16-bit audio into numbered slots and adds them back into other
 * blocks. Storing splits a block into one array per channel and then silences it; mixing
 * interleaves the stored channels again and adds them with saturation, leaving the slot as it was,
 * so one store can feed several mixes. Stereo and eight-channel audio go through SSE2 in groups of
 * eight frames, with scalar loops finishing the remainder and handling other layouts. The slots
 * are shared state without a lock, so calls must come one at a time, and release_slots has to run
 * at the end to free the buffers.
 */
#include "routing_slots.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

ROUTING_SLOT routing_slots[ROUTING_SLOT_COUNT];

// Allocation goes through these two pointers so it can be replaced. Change them as a pair and only
// while no slot holds buffers, because a block is freed by whichever slot_free is current at that
// time.
void* (*slot_alloc)(size_t bytes) = malloc;
void (*slot_free)(void* block) = free;

static void free_buffers(ROUTING_SLOT& s) {
  for (int32_t c = 0; c < s.channel_n; ++c) slot_free(s.sample_buf[c]);
  // The table is null for a slot that is already empty, so a replacement slot_free must accept
  // null as free does.
  slot_free(s.sample_buf);
  s.sample_buf = nullptr;
  s.channel_n = 0;
  s.sample_n = 0;
}

// Gives s room for n samples of ch channels; on failure s is left empty.
static bool shape_slot(ROUTING_SLOT& s, int n, int ch) {
  // The match must be exact, not merely large enough: sample_n is also the stored length that
  // mix_block reads, so going from 1602 to 1601 samples reallocates.
  if (s.channel_n == ch && s.sample_n == n) return true;  // steady stream: no allocation
  // The old buffers go before the new ones are requested, so a failed allocation also loses the
  // slot's previous audio.
  free_buffers(s);
  int16_t** table = static_cast<int16_t**>(slot_alloc(sizeof(int16_t*) * static_cast<size_t>(ch)));
  if (!table) return false;
  for (int c = 0; c < ch; ++c) {
    table[c] = static_cast<int16_t*>(slot_alloc(sizeof(int16_t) * static_cast<size_t>(n)));
    // Undoes a partial allocation: if channel 2 fails, the loop frees channels 1 and 0, then the
    // table goes.
    if (!table[c]) {
      while (c-- > 0) slot_free(table[c]);
      slot_free(table);
      return false;
    }
  }
  // The slot is only updated once every channel has its array, so it never refers to a half-built
  // table.
  s.sample_buf = table;
  s.channel_n = ch;
  s.sample_n = n;
  return true;
}

// Two 16-bit samples add up to between -65536 and 65534, which fits the 32-bit argument. 30000 +
// 10000 arrives as 40000 and leaves as 32767.
static inline int16_t clamp16(int32_t v) {
  return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// Layouts up to 8 channels get a fixed stride, frame by frame, so the
// compiler keeps one stream per channel in registers; stereo, by far the
// most common, is done eight frames at a time with SSE2.
template <int CH>
static void deinterleave(int16_t* const* dst, const int16_t* a, int n) {
  int16_t* d[CH];
  for (int c = 0; c < CH; ++c) d[c] = dst[c];
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < CH; ++c) d[c][i] = a[i * CH + c];
}

// Takes any channel count, one channel at a time, stepping ch samples through the block for each
// frame.
static void deinterleave_any(int16_t* const* dst, const int16_t* a, int n, int ch) {
  for (int c = 0; c < ch; ++c) {
    int16_t* d = dst[c];
    const int16_t* src = a + c;
    for (int i = 0; i < n; ++i) d[i] = src[static_cast<size_t>(i) * ch];
  }
}

// Adds the first `ch` stored channels into a block with `stride` channels.
template <int CH>
static void add_interleaved(int16_t* a, int16_t* const* src, int n, int stride) {
  const int16_t* s[CH];
  for (int c = 0; c < CH; ++c) s[c] = src[c];
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < CH; ++c) {
      // The step is the block's channel count, not CH. With two stored channels and a six-channel
      // block, frame 1 starts at a[6], and channels 2 to 5 of each frame stay untouched.
      int16_t& x = a[static_cast<size_t>(i) * stride + c];
      x = clamp16(x + s[c][i]);
    }
}

static void add_interleaved_any(int16_t* a, int16_t* const* src, int n, int ch, int stride) {
  for (int c = 0; c < ch; ++c) {
    const int16_t* s = src[c];
    int16_t* d = a + c;
    for (int i = 0; i < n; ++i) {
      int16_t& x = d[static_cast<size_t>(i) * stride];
      x = clamp16(x + s[i]);
    }
  }
}

#if defined(__SSE2__)
// Returns the number of frames done, a multiple of eight; the caller must handle the rest. For n =
// 1602 that is 1600, leaving two.
static int deinterleave_stereo_sse2(int16_t* l, int16_t* r, const int16_t* a, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    // Each load holds four frames, one per 32-bit lane, with left in the low half and right in the
    // high half. Shifting up and arithmetically back down sign-extends left; right needs only the
    // shift down.
    __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 2 * i));
    __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 2 * i + 8));
    // Samples fit 16 bits, so the saturating packs are exact.
    __m128i left = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(x0, 16), 16),
                                   _mm_srai_epi32(_mm_slli_epi32(x1, 16), 16));
    __m128i right = _mm_packs_epi32(_mm_srai_epi32(x0, 16), _mm_srai_epi32(x1, 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(l + i), left);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r + i), right);
  }
  return i;
}

// Saturating 16-bit addition is exactly the clamped 32-bit sum.
static int add_stereo_sse2(int16_t* a, const int16_t* l, const int16_t* r, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l + i));
    __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + i));
    __m128i* p = reinterpret_cast<__m128i*>(a + 2 * i);
    // The low unpack rebuilds frames 0 to 3 as left-right pairs and the high unpack frames 4 to 7,
    // matching the two halves of the block at p and p + 1.
    _mm_storeu_si128(p, _mm_adds_epi16(_mm_loadu_si128(p), _mm_unpacklo_epi16(left, right)));
    _mm_storeu_si128(p + 1, _mm_adds_epi16(_mm_loadu_si128(p + 1), _mm_unpackhi_epi16(left, right)));
  }
  return i;
}
// Eight frames of eight channels are an 8 x 8 matrix of samples; the
// transpose turns frames into channel runs and back.
static inline void transpose8x8(__m128i* v) {
  // Each stage doubles the run of samples taken from one column: pairs in b, fours in c, whole
  // columns in v. c0, for instance, holds columns 0 and 1 of rows 0 to 3, and c4 the same columns
  // of rows 4 to 7, so their low halves join into column 0.
  __m128i b0 = _mm_unpacklo_epi16(v[0], v[1]), b1 = _mm_unpackhi_epi16(v[0], v[1]);
  __m128i b2 = _mm_unpacklo_epi16(v[2], v[3]), b3 = _mm_unpackhi_epi16(v[2], v[3]);
  __m128i b4 = _mm_unpacklo_epi16(v[4], v[5]), b5 = _mm_unpackhi_epi16(v[4], v[5]);
  __m128i b6 = _mm_unpacklo_epi16(v[6], v[7]), b7 = _mm_unpackhi_epi16(v[6], v[7]);
  __m128i c0 = _mm_unpacklo_epi32(b0, b2), c1 = _mm_unpackhi_epi32(b0, b2);
  __m128i c2 = _mm_unpacklo_epi32(b1, b3), c3 = _mm_unpackhi_epi32(b1, b3);
  __m128i c4 = _mm_unpacklo_epi32(b4, b6), c5 = _mm_unpackhi_epi32(b4, b6);
  __m128i c6 = _mm_unpacklo_epi32(b5, b7), c7 = _mm_unpackhi_epi32(b5, b7);
  v[0] = _mm_unpacklo_epi64(c0, c4);
  v[1] = _mm_unpackhi_epi64(c0, c4);
  v[2] = _mm_unpacklo_epi64(c1, c5);
  v[3] = _mm_unpackhi_epi64(c1, c5);
  v[4] = _mm_unpacklo_epi64(c2, c6);
  v[5] = _mm_unpackhi_epi64(c2, c6);
  v[6] = _mm_unpacklo_epi64(c3, c7);
  v[7] = _mm_unpackhi_epi64(c3, c7);
}

static int deinterleave_8ch_sse2(int16_t* const* dst, const int16_t* a, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m128i v[8];
    // Row k is the whole frame i + k; after the transpose v[c] holds eight consecutive samples of
    // channel c.
    for (int k = 0; k < 8; ++k) v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 8 * (i + k)));
    transpose8x8(v);
    for (int c = 0; c < 8; ++c) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst[c] + i), v[c]);
  }
  return i;
}

static int add_8ch_sse2(int16_t* a, int16_t* const* src, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m128i v[8];
    // Here the rows are channels, so the transpose yields v[k] as the complete frame i + k, ready
    // to add to the block.
    for (int c = 0; c < 8; ++c) v[c] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src[c] + i));
    transpose8x8(v);
    for (int k = 0; k < 8; ++k) {
      __m128i* p = reinterpret_cast<__m128i*>(a + 8 * (i + k));
      _mm_storeu_si128(p, _mm_adds_epi16(_mm_loadu_si128(p), v[k]));
    }
  }
  return i;
}
#else
// Without SSE2 these report zero frames done, so the scalar loops that follow each call cover the
// whole block.
static int deinterleave_8ch_sse2(int16_t* const*, const int16_t*, int) { return 0; }
static int add_8ch_sse2(int16_t*, int16_t* const*, int) { return 0; }
static int deinterleave_stereo_sse2(int16_t*, int16_t*, const int16_t*, int) { return 0; }
static int add_stereo_sse2(int16_t*, const int16_t*, const int16_t*, int) { return 0; }
#endif

static void store_channels(int16_t* const* dst, const int16_t* a, int n, int ch) {
  switch (ch) {
    case 1: memcpy(dst[0], a, sizeof(int16_t) * static_cast<size_t>(n)); break;
    case 2: {
      int done = deinterleave_stereo_sse2(dst[0], dst[1], a, n);
      // The scalar loop counts from zero, so the channel pointers and the block pointer both have
      // to move past the frames already done.
      int16_t* const rest[2] = {dst[0] + done, dst[1] + done};
      deinterleave<2>(rest, a + 2 * done, n - done);
      break;
    }
    case 3: deinterleave<3>(dst, a, n); break;
    case 4: deinterleave<4>(dst, a, n); break;
    case 5: deinterleave<5>(dst, a, n); break;
    case 6: deinterleave<6>(dst, a, n); break;
    case 7: deinterleave<7>(dst, a, n); break;
    case 8: {
      int done = deinterleave_8ch_sse2(dst, a, n);
      int16_t* rest[8];
      for (int c = 0; c < 8; ++c) rest[c] = dst[c] + done;
      deinterleave<8>(rest, a + 8 * done, n - done);
      break;
    }
    default: deinterleave_any(dst, a, n, ch); break;
  }
}

static void add_channels(int16_t* a, int16_t* const* src, int n, int ch, int stride) {
  // The vector paths write whole frames, so they need the block to have exactly as many channels
  // as are being added. Two channels going into a six-channel block take the strided loop below.
  if (ch == 2 && stride == 2) {
    int done = add_stereo_sse2(a, src[0], src[1], n);
    int16_t* const rest[2] = {src[0] + done, src[1] + done};
    add_interleaved<2>(a + 2 * done, rest, n - done, 2);
    return;
  }
  if (ch == 8 && stride == 8) {
    int done = add_8ch_sse2(a, src, n);
    int16_t* rest[8];
    for (int c = 0; c < 8; ++c) rest[c] = src[c] + done;
    add_interleaved<8>(a + 8 * done, rest, n - done, 8);
    return;
  }
  switch (ch) {
    case 1: add_interleaved<1>(a, src, n, stride); break;
    case 2: add_interleaved<2>(a, src, n, stride); break;
    case 3: add_interleaved<3>(a, src, n, stride); break;
    case 4: add_interleaved<4>(a, src, n, stride); break;
    case 5: add_interleaved<5>(a, src, n, stride); break;
    case 6: add_interleaved<6>(a, src, n, stride); break;
    case 7: add_interleaved<7>(a, src, n, stride); break;
    case 8: add_interleaved<8>(a, src, n, stride); break;
    default: add_interleaved_any(a, src, n, ch, stride); break;
  }
}

// Replaces the slot's contents with the block and leaves the block silent. Audio stored earlier in
// the same slot is overwritten, not mixed.
RouteStatus store_block(int slot, int16_t* audio, int n, int ch) {
  if (!slot_in_range(slot)) return ROUTE_BAD_SLOT;
  ROUTING_SLOT& s = routing_slots[slot];
  if (n <= 0 || ch <= 0) {
    // Nothing passes; an empty block stores an empty slot.
    free_buffers(s);
    s.filled = true;
    return ROUTE_OK;
  }
  // Failing here returns before the block is touched, so its audio survives, while the slot is
  // left empty and mixes nothing.
  if (!shape_slot(s, n, ch)) return ROUTE_NO_MEMORY;
  store_channels(s.sample_buf, audio, n, ch);
  // Must come after the copy, or the slot would receive zeros. Widening each factor first keeps
  // the byte count from overflowing int.
  memset(audio, 0, sizeof(int16_t) * static_cast<size_t>(n) * static_cast<size_t>(ch));
  s.filled = true;
  return ROUTE_OK;
}

RouteStatus mix_block(int slot, int16_t* audio, int n, int ch) {
  if (!slot_in_range(slot)) return ROUTE_BAD_SLOT;
  const ROUTING_SLOT& s = routing_slots[slot];
  // An empty or never-filled slot is not an error: the block passes through unchanged.
  if (s.channel_n <= 0 || !s.filled || n <= 0 || ch <= 0) return ROUTE_OK;
  // Only the stored part is added: excess channels and samples get nothing.
  int use_n = n < s.sample_n ? n : s.sample_n;
  // A slot of 2 channels by 1470 samples mixed into a block of 6 by 1600 changes channels 0 and 1
  // of the first 1470 frames.
  int use_ch = ch < s.channel_n ? ch : s.channel_n;
  // The stride stays the block's full ch even when fewer channels are added; passing use_ch would
  // misplace every frame after the first.
  add_channels(audio, s.sample_buf, use_n, use_ch, ch);
  return ROUTE_OK;
}

// Gives text such as "In from [ 3]", or null for a slot out of range. The text is kept in the
// slot, so the pointer stays valid, but the next call for the same slot rewrites it.
const char* format_slot_label(int slot, bool to_routing) {
  if (!slot_in_range(slot)) return nullptr;
  ROUTING_SLOT& s = routing_slots[slot];
  snprintf(s.label, sizeof s.label, "%s [%2d]", to_routing ? "Out to" : "In from", slot);
  return s.label;
}

// Slots without channels are skipped, so calling this again does no harm. A released slot mixes as
// empty and can be stored to again.
void release_slots() {
  for (ROUTING_SLOT& s : routing_slots)
    if (s.channel_n > 0) free_buffers(s);
}
