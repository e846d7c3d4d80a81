// Every call from the test host into a plug-in goes through call_stack4, so
// the plug-in sees a stack aligned to 4 bytes only.
#pragma once
#include <stdint.h>
#include <string.h>

extern "C" uint32_t call_stack4(const void* fn, int argc, const uint32_t* argv);

template <class T>
inline uint32_t stack_word(T v) {
  static_assert(sizeof(T) <= 4, "32-bit arguments only");
  uint32_t w = 0;
  memcpy(&w, &v, sizeof(T));
  return w;
}

// Calls fn(args...) as cdecl and gives back eax (BOOL, int or pointer).
template <class Fn, class... A>
inline uint32_t plugin_call(Fn fn, A... args) {
  const uint32_t argv[sizeof...(A) + 1] = {stack_word(args)..., 0};
  return call_stack4(reinterpret_cast<const void*>(fn), static_cast<int>(sizeof...(A)), argv);
}
