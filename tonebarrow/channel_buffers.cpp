/*
 * Shapes and frees sets of float channel arrays: ensure_buffers keeps a matching set, and
 * otherwise allocate_buffers frees the old arrays before building new ones, so both never occupy
 * memory together.
 */
#include "channel_buffers.h"

#include <stdlib.h>
#include <string.h>

void* (*buffer_alloc)(size_t bytes) = malloc;
void (*buffer_free)(void* block) = free;

void release_buffers(ChannelBuffers& b) {
  if (b.channels) {
    for (int32_t c = 0; c < b.channel_count; ++c) buffer_free(b.channels[c]);
    buffer_free(b.channels);
  }
  b.channels = nullptr;
  b.channel_count = 0;
  b.frame_count = 0;
}

bool allocate_buffers(ChannelBuffers& b, int32_t count, int32_t frames) {
  release_buffers(b);
  if (!channel_count_usable(count) || !block_frames_usable(frames)) return false;
  if (count == 0) {
    b.frame_count = frames;
    return true;
  }
  // Bounds above keep this far below SIZE_MAX on a 32-bit host.
  size_t bytes = sizeof(float) * static_cast<size_t>(frames > 0 ? frames : 1);
  // The table stays local until every array exists, so a failure midway leaves b empty, as
  // release_buffers left it.
  float** table = static_cast<float**>(buffer_alloc(sizeof(float*) * static_cast<size_t>(count)));
  if (!table) return false;
  for (int32_t c = 0; c < count; ++c) {
    table[c] = static_cast<float*>(buffer_alloc(bytes));
    // If c is 2 here, table[1] and then table[0] are freed, and the failed slot is skipped.
    if (!table[c]) {
      while (c-- > 0) buffer_free(table[c]);
      buffer_free(table);
      return false;
    }
    memset(table[c], 0, bytes);  // all-zero bytes are 0.0f
  }
  b.channels = table;
  b.channel_count = count;
  b.frame_count = frames;
  return true;
}

EnsureResult ensure_buffers(ChannelBuffers& b, int32_t count, int32_t block_size) {
  // A null channels is normal when count is 0, so it must not force a reshape.
  if (b.frame_count == block_size && b.channel_count == count &&
      (count == 0 || b.channels))
    return ENSURE_KEPT;
  return allocate_buffers(b, count, block_size) ? ENSURE_RESHAPED : ENSURE_FAILED;
}
