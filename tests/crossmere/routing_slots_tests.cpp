// The routing slots on their own: storing, mixing, clamping, reshaping,
// labels, allocation failure and release, under ASan and UBSan.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <vector>

#include "routing_slots.h"

namespace {

using Block = std::vector<int16_t>;

// Interleaved samples rising by 7, so a swapped channel or shifted frame shows up. With base 100
// and 3 channels, frame 1 holds 121, 128 and 135. Long blocks run past int16_t and wrap, so the
// tests compare with a copy of the block.
Block ramp(int n, int ch, int base) {
  Block b(static_cast<size_t>(n) * ch);
  for (size_t k = 0; k < b.size(); ++k) b[k] = static_cast<int16_t>(base + static_cast<int>(k) * 7);
  return b;
}

class RoutingSlots : public ::testing::Test {
 protected:
  // The slots are global and must be empty for the next test. Release comes before the reset,
  // which would otherwise drop the pointers to the buffers and leak them.
  void TearDown() override {
    release_slots();
    for (ROUTING_SLOT& s : routing_slots) s = ROUTING_SLOT{};
    slot_alloc = malloc;
  }
};

TEST_F(RoutingSlots, StoreSilencesBlockAndKeepsItPerChannel) {
  Block b = ramp(5, 3, 100);
  const Block in = b;
  ASSERT_EQ(store_block(4, b.data(), 5, 3), ROUTE_OK);
  EXPECT_EQ(b, Block(15, 0));
  const ROUTING_SLOT& s = routing_slots[4];
  ASSERT_EQ(s.channel_n, 3);
  ASSERT_EQ(s.sample_n, 5);
  EXPECT_TRUE(s.filled);
  // The block is interleaved, the slot keeps one buffer per channel: frame 1 of channel 2 is in[5]
  // and sample_buf[2][1].
  for (int i = 0; i < 5; ++i)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(s.sample_buf[c][i], in[i * 3 + c]) << i << "," << c;
}

// Storing leaves silence, so mixing into the same block must restore it exactly. 1470 is no
// multiple of 4, so a loop that takes several samples at a time has a remainder to handle as well.
TEST_F(RoutingSlots, StoreThenMixGivesBackTheBlock) {
  for (int ch : {1, 2, 6, 8, 9}) {
    Block b = ramp(1470, ch, -5000);
    const Block in = b;
    ASSERT_EQ(store_block(0, b.data(), 1470, ch), ROUTE_OK);
    ASSERT_EQ(mix_block(0, b.data(), 1470, ch), ROUTE_OK);
    EXPECT_EQ(b, in) << ch << " channels";
  }
}

TEST_F(RoutingSlots, MixClampsTheSum) {
  struct Case { int16_t passing, stored, out; };
  // The sum needs more than 16 bits: 30000 + 10000 is 40000 and clamps to 32767. 32767 + 1 passes
  // the limit by just one, and 100 - 300 stays -200.
  const Case cases[] = {{30000, 10000, 32767}, {-30000, -10000, -32768}, {100, -300, -200},
                        {32767, 1, 32767}, {-32768, -1, -32768}, {0, -32768, -32768}};
  for (int ch : {1, 2, 3, 8}) {
    Block stored, passing, want;
    int n = 0;
    // n counts frames, not samples: 3 rounds of 6 cases give 18 frames, each with its case on
    // every channel.
    for (int rep = 0; rep < 3; ++rep, n += static_cast<int>(std::size(cases)))  // past one vector
      for (const Case& c : cases)
        for (int k = 0; k < ch; ++k) {
          stored.push_back(c.stored);
          passing.push_back(c.passing);
          want.push_back(c.out);
        }
    ASSERT_EQ(store_block(2, stored.data(), n, ch), ROUTE_OK);
    ASSERT_EQ(mix_block(2, passing.data(), n, ch), ROUTE_OK);
    EXPECT_EQ(passing, want) << ch << " channels";
  }
}

TEST_F(RoutingSlots, MixNeverConsumesTheSlot) {
  Block b = ramp(8, 2, 1);
  const Block in = b;
  store_block(16, b.data(), 8, 2);
  for (int round = 0; round < 3; ++round) {
    // Starts silent each round, so equality shows that the slot still holds the full block after
    // the mixes before.
    Block silent(16, 0);
    mix_block(16, silent.data(), 8, 2);
    EXPECT_EQ(silent, in);
  }
}

// Shared by both allocators below. TearDown does not reset it, so a test sets it to 0 when it
// starts counting.
int alloc_count = 0;
void* counting_alloc(size_t bytes) {
  ++alloc_count;
  return malloc(bytes);
}

TEST_F(RoutingSlots, NewShapeReplacesBuffersSameShapeReusesThem) {
  slot_alloc = counting_alloc;
  alloc_count = 0;
  Block a = ramp(1472, 2, 0);
  store_block(1, a.data(), 1472, 2);
  EXPECT_EQ(alloc_count, 3);  // table and two channels
  for (int k = 0; k < 5; ++k) {  // a steady stream allocates nothing
    Block again = ramp(1472, 2, k);
    store_block(1, again.data(), 1472, 2);
    mix_block(1, again.data(), 1472, 2);
  }
  EXPECT_EQ(alloc_count, 3);

  // One sample less is already a new shape. The slot has to report 1471 samples and must not keep
  // the old length.
  Block b = ramp(1471, 2, 9);
  const Block in = b;
  store_block(1, b.data(), 1471, 2);
  EXPECT_EQ(routing_slots[1].sample_n, 1471);
  Block out(1471 * 2, 0);
  mix_block(1, out.data(), 1471, 2);
  EXPECT_EQ(out, in);
}

TEST_F(RoutingSlots, MixBeyondTheStoredPartAddsOnlyWhatIsStored) {
  Block stored = ramp(4, 2, 10);  // 4 frames of 2 channels
  const Block in = stored;
  store_block(3, stored.data(), 4, 2);

  // Fewer samples and fewer channels: the first ones are added.
  Block small(3, 1);
  mix_block(3, small.data(), 3, 1);
  // The stored block has 2 channels, so channel 0 of frames 0 to 2 is in[0], in[2] and in[4]: 10,
  // 24 and 38, which gives 11, 25 and 39.
  EXPECT_EQ(small, (Block{static_cast<int16_t>(1 + in[0]), static_cast<int16_t>(1 + in[2]),
                          static_cast<int16_t>(1 + in[4])}));

  // More samples and more channels: the excess passes unchanged.
  Block big(6 * 3, 5);
  mix_block(3, big.data(), 6, 3);
  for (int i = 0; i < 6; ++i)
    for (int c = 0; c < 3; ++c) {
      // Only frames 0 to 3 of channels 0 and 1 were stored. Frame 1, channel 1 becomes 5 + 31 =
      // 36; channel 2 and frames 4 and 5 stay at 5.
      int16_t want = (i < 4 && c < 2) ? static_cast<int16_t>(5 + in[i * 2 + c]) : 5;
      EXPECT_EQ(big[i * 3 + c], want) << i << "," << c;
    }
}

TEST_F(RoutingSlots, OutOfRangeSlotTouchesNothing) {
  // The nearest slots outside the range on both sides, then distant ones. The last is the smallest
  // int, written as a difference because 2147483648 does not fit in an int.
  for (int slot : {-1, 17, 1000, -2147483647 - 1}) {
    Block b = ramp(4, 2, 1);
    const Block in = b;
    EXPECT_EQ(store_block(slot, b.data(), 4, 2), ROUTE_BAD_SLOT);
    EXPECT_EQ(mix_block(slot, b.data(), 4, 2), ROUTE_BAD_SLOT);
    EXPECT_EQ(b, in);
    EXPECT_EQ(format_slot_label(slot, true), nullptr);
  }
  // The rejected stores must not have landed in a real slot either.
  for (const ROUTING_SLOT& s : routing_slots) EXPECT_FALSE(s.filled);
}

TEST_F(RoutingSlots, MixFromEmptySlotPassesBlock) {
  Block b = ramp(4, 2, 1);
  const Block in = b;
  // An empty slot is no error: the answer is ROUTE_OK and nothing is added.
  EXPECT_EQ(mix_block(7, b.data(), 4, 2), ROUTE_OK);
  EXPECT_EQ(b, in);
}

TEST_F(RoutingSlots, Labels) {
  struct Case { int slot; bool out; const char* text; };
  // Numbers below 10 are padded with a space, so all labels of one direction have the same length.
  const Case cases[] = {{0, true, "Out to [ 0]"}, {3, true, "Out to [ 3]"},
                        {16, false, "In from [16]"}, {9, false, "In from [ 9]"}};
  for (const Case& c : cases) {
    const char* label = format_slot_label(c.slot, c.out);
    EXPECT_STREQ(label, c.text);
    EXPECT_EQ(label, routing_slots[c.slot].label);  // lives in the slot
  }
}

// Allocation fails at the k-th request: the slot ends empty and consistent,
// the block is left alone, and release frees each buffer exactly once.
int fail_at = -1;
// Compares the number of earlier requests, so fail_at 0 refuses the first. Just that one request
// fails; those after it would succeed.
void* failing_alloc(size_t bytes) { return alloc_count++ == fail_at ? nullptr : malloc(bytes); }

TEST_F(RoutingSlots, FailedAllocationLeavesSlotEmpty) {
  // The new shape makes four requests, and each round refuses a different one.
  for (int k = 0; k < 4; ++k) {
    Block first = ramp(10, 2, 1);
    // Stored while malloc is in place, so every round begins with a filled slot whose old buffers
    // the failing store has to give up.
    store_block(5, first.data(), 10, 2);
    slot_alloc = failing_alloc;
    fail_at = k;
    alloc_count = 0;
    Block b = ramp(20, 3, 4);  // new shape: table + 3 buffers
    const Block in = b;
    EXPECT_EQ(store_block(5, b.data(), 20, 3), ROUTE_NO_MEMORY) << k;
    EXPECT_EQ(b, in);
    EXPECT_EQ(routing_slots[5].channel_n, 0);
    EXPECT_EQ(routing_slots[5].sample_buf, nullptr);
    // After the failure the slot must act like one never filled: mixing leaves the block
    // unchanged.
    Block mixed = in;
    mix_block(5, mixed.data(), 20, 3);
    EXPECT_EQ(mixed, in);
    slot_alloc = malloc;
  }
  release_slots();
  release_slots();  // nothing left to free twice
}

TEST_F(RoutingSlots, ReleaseFreesEverySlotIncludingTheLast) {
  for (int slot = 0; slot < ROUTING_SLOT_COUNT; ++slot) {
    Block b = ramp(3, 2, slot);
    store_block(slot, b.data(), 3, 2);
  }
  release_slots();  // LeakSanitizer reports what is left
  // Freed slots must also look empty, or a later mix or release would reach freed memory.
  for (const ROUTING_SLOT& s : routing_slots) {
    EXPECT_EQ(s.channel_n, 0);
    EXPECT_EQ(s.sample_buf, nullptr);
  }
}

}  // namespace
