#include "chunk_serve.h"

#include <windows.h>
#include <string.h>

namespace {

const void* held;      // effGetChunk's pointer, the effect's memory
uint32_t held_size;    // its length, 1..BRIDGE_MAX_CHUNK_BYTES
HANDLE section;        // the chunk section tonebarrow made
uint8_t* view;
uint32_t view_bytes;

int32_t get_chunk(BridgeControl* c, AEffect* effect) {
  void* p = nullptr;
  const VstIntPtr n = effect->dispatcher(effect, effGetChunk, c->index, 0, &p, 0.0f);
  c->chunk_length = p ? static_cast<int64_t>(n) : 0;
  if (p && n > 0 && n <= static_cast<VstIntPtr>(BRIDGE_MAX_CHUNK_BYTES)) {
    held = p;
    held_size = static_cast<uint32_t>(n);
  }
  return BRIDGE_OK;
}

// The handle is already ours; it is kept with its view or closed here.
int32_t map_chunk(BridgeControl* c) {
  HANDLE s = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(c->chunk_handle));
  void* v = MapViewOfFile(s, FILE_MAP_WRITE, 0, 0, c->chunk_section_bytes);
  if (!v) {
    CloseHandle(s);
    return BRIDGE_REFUSED;
  }
  unmap_chunk();
  section = s;
  view = static_cast<uint8_t*>(v);
  view_bytes = c->chunk_section_bytes;
  return BRIDGE_OK;
}

}  // namespace

void forget_held_chunk() {
  held = nullptr;
  held_size = 0;
}

void unmap_chunk() {
  if (view) UnmapViewOfFile(view);
  if (section) CloseHandle(section);
  view = nullptr;
  section = nullptr;
  view_bytes = 0;
}

// What moves is what tonebarrow asked for, and only when it is the length
// held (COPY) and fits the section mapped here.
int32_t serve_chunk(BridgeControl* c, AEffect* effect) {
  switch (c->op) {
    case BRIDGE_OP_GET_CHUNK:
      return effect && effect->dispatcher ? get_chunk(c, effect) : BRIDGE_REFUSED;
    case BRIDGE_OP_MAP_CHUNK: return map_chunk(c);
    case BRIDGE_OP_COPY_CHUNK:
      if (!held || c->chunk_size != held_size || c->chunk_size > view_bytes) return BRIDGE_REFUSED;
      memcpy(view, held, c->chunk_size);
      return BRIDGE_OK;
    case BRIDGE_OP_SET_CHUNK:
      if (!effect || !effect->dispatcher || !view || c->chunk_size > view_bytes) return BRIDGE_REFUSED;
      c->result = effect->dispatcher(effect, effSetChunk, c->index, static_cast<VstIntPtr>(c->chunk_size), view, 0.0f);
      return BRIDGE_OK;
  }
  return BRIDGE_REFUSED;
}
