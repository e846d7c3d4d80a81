// The float channel arrays the filter hands to the effect: portable core, no
// host or Windows types. One set for the effect's inputs, one for its
// outputs; both live from the first block (or load) until the next change of
// shape or the filter's end. Used on the host's thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

// The most channels the filter will hand an effect on either side. An effect
// that claims more (or fewer than 0) is refused at load and never makes the
// filter allocate or index from its count.
#define MAX_EFFECT_CHANNELS 64

// The longest block, in samples per channel, the filter allocates for.
// Larger host blocks are refused (func_proc answers FALSE, block untouched);
// a loaded block size outside 1..this is replaced by DEFAULT_BLOCK_SIZE.
#define MAX_BLOCK_FRAMES (1 << 20)
#define DEFAULT_BLOCK_SIZE 8192

// Invariant: channels is null exactly when channel_count is 0; otherwise it
// holds channel_count arrays of frame_count floats (at least one float is
// allocated per array, so a 0-frame block still gives real pointers), all
// owned here. frame_count may be non-zero while channel_count is 0: an
// effect without inputs still has a block length to compare against.
struct ChannelBuffers {
  float** channels;
  int32_t channel_count;
  int32_t frame_count;
};

inline bool channel_count_usable(int32_t count) {
  return count >= 0 && count <= MAX_EFFECT_CHANNELS;
}
inline bool block_frames_usable(int32_t frames) {
  return frames >= 0 && frames <= MAX_BLOCK_FRAMES;
}

// Frees every array; leaves the set empty. A second call frees nothing.
void release_buffers(ChannelBuffers& b);

// release, then count arrays of frames zeroed floats. False when the shape is
// out of bounds or memory runs out: the set is then left empty.
bool allocate_buffers(ChannelBuffers& b, int32_t count, int32_t frames);

enum EnsureResult {
  ENSURE_KEPT,      // already that shape: nothing allocated, samples kept
  ENSURE_RESHAPED,  // allocated anew, all samples 0
  ENSURE_FAILED,    // shape out of bounds or no memory: the set is empty
};

// Gives the set count channels of block_size samples, reusing the arrays
// when they already have that shape, so a steady stream allocates nothing.
EnsureResult ensure_buffers(ChannelBuffers& b, int32_t count, int32_t block_size);

// Allocation goes through these so tests can count it and make it fail.
extern void* (*buffer_alloc)(size_t bytes);
extern void (*buffer_free)(void* block);
