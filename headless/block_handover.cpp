/*
 * Passes audio blocks to a filter's func_proc through two buffers that outlive the single call:
 * handover_alloc must succeed first, then handover_proc_audio can run for block after block until
 * handover_free.
 */
#include "block_handover.h"

#include <string.h>

#include "aligned_call.h"

bool handover_alloc(BlockHandover& h, size_t max_bytes) {
  return guarded_alloc(h.block, max_bytes, "audio block") &&
         guarded_alloc(h.info, sizeof(FILTER_PROC_INFO), "FILTER_PROC_INFO");
}

void handover_free(BlockHandover& h) {
  guarded_free(h.info);
  guarded_free(h.block);
}

BOOL handover_proc_audio(BlockHandover& h, FilterObject& obj, int16_t* audio, int n, int ch, int frame, int frame_n) {
  FILTER* fp = obj.fp();
  if (!fp->func_proc) return FALSE;
  size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(ch) * sizeof(int16_t);
  uint8_t* at = h.block.data + (h.block.size - bytes);  // ends at the guard page
  memcpy(at, audio, bytes);
  auto* fpi = reinterpret_cast<FILTER_PROC_INFO*>(h.info.data);
  // The buffer still holds what the last call left in it, so it is cleared before the fields are
  // set.
  memset(fpi, 0, sizeof *fpi);
  fpi->audiop = reinterpret_cast<short*>(at);
  fpi->audio_n = n;
  fpi->audio_ch = ch;
  fpi->frame = frame;
  fpi->frame_n = frame_n;
  fpi->editp = obj.editp;
  BOOL r = plugin_call_as("func_proc", fp->func_proc, fp, fpi);
  // Copied back whatever func_proc answered, FALSE included.
  memcpy(audio, at, bytes);
  return r;
}
