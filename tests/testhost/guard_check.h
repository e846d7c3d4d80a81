// For the probes: whether a host buffer ending at end is followed by a
// no-access page, asked of VirtualQuery so the probe never faults itself.
#pragma once
#include <windows.h>
#include <stdint.h>

inline int guard_follows(const void* end) {
  MEMORY_BASIC_INFORMATION mi;
  if (reinterpret_cast<uintptr_t>(end) % 4096 || !VirtualQuery(end, &mi, sizeof mi)) return 0;
  return mi.State == MEM_COMMIT && mi.Protect == PAGE_NOACCESS;
}
