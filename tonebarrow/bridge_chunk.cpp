// The effect's chunk across the bridge (bridge_effect.h). Its bytes cross
// through a section this side makes and sizes: effGetChunk asks the helper
// for the effect's length first, refuses one over the limit without
// mapping or reading anything, then has the helper copy exactly that many
// into a section of at least that size; effSetChunk copies the caller's
// bytes into the section and has the helper hand the effect the same
// count. Host's thread.
#include <string.h>

#include "bridge_effect.h"

namespace {

// A chunk section of at least bytes (1..BRIDGE_MAX_CHUNK_BYTES), made anew
// only when a chunk needs more than the one mapped.
bool ensure_chunk(BridgedEffect* b, uint32_t bytes) {
  if (b->chunk && bytes <= b->chunk_bytes) return true;
  HANDLE section = nullptr;
  void* view = nullptr;
  BridgeControl* c = b->control;
  if (!share_section(b, bytes, section, view, c->chunk_handle)) return false;
  c->chunk_section_bytes = bytes;
  if (!bridge_call(b, BRIDGE_OP_MAP_CHUNK, BRIDGE_TIMEOUT_SHORT_MS) || c->status != BRIDGE_OK) {
    UnmapViewOfFile(view);
    CloseHandle(section);
    return false;  // the helper closes its copy of the handle itself
  }
  unmap_chunk(b);
  b->chunk_section = section;
  b->chunk = static_cast<uint8_t*>(view);
  b->chunk_bytes = bytes;
  return true;
}

}  // namespace

void unmap_chunk(BridgedEffect* b) {
  if (b->chunk) UnmapViewOfFile(b->chunk);
  b->chunk = nullptr;
  close_handle(b->chunk_section);
  b->chunk_bytes = 0;
}

// A length over the limit is answered as one more than the limit with no
// pointer: the save refuses it as it refuses such a chunk in-process.
VstIntPtr proxy_get_chunk(BridgedEffect* b, VstInt32 index, void* ptr) {
  if (!ptr || b->failed) return 0;
  *static_cast<void**>(ptr) = nullptr;
  BridgeControl* c = b->control;
  c->index = index;
  c->chunk_length = 0;
  if (!bridge_call(b, BRIDGE_OP_GET_CHUNK, BRIDGE_TIMEOUT_LONG_MS) || c->status != BRIDGE_OK) return 0;
  const uint32_t length = bridge_chunk_length(*c);
  if (length == 0) return 0;
  if (length > BRIDGE_MAX_CHUNK_BYTES) return static_cast<VstIntPtr>(length);
  if (!ensure_chunk(b, length)) return 0;
  c->chunk_size = length;
  if (!bridge_call(b, BRIDGE_OP_COPY_CHUNK, BRIDGE_TIMEOUT_LONG_MS) || c->status != BRIDGE_OK) return 0;
  *static_cast<void**>(ptr) = b->chunk;
  return static_cast<VstIntPtr>(length);
}

VstIntPtr proxy_set_chunk(BridgedEffect* b, VstInt32 index, VstIntPtr size, void* ptr) {
  if (!ptr || b->failed || size <= 0 || static_cast<uint64_t>(size) > BRIDGE_MAX_CHUNK_BYTES) return 0;
  const uint32_t bytes = static_cast<uint32_t>(size);
  if (!ensure_chunk(b, bytes)) return 0;
  memcpy(b->chunk, ptr, bytes);
  BridgeControl* c = b->control;
  c->index = index;
  c->chunk_size = bytes;
  c->result = 0;
  if (!bridge_call(b, BRIDGE_OP_SET_CHUNK, BRIDGE_TIMEOUT_LONG_MS) || c->status != BRIDGE_OK) return 0;
  return static_cast<VstIntPtr>(c->result);
}
