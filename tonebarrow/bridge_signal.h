// How one side of the bridge tells the other that a sequence number moved:
// Windows code used by tonebarrow (32-bit) and its helper (64-bit). The
// waiter spins briefly on the number (a request or answer usually comes
// within microseconds), then sleeps on an auto-reset event; the poster sets
// the event only when the waiter said it sleeps, so a busy stream of blocks
// makes no system call. Both flags are written with full barriers (the
// Interlocked calls), so a poster either sees the sleeper's flag or the
// sleeper sees the new number before it sleeps.
#pragma once
#include <windows.h>
#include <stdint.h>

enum BridgeWait { BRIDGE_WAIT_DONE, BRIDGE_WAIT_TIMEOUT, BRIDGE_WAIT_PEER_GONE };

inline volatile LONG* bridge_long(volatile int32_t* p) { return reinterpret_cast<volatile LONG*>(p); }

inline void bridge_post(volatile int32_t* seq, int32_t value, volatile int32_t* peer_sleeps, HANDLE event) {
  InterlockedExchange(bridge_long(seq), value);
  if (InterlockedCompareExchange(bridge_long(peer_sleeps), 0, 0)) SetEvent(event);
}

// Microseconds since an arbitrary start.
inline int64_t bridge_now_us() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return static_cast<int64_t>(t.QuadPart / f.QuadPart * 1000000 + t.QuadPart % f.QuadPart * 1000000 / f.QuadPart);
}

// Waits until *seq equals want, the peer process ends, or timeout_ms pass
// (INFINITE: no limit). While sleeping, wake_mask's messages are served
// (QS_SENDMESSAGE: only messages other threads send, which a window of the
// other process sends its parent synchronously; QS_ALLINPUT on the helper's
// window thread); pump is called to serve them.
inline BridgeWait bridge_wait(volatile int32_t* seq, int32_t want, volatile int32_t* my_sleep_flag, HANDLE event,
                              HANDLE peer, DWORD timeout_ms, int64_t spin_us, DWORD wake_mask,
                              void (*pump)()) {
  const int64_t spin_end = bridge_now_us() + spin_us;
  for (int i = 0;; ++i) {
    if (*seq == want) return BRIDGE_WAIT_DONE;
    YieldProcessor();
    if ((i & 63) == 63 && bridge_now_us() >= spin_end) break;
  }
  const DWORD start = GetTickCount();
  HANDLE handles[2] = {event, peer};
  for (;;) {
    InterlockedExchange(bridge_long(my_sleep_flag), 1);
    if (*seq == want) {
      InterlockedExchange(bridge_long(my_sleep_flag), 0);
      return BRIDGE_WAIT_DONE;
    }
    DWORD left = INFINITE;
    if (timeout_ms != INFINITE) {
      DWORD spent = GetTickCount() - start;
      left = spent >= timeout_ms ? 0 : timeout_ms - spent;
    }
    DWORD r = MsgWaitForMultipleObjects(2, handles, FALSE, left, wake_mask);
    InterlockedExchange(bridge_long(my_sleep_flag), 0);
    if (*seq == want) return BRIDGE_WAIT_DONE;  // an answer written just before the peer ended counts
    if (r == WAIT_OBJECT_0 + 1) return BRIDGE_WAIT_PEER_GONE;
    if (r == WAIT_OBJECT_0 + 2 && pump) pump();
    if (r == WAIT_TIMEOUT || r == WAIT_FAILED) return BRIDGE_WAIT_TIMEOUT;
    if (timeout_ms != INFINITE && GetTickCount() - start >= timeout_ms) return BRIDGE_WAIT_TIMEOUT;
    // The event (possibly left set by an earlier post) or messages: look again.
  }
}
