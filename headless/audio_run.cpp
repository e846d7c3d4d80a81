#include "audio_run.h"

RunStatus run_blocks(WavReader& r, const ByteSink& sink, const BlockPlan& plan, const BlockHandler& h,
                     std::vector<int16_t>& buffer) {
  int ch = r.format.channels;
  if (wav_write_header(sink, r.format, r.frames) != WAV_OK) return RUN_WRITE_FAILED;
  buffer.resize(static_cast<size_t>(plan.max_block) * static_cast<size_t>(ch));
  for (int i = 0; i < plan.blocks; ++i) {
    uint32_t n = block_length(plan, i);
    if (wav_read_frames(r, buffer.data(), n) != WAV_OK) return RUN_READ_FAILED;
    if (!h.block(h.ctx, buffer.data(), n, ch, i, plan.blocks)) return RUN_STOPPED;
    if (wav_write_frames(sink, buffer.data(), n, ch) != WAV_OK) return RUN_WRITE_FAILED;
  }
  return RUN_OK;
}
