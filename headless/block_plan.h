// How a run of samples is cut into the editor's audio blocks: one video
// frame's worth at a frame rate of num/den frames a second, block i covering
// samples floor(i * rate * den / num) up to floor((i + 1) * rate * den / num),
// frame numbers from 0, the last block ending with the samples.
#pragma once
#include <stdint.h>

struct FrameRate {
  uint32_t num = 30;
  uint32_t den = 1;
};

enum { FPS_MAX_TERM = 1000000, BLOCK_MAX_SAMPLES = 1 << 24 };

// "30", "29.97" (up to six decimals) or "30000/1001"; each term 1..FPS_MAX_TERM.
bool parse_frame_rate(const char* text, FrameRate& out);

struct BlockPlan {
  uint64_t total = 0;     // sample frames in all
  uint64_t per_num = 0;   // rate * den: block i starts at i * per_num / num
  uint32_t num = 1;
  int blocks = 0;
  uint32_t max_block = 0; // the longest block's sample frames
};

enum PlanStatus {
  PLAN_OK,
  PLAN_EMPTY_BLOCKS,   // fewer samples a second than frames: some blocks would be empty
  PLAN_BLOCK_TOO_BIG,  // a block would hold more than BLOCK_MAX_SAMPLES samples
  PLAN_TOO_MANY,       // more blocks than frame numbers go
};
const char* plan_status_text(PlanStatus s);

PlanStatus make_block_plan(BlockPlan& p, uint32_t rate, uint64_t total, FrameRate fps, int channels);
uint64_t block_start(const BlockPlan& p, int i);
uint32_t block_length(const BlockPlan& p, int i);
