// The WAV reader over arbitrary bytes: it must answer a status without
// reading outside the input, and what it accepts must read to the end in
// blocks and survive a write and read back unchanged.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "headless/byte_stream.h"
#include "headless/wav_file.h"

namespace {

bool append(void* ctx, const uint8_t* p, size_t n) {
  auto* v = static_cast<std::vector<uint8_t>*>(ctx);
  v->insert(v->end(), p, p + n);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryCursor c{data, size, 0};
  WavReader r;
  if (wav_open(r, memory_source(c)) != WAV_OK) return 0;
  // Accepted: the samples lie inside the input.
  if (static_cast<uint64_t>(r.frames) * r.format.channels * 2 > size) abort();
  std::vector<int16_t> all(static_cast<size_t>(r.frames) * r.format.channels);
  uint32_t step = 1 + size % 7, done = 0;
  while (done < r.frames) {
    uint32_t n = r.frames - done < step ? r.frames - done : step;
    if (wav_read_frames(r, all.data() + static_cast<size_t>(done) * r.format.channels, n) != WAV_OK) abort();
    done += n;
  }
  if (wav_read_frames(r, all.data(), 1) == WAV_OK) abort();  // nothing past the end

  std::vector<uint8_t> out;
  ByteSink sink{append, &out};
  if (wav_write_header(sink, r.format, r.frames) != WAV_OK) return 0;
  if (wav_write_frames(sink, all.data(), r.frames, r.format.channels) != WAV_OK) abort();
  MemoryCursor c2{out.data(), out.size(), 0};
  WavReader back;
  if (wav_open(back, memory_source(c2)) != WAV_OK) abort();
  if (back.frames != r.frames || back.format.channels != r.format.channels || back.format.rate != r.format.rate ||
      back.format.channel_mask != r.format.channel_mask)
    abort();
  std::vector<int16_t> again(all.size());
  if (wav_read_frames(back, again.data(), back.frames) != WAV_OK) abort();
  if (!again.empty() && memcmp(again.data(), all.data(), all.size() * 2) != 0) abort();
  return 0;
}
