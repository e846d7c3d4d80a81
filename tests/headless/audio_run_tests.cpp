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

TEST(AudioRun, BlocksInOrderAndTheChainsChangesWritten) {
  std::vector<int16_t> in(2 * 1000);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<int16_t>(i * 31 - 30000);
  auto file = WavBytes().riff().fmt(2, 8000).data(in).done();
  MemoryCursor c{file.data(), file.size(), 0};
  WavReader r;
  ASSERT_EQ(wav_open(r, memory_source(c)), WAV_OK);
  BlockPlan plan;
  ASSERT_EQ(make_block_plan(plan, 8000, r.frames, FrameRate{2997, 100}, 2), PLAN_OK);
  std::vector<uint8_t> out;
  std::vector<int16_t> buffer;
  Seen seen;
  ASSERT_EQ(run_blocks(r, ByteSink{append, &out}, plan, BlockHandler{negate, &seen}, buffer), RUN_OK);
  // 8000 / 29.97 = 266.93: blocks of 266 and 267, the last one cut short.
  ASSERT_EQ(seen.lengths.size(), 4u);
  EXPECT_EQ(seen.lengths, (std::vector<uint32_t>{266, 267, 267, 200}));
  EXPECT_EQ(seen.frames, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(seen.frame_n, 4);
  std::vector<int16_t> want(in.size());
  for (size_t i = 0; i < in.size(); ++i) want[i] = static_cast<int16_t>(~in[i]);
  EXPECT_EQ(out, WavBytes().riff().fmt(2, 8000).data(want).done());
}

TEST(AudioRun, StopEndsTheRunAndAShortFileIsAReadError) {
  std::vector<int16_t> in(3000);
  auto file = WavBytes().riff().fmt(1, 3000).data(in).done();
  MemoryCursor c{file.data(), file.size(), 0};
  WavReader r;
  ASSERT_EQ(wav_open(r, memory_source(c)), WAV_OK);
  BlockPlan plan;
  ASSERT_EQ(make_block_plan(plan, 3000, r.frames, FrameRate{30, 1}, 1), PLAN_OK);
  std::vector<uint8_t> out;
  std::vector<int16_t> buffer;
  Seen seen;
  seen.stop_at = 5;
  EXPECT_EQ(run_blocks(r, ByteSink{append, &out}, plan, BlockHandler{negate, &seen}, buffer), RUN_STOPPED);
  EXPECT_EQ(seen.frames.size(), 5u);
  // A source that ends early although the header said more (a file cut while read).
  c = MemoryCursor{file.data(), file.size(), 0};
  ASSERT_EQ(wav_open(r, memory_source(c)), WAV_OK);
  c.size -= 100;
  Seen all;
  EXPECT_EQ(run_blocks(r, ByteSink{append, &out}, plan, BlockHandler{negate, &all}, buffer), RUN_READ_FAILED);
}

TEST(ProgressLine, CountsAndTimeLeft) {
  char b[80];
  format_progress(b, sizeof b, "blocks", 0, 100, 0);
  EXPECT_STREQ(b, "blocks 0/100");
  format_progress(b, sizeof b, "blocks", 25, 100, 10);
  EXPECT_STREQ(b, "blocks 25/100, 0:30 left");
  format_progress(b, sizeof b, "frames", 1, 1000, 10);
  EXPECT_STREQ(b, "frames 1/1000, 2:46:30 left");
}

}  // namespace
