// Host-owned memory handed to a plug-in, ending exactly at a no-access
// guard page, so a read or write one byte past it faults at once (Wine has
// no address sanitizer). Made and freed by the host on the host thread; the
// plug-in may use it only during the call it was handed in. A fault on a
// guard page, or on a buffer the host has poisoned, is reported by the
// exception handler with the buffer's name and the callback's.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct GuardedBuffer {
  uint8_t* data = nullptr;  // size bytes, the last one just before the guard
  size_t size = 0;
  void* base = nullptr;     // the whole reservation (VirtualAlloc)
  size_t span = 0;          // its length, guard included
  const char* what = "";    // "audio block", "frame", ...
  bool poisoned = false;
};

// size bytes (0 allowed: data then points at the guard); false when memory
// is short. what must outlive the buffer (a literal).
bool guarded_alloc(GuardedBuffer& b, size_t size, const char* what);
void guarded_free(GuardedBuffer& b);

// Reuses b for size bytes, moved to end at the same guard page (what a
// fault report names then is this size); false, with b unchanged, when the
// reservation's pages before the guard hold fewer than size bytes. For
// buffers handed out again and again (audio blocks), so no call pays for
// VirtualAlloc and VirtualProtect.
bool guarded_refit(GuardedBuffer& b, size_t size);

// Poisoned: no access at all until guarded_unpoison; a stale pointer faults.
void guarded_poison(GuardedBuffer& b);
void guarded_unpoison(GuardedBuffer& b);

// The live buffer whose reservation (guard included) holds addr, copied
// into out, for the fault report; false if none.
bool guarded_find(const void* addr, GuardedBuffer& out);
