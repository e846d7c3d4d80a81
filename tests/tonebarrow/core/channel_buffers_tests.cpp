// The channel arrays on their own: shape, reuse, bounds, allocation failure.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "channel_buffers.h"

namespace {

// The hooks are plain functions, so their state lives in globals. allocations counts failed
// attempts too, which means it equals frees after a release only when nothing failed. -1 matches
// no index.
int allocations = 0, frees = 0, fail_at = -1;  // fail the allocation with this index

void* counting_alloc(size_t bytes) {
  // The index is compared before it is incremented, so fail_at = 0 fails the very first request.
  if (allocations++ == fail_at) return nullptr;
  return malloc(bytes);
}
void counting_free(void* p) {
  // Freeing null is harmless but gives nothing back, so it is left out of the count.
  if (p) ++frees;
  free(p);
}

class ChannelBuffersTest : public ::testing::Test {
 protected:
  // The counters outlive a test, so each one must start from zero with no failure planned.
  void SetUp() override {
    allocations = frees = 0;
    fail_at = -1;
    buffer_alloc = counting_alloc;
    buffer_free = counting_free;
  }
  void TearDown() override {
    // Both sets are released before the hooks are restored, so their memory goes back through the
    // counting functions that match its allocation.
    release_buffers(b);
    release_buffers(other);
    buffer_alloc = malloc;
    buffer_free = free;
  }
  ChannelBuffers b{}, other{};
};

TEST_F(ChannelBuffersTest, AllocateGivesZeroedArraysOfTheShape) {
  ASSERT_TRUE(allocate_buffers(b, 3, 100));
  EXPECT_EQ(b.channel_count, 3);
  EXPECT_EQ(b.frame_count, 100);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 100; ++i) ASSERT_EQ(b.channels[c][i], 0.0f);
  EXPECT_EQ(allocations, 4);  // the table and three arrays
}

TEST_F(ChannelBuffersTest, SteadyStreamAllocatesNothing) {
  ASSERT_EQ(ensure_buffers(b, 2, 1470), ENSURE_RESHAPED);
  ASSERT_EQ(ensure_buffers(other, 2, 1470), ENSURE_RESHAPED);
  // This marker would be zeroed by a reshape, so finding it after the loop shows the arrays were
  // left alone.
  b.channels[1][7] = 0.25f;
  // Taken after both sets have their shape, so only the repeated calls are measured.
  int before = allocations;
  for (int k = 0; k < 1000; ++k) {
    ASSERT_EQ(ensure_buffers(b, 2, 1470), ENSURE_KEPT);
    ASSERT_EQ(ensure_buffers(other, 2, 1470), ENSURE_KEPT);
  }
  EXPECT_EQ(allocations, before);
  EXPECT_EQ(b.channels[1][7], 0.25f);  // samples stay
}

TEST_F(ChannelBuffersTest, ChangeOfLengthOrCountReshapesAndZeroes) {
  ASSERT_EQ(ensure_buffers(b, 2, 64), ENSURE_RESHAPED);
  b.channels[0][0] = 1.0f;
  // A single extra frame is enough to count as a new shape, and the old samples must not carry
  // over.
  ASSERT_EQ(ensure_buffers(b, 2, 65), ENSURE_RESHAPED);
  EXPECT_EQ(b.channels[0][0], 0.0f);
  ASSERT_EQ(ensure_buffers(b, 6, 65), ENSURE_RESHAPED);
  EXPECT_EQ(b.channel_count, 6);
  ASSERT_EQ(ensure_buffers(b, 6, 65), ENSURE_KEPT);
  release_buffers(b);
  // The totals cover all three shapes, so each reshape must have freed the arrays it replaced.
  EXPECT_EQ(frees, allocations);  // everything given back
}

TEST_F(ChannelBuffersTest, NoChannelsKeepsTheLengthWithoutMemory) {
  ASSERT_EQ(ensure_buffers(b, 0, 512), ENSURE_RESHAPED);
  EXPECT_EQ(b.channels, nullptr);
  EXPECT_EQ(b.frame_count, 512);
  // The null table does not mean unshaped: the stored count and length still match, so the set is
  // kept.
  EXPECT_EQ(ensure_buffers(b, 0, 512), ENSURE_KEPT);
  EXPECT_EQ(allocations, 0);
}

TEST_F(ChannelBuffersTest, ZeroFramesStillGivesRealArrays) {
  ASSERT_EQ(ensure_buffers(b, 2, 0), ENSURE_RESHAPED);
  ASSERT_NE(b.channels, nullptr);
  // Callers can rely on a usable pointer for each channel even when there is nothing to read.
  EXPECT_NE(b.channels[0], nullptr);
  EXPECT_NE(b.channels[1], nullptr);
}

TEST_F(ChannelBuffersTest, ShapesOutOfBoundsAreRefusedWithoutAllocating) {
  // Starting from a shaped set makes the first refusal also prove that the old arrays are dropped,
  // not kept beside an error.
  ASSERT_EQ(ensure_buffers(b, 2, 16), ENSURE_RESHAPED);
  const int before = allocations;
  struct Shape { int32_t count, frames; };
  for (Shape s : {Shape{-1, 16}, Shape{MAX_EFFECT_CHANNELS + 1, 16}, Shape{INT32_MAX, 16},
                  Shape{INT32_MIN, 16}, Shape{2, -1}, Shape{2, MAX_BLOCK_FRAMES + 1}, Shape{2, INT32_MIN}}) {
    EXPECT_EQ(ensure_buffers(b, s.count, s.frames), ENSURE_FAILED) << s.count << " x " << s.frames;
    EXPECT_EQ(b.channels, nullptr);
    EXPECT_EQ(b.channel_count, 0);
    EXPECT_EQ(b.frame_count, 0);
  }
  EXPECT_EQ(allocations, before);
  EXPECT_EQ(ensure_buffers(b, MAX_EFFECT_CHANNELS, 4), ENSURE_RESHAPED);  // the bounds themselves fit
}

TEST_F(ChannelBuffersTest, FailedAllocationAtAnyStepLeavesTheSetEmptyAndFreesAll) {
  // Four channels take five allocations, the table and then one array each, so steps 0 to 4 fail
  // every one in turn.
  for (int step = 0; step < 5; ++step) {
    // Must come before the counters are cleared, or its frees would be added to this step's.
    release_buffers(b);
    allocations = frees = 0;
    fail_at = step;
    EXPECT_EQ(ensure_buffers(b, 4, 256), ENSURE_FAILED) << "step " << step;
    EXPECT_EQ(b.channels, nullptr);
    EXPECT_EQ(b.channel_count, 0);
    EXPECT_EQ(b.frame_count, 0);
    // At step 2 the table and the first array succeed and the third request fails, so two blocks
    // must be freed.
    EXPECT_EQ(frees, step) << "everything allocated before the failure is freed";
  }
  fail_at = -1;
  EXPECT_EQ(ensure_buffers(b, 4, 256), ENSURE_RESHAPED);  // the next try succeeds
}

TEST_F(ChannelBuffersTest, ReleaseTwiceFreesOnce) {
  ASSERT_TRUE(allocate_buffers(b, 2, 8));
  release_buffers(b);
  const int after_first = frees;
  release_buffers(b);
  EXPECT_EQ(frees, after_first);
  // The table and two arrays.
  EXPECT_EQ(frees, 3);
}

}  // namespace
