// The patch bay's routing slots: portable core, no host or Windows types.
// A storing filter object de-interleaves each block into its slot and
// silences it; a mixing filter object adds the slot back. Callers are the
// host's callbacks, all on the host's thread, never overlapping: no locks.
#pragma once
#include <stddef.h>
#include <stdint.h>

#define ROUTING_SLOT_COUNT 17
#define ROUTING_LABEL_SIZE 31

// Invariant: while channel_n > 0, sample_buf holds exactly channel_n
// buffers of sample_n samples each, all owned by the slot. While
// channel_n == 0, sample_buf is null and nothing is owned.
struct ROUTING_SLOT {
  int16_t** sample_buf;
  int32_t channel_n;
  int32_t sample_n;
  bool filled;  // set by the first stored block, never cleared
  char label[ROUTING_LABEL_SIZE];
};

// One store per loaded module, shared by every filter object.
extern ROUTING_SLOT routing_slots[ROUTING_SLOT_COUNT];

enum RouteStatus {
  ROUTE_OK,
  ROUTE_BAD_SLOT,   // slot number outside 0..16: nothing touched
  ROUTE_NO_MEMORY,  // the slot is left empty, the block untouched
};

inline bool slot_in_range(int slot) { return slot >= 0 && slot < ROUTING_SLOT_COUNT; }

// audio holds sample_n frames of channel_n interleaved samples.
RouteStatus store_block(int slot, int16_t* audio, int sample_n, int channel_n);
RouteStatus mix_block(int slot, int16_t* audio, int sample_n, int channel_n);

// Formats "Out to [ n]" / "In from [ n]" into the slot's label and returns
// it; null for a slot number out of range.
const char* format_slot_label(int slot, bool to_routing);

// Frees every slot's buffers. Leaves the slots empty, so a second call
// frees nothing.
void release_slots();

// Allocation goes through these so tests can make it fail.
extern void* (*slot_alloc)(size_t bytes);
extern void (*slot_free)(void* block);
