// Handing one audio block to a filter object, as the test host's
// filter_proc_audio does (the samples copied into a buffer that ends at a
// no-access guard page, the call checked, the samples copied back), but
// with the two guarded buffers made once for a whole run instead of once a
// call: under Wine each VirtualAlloc/VirtualProtect/VirtualFree round costs
// tens of microseconds, which over an hour's 108000 blocks times a chain
// outweighs everything else the program does. Asked of the test host in
// /work/briefs/testhost-requests.md; this goes once it keeps its buffers.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "filter_host.h"
#include "guarded_buffer.h"

struct BlockHandover {
  GuardedBuffer block;  // max_bytes; a shorter block sits at its end
  GuardedBuffer info;   // one FILTER_PROC_INFO
};

bool handover_alloc(BlockHandover& h, size_t max_bytes);
void handover_free(BlockHandover& h);

// filter_proc_audio over h's buffers; n * ch * 2 must be at most max_bytes.
BOOL handover_proc_audio(BlockHandover& h, FilterObject& obj, int16_t* audio, int n, int ch, int frame, int frame_n);
