// Block cutting against the editor's formula worked by hand, frame rates
// as users write them, and the plans it refuses.
#include <gtest/gtest.h>

#include "block_plan.h"

namespace {

// Numerator and denominator are compared exactly, so how a decimal is scaled matters: 23.976 must
// come back as 23976/1000, not reduced to 2997/125, while 60.0 must be 60/1. A rate of 1000000 is
// still taken, 1000001 is not.
TEST(FrameRate, ReadsIntegersDecimalsAndFractions) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t num, den;
  } cases[] = {
      {"30", true, 30, 1},          {"29.97", true, 2997, 100},   {"30000/1001", true, 30000, 1001},
      {"23.976", true, 23976, 1000}, {"60.0", true, 60, 1},       {"1000000", true, 1000000, 1},
      {"0", false, 0, 0},           {"", false, 0, 0},            {"30.", false, 0, 0},
      {".5", true, 5, 10},          {"1.2.3", false, 0, 0},       {"30/0", false, 0, 0},
      {"2.5/1", false, 0, 0},       {"30/1.5", false, 0, 0},      {"-30", false, 0, 0},
      {"30fps", false, 0, 0},       {"1000001", false, 0, 0},     {"1.0000001", false, 0, 0},
      {"99999999999999999999", false, 0, 0},
  };
  for (const Case& c : cases) {
    FrameRate r;
    ASSERT_EQ(parse_frame_rate(c.text, r), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(r.num, c.num) << c.text;
      EXPECT_EQ(r.den, c.den) << c.text;
    }
  }
}

TEST(BlockPlan, SpreadsTheRemainderAsTheEditorDoes) {
  // 44100 Hz at 29.97: 1471.47... samples a block, floor(i * 4410000 / 2997).
  BlockPlan p;
  ASSERT_EQ(make_block_plan(p, 44100, 10000, FrameRate{2997, 100}, 2), PLAN_OK);
  EXPECT_EQ(block_start(p, 0), 0u);
  EXPECT_EQ(block_start(p, 1), 1471u);
  EXPECT_EQ(block_start(p, 2), 2942u);
  EXPECT_EQ(block_start(p, 3), 4414u);
  EXPECT_EQ(p.blocks, 7);  // 6 * 1471.47 = 8828.8 < 10000 <= 7 * 1471.47
  // Block 6 starts at floor(6 * 4410000 / 2997) = 8828, so the last block holds the 1172 samples
  // left.
  EXPECT_EQ(block_length(p, 6), 10000u - 8828u);
  uint64_t sum = 0;
  for (int i = 0; i < p.blocks; ++i) sum += block_length(p, i);
  EXPECT_EQ(sum, 10000u);
  // The longest block is the third, 4414 - 2942.
  EXPECT_EQ(p.max_block, 1472u);
}

TEST(BlockPlan, WholeBlocksAndEmptyInput) {
  BlockPlan p;
  ASSERT_EQ(make_block_plan(p, 48000, 48000, FrameRate{30, 1}, 1), PLAN_OK);
  EXPECT_EQ(p.blocks, 30);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(block_length(p, i), 1600u);
  ASSERT_EQ(make_block_plan(p, 48000, 0, FrameRate{30, 1}, 1), PLAN_OK);
  EXPECT_EQ(p.blocks, 0);
  // A lone sample still needs a block, and max_block follows the cut length, 1, not the nominal
  // 1600.
  ASSERT_EQ(make_block_plan(p, 48000, 1, FrameRate{30, 1}, 1), PLAN_OK);
  EXPECT_EQ(p.blocks, 1);
  EXPECT_EQ(block_length(p, 0), 1u);
  EXPECT_EQ(p.max_block, 1u);
}

TEST(BlockPlan, LongestInputsStayExact) {
  // Four billion frames at 1 Hz and a million frames a second's finest rate.
  BlockPlan p;
  ASSERT_EQ(make_block_plan(p, 4000000, 0xFFFFFFFFu, FrameRate{1000000, 999999}, 1), PLAN_OK);
  uint64_t last = block_start(p, p.blocks - 1);
  EXPECT_LT(last, 0xFFFFFFFFu);
  // 1073742898 blocks of 3.999996 samples would end at 4294967297, so the end is held to the
  // input's length.
  EXPECT_EQ(block_start(p, p.blocks), 0xFFFFFFFFu);
}

TEST(BlockPlan, RefusesEmptyOrHugeBlocks) {
  BlockPlan p;
  EXPECT_EQ(make_block_plan(p, 8000, 100, FrameRate{8001, 1}, 1), PLAN_EMPTY_BLOCKS);
  EXPECT_EQ(make_block_plan(p, 8000, 100, FrameRate{8000, 1}, 1), PLAN_OK);
  // Refused by the nominal length, 4000000 * 1000000 samples, although the input has only 100.
  EXPECT_EQ(make_block_plan(p, 4000000, 100, FrameRate{1, 1000000}, 64), PLAN_BLOCK_TOO_BIG);
  // Two samples a block gives 2147483648 blocks, one more than a 32-bit int holds.
  EXPECT_EQ(make_block_plan(p, 2000000, 0xFFFFFFFFu, FrameRate{1000000, 1}, 1), PLAN_TOO_MANY);
}

}  // namespace
