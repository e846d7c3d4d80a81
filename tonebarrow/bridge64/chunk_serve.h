// The helper's side of the effect's chunk: effGetChunk's bytes held until
// tonebarrow has them copied, the chunk section tonebarrow made and sized,
// effSetChunk from it. Helper's main thread.
#pragma once
#include "../../sdk/vst2.h"
#include "../bridge_protocol.h"

// Serves GET_CHUNK, MAP_CHUNK, COPY_CHUNK and SET_CHUNK for effect (null
// when none is held); answers the status.
int32_t serve_chunk(BridgeControl* c, AEffect* effect);
// Before any other request: the effect's bytes are good only until its
// next call, so they are no longer held.
void forget_held_chunk();
// At the quit: the section unmapped and closed.
void unmap_chunk();
