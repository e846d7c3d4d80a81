#include "audio_run.h"

RunStatus run_blocks(WavReader& r, const ByteSink& sink, const BlockPlan& plan, const BlockHandler& h,
                     std::vector<int16_t>& buffer, size_t chunk_bytes) {
  int ch = r.format.channels;
  size_t frame_bytes = static_cast<size_t>(ch) * 2;
  if (wav_write_header(sink, r.format, r.frames) != WAV_OK) return RUN_WRITE_FAILED;
  // No more than the file holds, no less than the longest block.
  size_t chunk_frames = chunk_bytes / frame_bytes;
  if (chunk_frames > r.frames) chunk_frames = r.frames;
  if (chunk_frames < plan.max_block) chunk_frames = plan.max_block;
  buffer.resize(chunk_frames * static_cast<size_t>(ch));
  for (int i = 0; i < plan.blocks;) {
    // As many whole blocks from i on as the buffer holds (at least one).
    int end = i;
    size_t frames = 0;
    while (end < plan.blocks && (end == i || frames + block_length(plan, end) <= chunk_frames))
      frames += block_length(plan, end++);
    if (wav_read_frames(r, buffer.data(), static_cast<uint32_t>(frames)) != WAV_OK) return RUN_READ_FAILED;
    int16_t* at = buffer.data();
    for (; i < end; ++i) {
      uint32_t n = block_length(plan, i);
      if (!h.block(h.ctx, at, n, ch, i, plan.blocks)) return RUN_STOPPED;
      at += static_cast<size_t>(n) * static_cast<size_t>(ch);
    }
    if (wav_write_frames(sink, buffer.data(), static_cast<uint32_t>(frames), ch) != WAV_OK) return RUN_WRITE_FAILED;
  }
  return RUN_OK;
}
