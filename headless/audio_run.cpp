// The block loop, its reading and writing on two threads of their own:
// while the caller's thread runs chunk k through the chain, the reader
// reads chunks ahead and the writer writes the chunks done behind, so the
// file's time (mostly the system's, copying and placing pages) hides behind
// the filters' instead of adding to it (short files: in turn, one thread).
// The chain (the filter DLLs) is called on the caller's thread alone, as
// the editor calls it.
#include "audio_run.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Chunk buffers in turn: one in the chain, one being read, one being
// written, one read ahead and waiting.
constexpr int SLOTS = 4;

struct Chunk {
  int first, end;   // blocks first .. end - 1
  uint32_t frames;  // their frames
};

// Shared between the three threads; every field under m. Chunk k lives in
// slot k % SLOTS from its read until its write: the reader takes a slot
// only once the chunk before in it is written.
struct Pipe {
  std::mutex m;
  std::condition_variable cv;
  int read = 0;     // chunks read, by the reader
  int done = 0;     // chunks through the chain, by the caller's thread
  int written = 0;  // chunks written, by the writer
  bool stop = false;          // the caller's thread gives up (a stop)
  RunStatus failed = RUN_OK;  // the reader's or writer's failure
};

void reader(Pipe& p, WavReader& r, const std::vector<Chunk>& chunks, std::vector<int16_t>* slot) {
  for (size_t k = 0; k < chunks.size(); ++k) {
    {
      std::unique_lock<std::mutex> lock(p.m);
      p.cv.wait(lock, [&] { return p.stop || p.failed != RUN_OK || static_cast<int>(k) - p.written < SLOTS; });
      if (p.stop || p.failed != RUN_OK) return;
    }
    bool ok = wav_read_frames(r, slot[k % SLOTS].data(), chunks[k].frames) == WAV_OK;
    std::lock_guard<std::mutex> lock(p.m);
    if (ok) ++p.read;
    else p.failed = RUN_READ_FAILED;
    p.cv.notify_all();
    if (!ok) return;
  }
}

void writer(Pipe& p, const ByteSink& sink, const std::vector<Chunk>& chunks, std::vector<int16_t>* slot, int ch) {
  for (size_t k = 0; k < chunks.size(); ++k) {
    {
      std::unique_lock<std::mutex> lock(p.m);
      p.cv.wait(lock, [&] { return p.stop || p.failed != RUN_OK || p.done > static_cast<int>(k); });
      if (p.stop || p.failed != RUN_OK) return;
    }
    bool ok = wav_write_frames(sink, slot[k % SLOTS].data(), chunks[k].frames, ch) == WAV_OK;
    std::lock_guard<std::mutex> lock(p.m);
    if (ok) ++p.written;
    else p.failed = RUN_WRITE_FAILED;
    p.cv.notify_all();
    if (!ok) return;
  }
}

// Chunk k's blocks through the chain, in place in samples.
bool run_chunk(const Chunk& c, const BlockPlan& plan, const BlockHandler& h, int16_t* samples, int ch) {
  for (int i = c.first; i < c.end; ++i) {
    uint32_t n = block_length(plan, i);
    if (!h.block(h.ctx, samples, n, ch, i, plan.blocks)) return false;
    samples += static_cast<size_t>(n) * static_cast<size_t>(ch);
  }
  return true;
}

// A file of no more chunks than slots is read, run and written in turn on
// the caller's thread: starting a thread would cost more than it hides.
RunStatus run_in_turn(WavReader& r, const ByteSink& sink, const BlockPlan& plan, const BlockHandler& h,
                      const std::vector<Chunk>& chunks, std::vector<int16_t>& samples, int ch) {
  for (const Chunk& c : chunks) {
    if (wav_read_frames(r, samples.data(), c.frames) != WAV_OK) return RUN_READ_FAILED;
    if (!run_chunk(c, plan, h, samples.data(), ch)) return RUN_STOPPED;
    if (wav_write_frames(sink, samples.data(), c.frames, ch) != WAV_OK) return RUN_WRITE_FAILED;
  }
  return RUN_OK;
}

}  // namespace

RunStatus run_blocks(WavReader& r, const ByteSink& sink, const BlockPlan& plan, const BlockHandler& h,
                     std::vector<int16_t>& buffer, size_t chunk_bytes) {
  int ch = r.format.channels;
  size_t frame_bytes = static_cast<size_t>(ch) * 2;
  WavStatus hs = wav_write_header(sink, r.format, r.frames);
  if (hs != WAV_OK) return hs == WAV_TOO_LONG ? RUN_TOO_LONG : RUN_WRITE_FAILED;
  // No more than the file holds, no less than the longest block.
  size_t chunk_frames = chunk_bytes / frame_bytes;
  if (chunk_frames > r.frames) chunk_frames = r.frames;
  if (chunk_frames < plan.max_block) chunk_frames = plan.max_block;
  // As many whole blocks as a chunk holds (at least one), in order.
  std::vector<Chunk> chunks;
  for (int i = 0; i < plan.blocks;) {
    Chunk c{i, i, 0};
    while (c.end < plan.blocks && (c.end == i || c.frames + block_length(plan, c.end) <= chunk_frames))
      c.frames += block_length(plan, c.end++);
    chunks.push_back(c);
    i = c.end;
  }
  size_t chunk_samples = chunk_frames * static_cast<size_t>(ch);
  if (chunks.size() <= SLOTS) {
    buffer.resize(chunk_samples);
    return run_in_turn(r, sink, plan, h, chunks, buffer, ch);
  }
  // The caller's buffer is the first slot, the others live for this run.
  std::vector<int16_t> slots[SLOTS];
  slots[0].swap(buffer);
  for (std::vector<int16_t>& s : slots) s.resize(chunk_samples);

  Pipe p;
  std::thread in(reader, std::ref(p), std::ref(r), std::cref(chunks), slots);
  std::thread out(writer, std::ref(p), std::cref(sink), std::cref(chunks), slots, ch);
  RunStatus status = RUN_OK;
  for (size_t k = 0; k < chunks.size() && status == RUN_OK; ++k) {
    {
      std::unique_lock<std::mutex> lock(p.m);
      p.cv.wait(lock, [&] { return p.read > static_cast<int>(k) || p.failed != RUN_OK; });
      if (p.failed != RUN_OK) break;
    }
    if (!run_chunk(chunks[k], plan, h, slots[k % SLOTS].data(), ch)) status = RUN_STOPPED;
    std::lock_guard<std::mutex> lock(p.m);
    if (status == RUN_OK) ++p.done;
    else p.stop = true;
    p.cv.notify_all();
  }
  in.join();
  out.join();
  if (status == RUN_OK) status = p.failed;
  buffer.swap(slots[0]);  // kept for the caller's next run
  return status;
}
