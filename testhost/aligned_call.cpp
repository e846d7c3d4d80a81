/*
 * Runs a plug-in callback through the assembly thunk, then judges what the thunk recorded. Both
 * entry points go through run_call, which seeds a PluginCall on its stack, passes it to
 * call_checked and gives it to check before eax is returned. They differ in where the host's modes
 * come from and in whether the control words are compared afterwards.
 */
#include "aligned_call.h"

#include <stddef.h>
#include <stdio.h>
#include <windows.h>

#include "fault_report.h"
#include "host_failure.h"
#include "modal_watch.h"

extern "C" {
// fs: offset of this program's TLS slot in the thread's TEB (TlsSlots sit
// at 0xE10), where aligned_call.S keeps each thread's innermost call.
uint32_t plugin_call_slot = 0;
void call_checked(PluginCall* c);
}

// The thunk uses these offsets as plain numbers, so a moved field must stop the build here. With
// 4-byte pointers, the four fields in front of outer take 16 bytes.
static_assert(offsetof(PluginCall, outer) == 16, "aligned_call.S");
static_assert(offsetof(PluginCall, seed) == 20, "aligned_call.S");
static_assert(offsetof(PluginCall, seen) == 36, "aligned_call.S");
static_assert(offsetof(PluginCall, esp_at_call) == 52, "aligned_call.S");
static_assert(offsetof(PluginCall, host_ebp) == 60, "aligned_call.S");
static_assert(offsetof(PluginCall, eax) == 64, "aligned_call.S");
static_assert(offsetof(PluginCall, flags_after) == 72, "aligned_call.S");
static_assert(offsetof(PluginCall, mxcsr_before) == 76, "aligned_call.S");
static_assert(offsetof(PluginCall, fpucw_before) == 84, "aligned_call.S");
static_assert(offsetof(PluginCall, fpucw_after) == 86, "aligned_call.S");

namespace {

constexpr uint32_t teb_tls_slots = 0xE10;
constexpr uint32_t direction_flag = 0x400;
// Ordinary arithmetic sets the status bits, so they must not count as a change: 0x1F80 before and
// 0x1FA0 after differ by 0x20, which this mask drops.
constexpr uint32_t mxcsr_control = 0xFFC0;  // the low six bits are sticky status
DWORD tls_index = TLS_OUT_OF_INDEXES;

void make_slot() {
  if (plugin_call_slot) return;
  tls_index = TlsAlloc();
  // Only the first 64 slots lie inside the TEB, where a fixed fs offset reaches them. A failed
  // TlsAlloc gives 0xFFFFFFFF and is caught by the same test.
  if (tls_index >= 64) host_fatal("no TLS slot below 64 for the plug-in call chain");
  // Index 5 gives 0xE10 + 20 = 0xE24. The result is never 0, so 0 can mean that no slot exists
  // yet.
  plugin_call_slot = teb_tls_slots + 4 * tls_index;
}

// Before main, on the host thread: a fault anywhere in a test program is
// reported, never handed to Wine's debugger (which would stall the run).
const bool fault_report_ready = (make_slot(), fault_report_install(), true);

const char* const reg_names[4] = {"ebx", "esi", "edi", "ebp"};

// Seeds differ per call so a plug-in cannot pass by restoring a constant.
uint32_t next_seed() {
  static uint32_t s = 0x5EED1234u;
  s = s * 1664525u + 1013904223u;
  // The low bit is set only in the returned value, so a seed is never 0 while s runs on unchanged.
  return s | 1u;
}

void check(const PluginCall& c) {
  char msg[256];
  if (c.esp_after != c.esp_at_call) {
    // A callee that pops two 4-byte arguments itself comes back with d = +8.
    int d = static_cast<int>(c.esp_after - c.esp_at_call);
    snprintf(msg, sizeof msg,
             "%s: stack pointer came back %+d bytes off (cdecl: the caller pops%s)", c.what, d,
             d > 0 ? "; the callee popped its arguments, stdcall?" : "");
    host_fatal(msg);
  }
  for (int i = 0; i < 4; ++i)
    if (c.seen[i] != c.seed[i]) {
      snprintf(msg, sizeof msg, "%s: %s not preserved (0x%08x before the call, 0x%08x after)", c.what,
               reg_names[i], static_cast<unsigned>(c.seed[i]), static_cast<unsigned>(c.seen[i]));
      host_fatal(msg);
    }
  if (c.flags_after & direction_flag) {
    snprintf(msg, sizeof msg, "%s: returned with the direction flag set", c.what);
    host_fatal(msg);
  }
  if (c.modes_checked && (c.mxcsr_before ^ c.mxcsr_after) & mxcsr_control) {
    snprintf(msg, sizeof msg, "%s: MXCSR control bits changed (0x%04x before the call, 0x%04x after)", c.what,
             static_cast<unsigned>(c.mxcsr_before), static_cast<unsigned>(c.mxcsr_after));
    host_fatal(msg);
  }
  if (c.modes_checked && c.fpucw_before != c.fpucw_after) {
    snprintf(msg, sizeof msg, "%s: x87 control word changed (0x%04x before the call, 0x%04x after)", c.what,
             static_cast<unsigned>(c.fpucw_before), static_cast<unsigned>(c.fpucw_after));
    host_fatal(msg);
  }
}

}  // namespace

namespace {

uint32_t run_call(const char* what, const void* fn, int argc, const uint32_t* argv, HostModes host, bool checked) {
  // A static initializer elsewhere may call in before this file's own has run.
  make_slot();
  modal_watch_arm();
  PluginCall c = {};
  c.fn = fn;
  c.argc = argc;
  c.argv = argv;
  c.what = what;
  c.host_mxcsr = host.mxcsr;
  c.host_fpucw = host.fpucw;
  c.modes_checked = checked;
  static uint32_t calls_made = 0;
  c.serial = ++calls_made;
  for (uint32_t& s : c.seed) s = next_seed();
  call_checked(&c);
  check(c);
  modal_watch_after_call();
  return c.eax;
}

}  // namespace

uint32_t call_stack4(const char* what, const void* fn, int argc, const uint32_t* argv) {
  HostModes now;
  // Both instructions only store the current modes; neither changes them.
  __asm__ __volatile__("stmxcsr %0\n\tfnstcw %1" : "=m"(now.mxcsr), "=m"(now.fpucw));
  return run_call(what, fn, argc, argv, now, true);
}

uint32_t call_stack4_in_own_modes(const char* what, HostModes host, const void* fn, int argc, const uint32_t* argv) {
  return run_call(what, fn, argc, argv, host, false);
}

const PluginCall* current_plugin_call() {
  // Reads through the API the slot the thunk reaches through fs.
  return plugin_call_slot ? static_cast<const PluginCall*>(TlsGetValue(tls_index)) : nullptr;
}
