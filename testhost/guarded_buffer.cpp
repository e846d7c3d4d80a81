/*
 * Places each buffer at the end of its own reservation, flush against a no-access page. A copy of
 * each descriptor sits in live, keyed by base, so guarded_find can match an address without the
 * owner's struct. Code that changes a descriptor must therefore call remember again, and forget
 * must come before the memory is released.
 */
#include "guarded_buffer.h"

#include <windows.h>

#include <vector>

namespace {

constexpr size_t page = 4096;

// Copies of the live buffers, read by the fault handler.
std::vector<GuardedBuffer> live;

void forget(const void* base) {
  for (size_t i = 0; i < live.size(); ++i)
    if (live[i].base == base) {
      live.erase(live.begin() + static_cast<long>(i));
      return;
    }
}

void remember(const GuardedBuffer& b) {
  for (GuardedBuffer& l : live)
    if (l.base == b.base) {
      l = b;
      return;
    }
  live.push_back(b);
}

}  // namespace

bool guarded_alloc(GuardedBuffer& b, size_t size, const char* what) {
  b = GuardedBuffer{};
  // The 1 GiB cap also keeps the rounding below from overflowing.
  if (size > (size_t{1} << 30)) return false;
  // For 5000 bytes: 2 pages, a span of 12288, and data at base + 3192. Size 0 gives 0 pages,
  // leaving just the guard.
  size_t pages = (size + page - 1) / page;
  size_t span = (pages + 1) * page;
  void* base = VirtualAlloc(nullptr, span, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!base) return false;
  DWORD old = 0;
  uint8_t* guard = static_cast<uint8_t*>(base) + pages * page;
  if (!VirtualProtect(guard, page, PAGE_NOACCESS, &old)) {
    VirtualFree(base, 0, MEM_RELEASE);
    return false;
  }
  b.data = guard - size;
  b.size = size;
  b.base = base;
  b.span = span;
  b.what = what;
  remember(b);
  return true;
}

void guarded_free(GuardedBuffer& b) {
  if (b.base) {
    forget(b.base);
    VirtualFree(b.base, 0, MEM_RELEASE);
  }
  b = GuardedBuffer{};
}

bool guarded_refit(GuardedBuffer& b, size_t size) {
  // The limit is the rounded capacity, not the first size: a buffer made for 5000 bytes refits up
  // to 8192.
  if (!b.base || size > b.span - page) return false;
  uint8_t* guard = static_cast<uint8_t*>(b.base) + (b.span - page);
  if (b.size == size) return true;
  b.data = guard - size;
  b.size = size;
  remember(b);
  return true;
}

void guarded_poison(GuardedBuffer& b) {
  if (!b.base || b.poisoned) return;
  DWORD old = 0;
  if (b.span > page) VirtualProtect(b.base, b.span - page, PAGE_NOACCESS, &old);
  b.poisoned = true;
  remember(b);
}

void guarded_unpoison(GuardedBuffer& b) {
  if (!b.base || !b.poisoned) return;
  DWORD old = 0;
  if (b.span > page) VirtualProtect(b.base, b.span - page, PAGE_READWRITE, &old);
  b.poisoned = false;
  remember(b);
}

bool guarded_find(const void* addr, GuardedBuffer& out) {
  auto a = reinterpret_cast<uintptr_t>(addr);
  for (const GuardedBuffer& l : live) {
    auto base = reinterpret_cast<uintptr_t>(l.base);
    // Subtracting after the first test avoids computing base + span, which could wrap.
    if (a >= base && a - base < l.span) {
      out = l;
      return true;
    }
  }
  return false;
}
