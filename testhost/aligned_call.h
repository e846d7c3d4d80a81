// Every call from the test host into a plug-in goes through here, on the
// host thread: the plug-in sees a stack aligned to 4 bytes only, and the
// call is checked as the editor's compiled code would silently rely on it:
// cdecl (the caller pops, so esp comes back where it was), ebx, esi, edi,
// ebp preserved, the direction flag clear, and the SSE (MXCSR) and x87
// control words as they were. A violation, or an access violation while
// the call runs, ends the process through host_fatal naming the callback.
// Calls nest (a plug-in calls the host, which calls the plug-in again) and
// each thread has its own chain of calls.
#pragma once
#include <stdint.h>
#include <string.h>

// What the thunk needs and what it saw; lives on the caller's stack for
// the length of one call. Field offsets are used by aligned_call.S.
struct PluginCall {
  const void* fn;
  int argc;
  const uint32_t* argv;
  const char* what;        // the callback's name, for failure messages
  PluginCall* outer;       // the call this one is nested in
  uint32_t seed[4];        // ebx, esi, edi, ebp loaded before the call
  uint32_t seen[4];        // ebx, esi, edi, ebp after it
  uint32_t esp_at_call;    // esp at the call instruction
  uint32_t esp_after;      // esp when the plug-in returned
  uint32_t host_ebp;       // the thunk's own frame
  uint32_t eax, edx;       // the plug-in's answer
  uint32_t flags_after;    // eflags
  uint32_t mxcsr_before, mxcsr_after;
  uint16_t fpucw_before, fpucw_after;
  // The host's own modes, which its code inside the call's message loops
  // must find: those before the call, unless the callee runs in modes of
  // its own (call_stack4_in_own_modes).
  uint32_t host_mxcsr;
  uint16_t host_fpucw;
  bool modes_checked;  // whether the control words must come back unchanged
  uint32_t serial;     // tells calls apart that reuse one stack address
};

// Floating-point modes: MXCSR (its control bits count) and the x87 control word.
struct HostModes {
  uint32_t mxcsr;
  uint16_t fpucw;
};

// Runs fn(argv[0..argc)) as cdecl on a 4-byte aligned stack, checks it and
// gives back eax. what names the callback ("func_proc").
uint32_t call_stack4(const char* what, const void* fn, int argc, const uint32_t* argv);

// For code that runs in floating-point modes of its own, which the caller
// set before the call and puts back after it (a VST effect under the effect
// host's rule): everything is checked but the control words, and the
// host's code inside the call's loops must find host, the caller's own.
uint32_t call_stack4_in_own_modes(const char* what, HostModes host, const void* fn, int argc, const uint32_t* argv);

// The innermost plug-in call running on this thread, or null.
const PluginCall* current_plugin_call();

template <class T>
inline uint32_t stack_word(T v) {
  static_assert(sizeof(T) <= 4, "32-bit arguments only");
  uint32_t w = 0;
  memcpy(&w, &v, sizeof(T));
  return w;
}

// Calls fn(args...) as cdecl and gives back eax (BOOL, int or pointer).
template <class Fn, class... A>
inline uint32_t plugin_call_as(const char* what, Fn fn, A... args) {
  const uint32_t argv[sizeof...(A) + 1] = {stack_word(args)..., 0};
  return call_stack4(what, reinterpret_cast<const void*>(fn), static_cast<int>(sizeof...(A)), argv);
}
template <class Fn, class... A>
inline uint32_t plugin_call_in_own_modes(const char* what, HostModes host, Fn fn, A... args) {
  const uint32_t argv[sizeof...(A) + 1] = {stack_word(args)..., 0};
  return call_stack4_in_own_modes(what, host, reinterpret_cast<const void*>(fn), static_cast<int>(sizeof...(A)), argv);
}
template <class Fn, class... A>
inline uint32_t plugin_call(Fn fn, A... args) {
  return plugin_call_as("plug-in function", fn, args...);
}
