// tonebarrow's side of the bridge to a 64-bit effect (effect_bridge.h): the
// open and the close. The helper's start and end are in bridge_helper.cpp,
// the proxy in bridge_proxy.cpp, the fault message in bridge_fault.cpp.
// Host's thread.
#include "effect_bridge.h"

#include <stdio.h>
#include <string.h>

#include "bridge_effect.h"
#include "ui_texts.h"

namespace {

void append(char* detail, size_t size, const char* a, const char* b = "") {
  size_t n = strlen(detail);
  if (n < size) snprintf(detail + n, size - n, "%s%s", a, b);
}

void release(BridgedEffect* b) {
  unmap_audio(b);
  unmap_chunk(b);
  if (b->control) UnmapViewOfFile(b->control);
  close_handle(b->control_section);
  close_handle(b->request_event);
  close_handle(b->answer_event);
  end_helper(b);
  HeapFree(GetProcessHeap(), 0, b);
}

BridgedEffect* make_bridge(const char* path, const BridgeHost& host) {
  auto* b = static_cast<BridgedEffect*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(BridgedEffect)));
  if (!b) return nullptr;
  b->host = host;
  snprintf(b->path, sizeof b->path, "%s", path);
  b->control_section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, BRIDGE_CONTROL_SIZE, nullptr);
  b->request_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  b->answer_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (b->control_section)
    b->control = static_cast<BridgeControl*>(MapViewOfFile(b->control_section, FILE_MAP_WRITE, 0, 0, 0));
  if (!b->control || !b->request_event || !b->answer_event) {
    release(b);
    return nullptr;
  }
  b->control->magic = BRIDGE_MAGIC;
  b->control->size = BRIDGE_CONTROL_SIZE;
  // The host's stored values are the last known ones until the effect says others.
  for (int i = 0; i < host.known_count && i < BRIDGE_PARAM_CACHE; ++i) b->control->params[i] = host.known_params[i];
  init_proxy(b);
  return b;
}

const BridgedEffect* bridge_of(const AEffect* effect) {
  return is_proxy(effect) ? reinterpret_cast<const BridgedEffect*>(effect) : nullptr;
}

}  // namespace

void close_handle(HANDLE& h) {
  if (h) CloseHandle(h);
  h = nullptr;
}

BridgedEffect* bridge_open(const char* path, const BridgeHost& host, AEffect** effect, char* detail,
                           size_t detail_size) {
  *effect = nullptr;
  char exe[MAX_PATH];
  if (!helper_path(exe) || GetFileAttributesA(exe) == INVALID_FILE_ATTRIBUTES) {
    append(detail, detail_size, text_helper_missing, exe);
    return nullptr;
  }
  BridgedEffect* b = make_bridge(path, host);
  if (!b) return nullptr;
  if (!start_helper(b, exe)) {
    append(detail, detail_size, text_helper_not_started, exe);
    release(b);
    return nullptr;
  }
  snprintf(b->control->path, sizeof b->control->path, "%s", path);
  b->told = true;  // a helper that fails while loading makes the plain load failure, not a second box
  bool answered = bridge_call(b, BRIDGE_OP_LOAD, BRIDGE_TIMEOUT_LONG_MS);
  b->told = false;
  const int32_t status = b->control->status;
  if (!answered || status == BRIDGE_NO_LIBRARY || status == BRIDGE_NO_ENTRY || status == BRIDGE_REFUSED) {
    bridge_close(b);
    return nullptr;
  }
  if (status == BRIDGE_OK) {
    take_info(b, true);
    *effect = &b->proxy;
  }
  return b;
}

void bridge_close(BridgedEffect* b) {
  if (!b) return;
  if (!b->failed) {
    b->control->op = BRIDGE_OP_QUIT;
    bridge_call(b, BRIDGE_OP_QUIT, BRIDGE_TIMEOUT_SHORT_MS);
    if (!b->failed) WaitForSingleObject(b->process, BRIDGE_TIMEOUT_SHORT_MS);
  }
  release(b);
}

bool bridge_block_refused(const AEffect* effect) {
  const BridgedEffect* b = bridge_of(effect);
  return b && b->block_refused;
}

bool bridge_failed(const AEffect* effect) {
  const BridgedEffect* b = bridge_of(effect);
  return b && b->failed;
}

void bridge_editor_moved(const AEffect* effect) {
  const BridgedEffect* b = bridge_of(effect);
  // Posted, never sent: a helper busy or hung in the effect's window code
  // must not stop tonebarrow's window.
  if (b && !b->failed && b->helper_thread) PostThreadMessageA(b->helper_thread, BRIDGE_MSG_EDITOR_MOVED, 0, 0);
}
