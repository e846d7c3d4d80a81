#include "aligned_call.h"

#include <stddef.h>
#include <stdio.h>

#include "fault_report.h"
#include "host_failure.h"
#include "modal_watch.h"

extern "C" {
PluginCall* plugin_call_top = nullptr;  // written by aligned_call.S only
void call_checked(PluginCall* c);
}

static_assert(offsetof(PluginCall, outer) == 16, "aligned_call.S");
static_assert(offsetof(PluginCall, seed) == 20, "aligned_call.S");
static_assert(offsetof(PluginCall, seen) == 36, "aligned_call.S");
static_assert(offsetof(PluginCall, esp_at_call) == 52, "aligned_call.S");
static_assert(offsetof(PluginCall, host_ebp) == 60, "aligned_call.S");
static_assert(offsetof(PluginCall, eax) == 64, "aligned_call.S");

namespace {

// Before main, on the host thread: a fault anywhere in a test program is
// reported, never handed to Wine's debugger (which would stall the run).
const bool fault_report_ready = (fault_report_install(), true);

const char* const reg_names[4] = {"ebx", "esi", "edi", "ebp"};

// Seeds differ per call so a plug-in cannot pass by restoring a constant.
uint32_t next_seed() {
  static uint32_t s = 0x5EED1234u;
  s = s * 1664525u + 1013904223u;
  return s | 1u;
}

void check(const PluginCall& c) {
  char msg[256];
  if (c.esp_after != c.esp_at_call) {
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
}

}  // namespace

uint32_t call_stack4(const char* what, const void* fn, int argc, const uint32_t* argv) {
  modal_watch_arm();
  PluginCall c = {};
  c.fn = fn;
  c.argc = argc;
  c.argv = argv;
  c.what = what;
  for (uint32_t& s : c.seed) s = next_seed();
  call_checked(&c);
  check(c);
  return c.eax;
}

const PluginCall* current_plugin_call() { return plugin_call_top; }
