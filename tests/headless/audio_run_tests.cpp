// The audio command's block loop over memory: every sample arrives once,
// in order, in blocks of the plan's lengths with frame numbers from 0, the
// chain's changes reach the output file, and a stop ends the run.
#include <gtest/gtest.h>

#include "audio_run.h"
#include "progress_line.h"
#include "wav_bytes.h"

namespace {

struct Seen {
  std::vector<uint32_t> lengths;
  std::vector<int> frames;
  int frame_n = -1;
  int stop_at = -1;
};

bool negate(void* ctx, int16_t* s, uint32_t n, int ch, int frame, int frame_n) {
  auto* seen = static_cast<Seen*>(ctx);
  if (frame == seen->stop_at) return false;
  seen->lengths.push_back(n);
  seen->frames.push_back(frame);
  seen->frame_n = frame_n;
  for (uint32_t i = 0; i < n * static_cast<uint32_t>(ch); ++i) s[i] = static_cast<int16_t>(~s[i]);
  return true;
}

bool append(void* ctx, const uint8_t* p, size_t n) {
  auto* v = static_cast<std::vector<uint8_t>*>(ctx);
  v->insert(v->end(), p, p + n);
  return true;
}

struct CountedSink {
  std::vector<uint8_t> bytes;
  int writes = 0;
};
bool counted_append(void* ctx, const uint8_t* p, size_t n) {
  auto* s = static_cast<CountedSink*>(ctx);
  ++s->writes;
  return append(&s->bytes, p, n);
}

// Blocks are read and written a chunk at a time: whatever the chunk holds,
// every block reaches the chain alone, in order, with its own length, and
// the file comes out the same; a chunk is one write.
TEST(AudioRun, BlocksInOrderAndTheChainsChangesWrittenWhateverTheChunk) {
  std::vector<int16_t> in(2 * 1000);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<int16_t>(i * 31 - 30000);
  auto file = WavBytes().riff().fmt(2, 8000).data(in).done();
  std::vector<int16_t> want(in.size());
  for (size_t i = 0; i < in.size(); ++i) want[i] = static_cast<int16_t>(~in[i]);
  // 8000 / 29.97 = 266.93: blocks of 266, 267, 267 and the last cut to 200
  // (1064, 1068, 1068 and 800 bytes).
  const struct { size_t chunk; int writes; } cases[] = {
      {1, 1 + 4},                // less than a block: one block at a time
      {2200, 1 + 2},             // two blocks, then the last two
      {2128, 1 + 3},             // 532 frames: the first two alone (533 and 534 would not fit), then two
      {RUN_CHUNK_BYTES, 1 + 1},  // the whole file at once
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chunk);
    MemoryCursor cur{file.data(), file.size(), 0};
    WavReader r;
    ASSERT_EQ(wav_open(r, memory_source(cur)), WAV_OK);
    BlockPlan plan;
    ASSERT_EQ(make_block_plan(plan, 8000, r.frames, FrameRate{2997, 100}, 2), PLAN_OK);
    CountedSink out;
    std::vector<int16_t> buffer;
    Seen seen;
    ASSERT_EQ(run_blocks(r, ByteSink{counted_append, &out}, plan, BlockHandler{negate, &seen}, buffer, c.chunk), RUN_OK);
    EXPECT_EQ(seen.lengths, (std::vector<uint32_t>{266, 267, 267, 200}));
    EXPECT_EQ(seen.frames, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(seen.frame_n, 4);
    EXPECT_EQ(out.bytes, WavBytes().riff().fmt(2, 8000).data(want).done());
    EXPECT_EQ(out.writes, c.writes);
  }
}

struct FailingSink {
  int writes_left;
};
bool fail_after(void* ctx, const uint8_t*, size_t) { return static_cast<FailingSink*>(ctx)->writes_left-- > 0; }

// The whole run, a stop, a file cut short and a failed write, whether the
// file goes in one chunk or in many (then reads and writes are in flight on
// the reader and writer threads): the same bytes out, or the run ends with
// its own status, and never hangs.
TEST(AudioRun, RunStopShortFileAndWriteFailureWhateverTheChunk) {
  std::vector<int16_t> in(3000);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<int16_t>(i * 7 - 10000);
  auto file = WavBytes().riff().fmt(1, 3000).data(in).done();
  std::vector<int16_t> negated(in.size());
  for (size_t i = 0; i < in.size(); ++i) negated[i] = static_cast<int16_t>(~in[i]);
  const auto want_out = WavBytes().riff().fmt(1, 3000).data(negated).done();
  for (size_t chunk : {size_t{1}, size_t{450}, size_t{RUN_CHUNK_BYTES}}) {  // 100-frame blocks of 200 bytes
    SCOPED_TRACE(chunk);
    BlockPlan plan;
    ASSERT_EQ(make_block_plan(plan, 3000, 3000, FrameRate{30, 1}, 1), PLAN_OK);
    std::vector<uint8_t> out;
    std::vector<int16_t> buffer;
    MemoryCursor c{file.data(), file.size(), 0};
    WavReader r;
    ASSERT_EQ(wav_open(r, memory_source(c)), WAV_OK);
    Seen whole;
    ASSERT_EQ(run_blocks(r, ByteSink{append, &out}, plan, BlockHandler{negate, &whole}, buffer, chunk), RUN_OK);
    EXPECT_EQ(out, want_out);
    EXPECT_EQ(whole.frames.size(), 30u);
    for (size_t i = 0; i < whole.frames.size(); ++i) EXPECT_EQ(whole.frames[i], static_cast<int>(i));
    c = MemoryCursor{file.data(), file.size(), 0};
    ASSERT_EQ(wav_open(r, memory_source(c)), WAV_OK);
    Seen seen;
    seen.stop_at = 5;
    EXPECT_EQ(run_blocks(r, ByteSink{append, &out}, plan, BlockHandler{negate, &seen}, buffer, chunk), RUN_STOPPED);
    EXPECT_EQ(seen.frames, (std::vector<int>{0, 1, 2, 3, 4}));
    // A source that ends early although the header said more (a file cut while read).
    c = MemoryCursor{file.data(), file.size(), 0};
    ASSERT_EQ(wav_open(r, memory_source(c)), WAV_OK);
    c.size -= 100;
    Seen all;
    EXPECT_EQ(run_blocks(r, ByteSink{append, &out}, plan, BlockHandler{negate, &all}, buffer, chunk), RUN_READ_FAILED);
    EXPECT_LT(all.frames.size(), 30u);
    // The header and one chunk go; the next write fails (disk full).
    c = MemoryCursor{file.data(), file.size(), 0};
    ASSERT_EQ(wav_open(r, memory_source(c)), WAV_OK);
    FailingSink full{2};
    Seen some;
    RunStatus want = chunk == RUN_CHUNK_BYTES ? RUN_OK : RUN_WRITE_FAILED;  // one chunk: header and it
    EXPECT_EQ(run_blocks(r, ByteSink{fail_after, &full}, plan, BlockHandler{negate, &some}, buffer, chunk), want);
  }
}

// A file of the header's bytes and then zeros up to size, without holding them.
struct LongFile {
  std::vector<uint8_t> head;
  uint64_t size, pos = 0;
};
size_t long_read(void* ctx, uint8_t* dst, size_t n) {
  auto* f = static_cast<LongFile*>(ctx);
  if (n > f->size - f->pos) n = static_cast<size_t>(f->size - f->pos);
  for (size_t i = 0; i < n; ++i, ++f->pos) dst[i] = f->pos < f->head.size() ? f->head[f->pos] : 0;
  return n;
}
bool long_skip(void* ctx, uint64_t n) {
  auto* f = static_cast<LongFile*>(ctx);
  if (n > f->size - f->pos) return false;
  f->pos += n;
  return true;
}

// Three channels read from a plain PCM header are written with the longer
// extensible one: a data chunk near 4 GiB no longer fits the RIFF size.
// That is not a write error, and nothing is written.
TEST(AudioRun, AnOutputTooLongForAWavFileIsToldApart) {
  const uint32_t data = 4294967256u;  // whole 6-byte frames, 60 bytes short of 4 GiB
  LongFile f{WavBytes().riff().fmt(3, 48000).tag("data").u32(data).done(), 44 + uint64_t{data}};
  f.head[4] = f.head[5] = f.head[6] = f.head[7] = 0xFF;  // RIFF size as large as it goes
  WavReader r;
  ASSERT_EQ(wav_open(r, ByteSource{long_read, long_skip, &f, f.size}), WAV_OK);
  BlockPlan plan;
  ASSERT_EQ(make_block_plan(plan, 48000, r.frames, FrameRate{}, 3), PLAN_OK);
  std::vector<uint8_t> out;
  Seen seen;
  std::vector<int16_t> buffer;
  EXPECT_EQ(run_blocks(r, ByteSink{append, &out}, plan, BlockHandler{negate, &seen}, buffer), RUN_TOO_LONG);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(seen.frames.empty());
}

TEST(ProgressLine, MediaTimePercentAndTimeLeft) {
  struct Case {
    int64_t done, total;
    double seconds_per, elapsed;
    const char* want;
  } cases[] = {
      {0, 100, 1.0 / 30, 0, "0:00 of 0:03 (0%)"},
      {25, 100, 1.0, 10, "0:25 of 1:40 (25%), 0:30 left"},
      {1, 1000, 1.0 / 30, 10, "0:00 of 0:33 (0%), 2:46:30 left"},
      {1800, 162000, 1.0 / 30, 6, "1:00 of 1:30:00 (1%), 8:54 left"},
      {199, 200, 1001.0 / 30000, 1, "0:07 of 0:07 (99%), 0:00 left"},  // never 100% before the end
      {100, 100, 0.5, 5, "0:50 of 0:50 (100%), 0:00 left"},
  };
  for (const Case& k : cases) {
    char b[80];
    format_progress(b, sizeof b, k.done, k.total, k.seconds_per, k.elapsed);
    EXPECT_STREQ(b, k.want) << k.done << "/" << k.total;
  }
}

}  // namespace
