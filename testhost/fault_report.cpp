/*
 * Turns a crash into a message that names the callback and, where it can, the host buffer
 * involved. on_fault runs ahead of frame-based handlers, passes on what it should not judge and
 * ends the process for the rest; on_unhandled gets what was passed on and found no taker. Both use
 * describe, which joins the thread's innermost plug-in call with the guarded buffer lookup.
 */
#include "fault_report.h"

#include <windows.h>
#include <stdio.h>
#include <string.h>

#include "aligned_call.h"
#include "guarded_buffer.h"
#include "host_failure.h"

namespace {

DWORD host_thread = 0;

// C++ exceptions and breakpoints reach the handler too; they take the default and go on to their
// own handlers.
bool hardware_fault(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_STACK_OVERFLOW:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_IN_PAGE_ERROR:
      return true;
    default:
      return false;
  }
}

// System code (Wine's DLLs included) may probe memory and handle its own
// faults; those are left to it.
bool in_system_module(const void* code) {
  HMODULE m = nullptr;
  // Code in no module, such as generated code, fails this lookup and counts as not system, so its
  // faults can still be reported.
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCSTR>(code), &m))
    return false;
  char path[MAX_PATH], windir[MAX_PATH];
  if (!GetModuleFileNameA(m, path, MAX_PATH) || !GetWindowsDirectoryA(windir, MAX_PATH)) return false;
  return _strnicmp(path, windir, strlen(windir)) == 0;
}

void describe(EXCEPTION_RECORD* er, char* out, size_t n) {
  const PluginCall* c = current_plugin_call();
  const char* who = c ? c->what : "no plug-in call";
  const char* thread = GetCurrentThreadId() == host_thread ? "" : " (on a thread of the plug-in's)";
  if (er->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || er->NumberParameters < 2) {
    snprintf(out, n, "%s: exception 0x%08lx at %p%s", who, er->ExceptionCode, er->ExceptionAddress, thread);
    return;
  }
  const void* addr = reinterpret_cast<const void*>(er->ExceptionInformation[1]);
  ULONG_PTR op = er->ExceptionInformation[0];
  const char* kind = op == 1 ? "write to" : op == 8 ? "execution of" : "read of";
  GuardedBuffer b;
  int used = snprintf(out, n, "%s: access violation, %s %p by code at %p%s", who, kind, addr,
                      er->ExceptionAddress, thread);
  // A failed or truncated first part stops here, since n - used below would wrap around.
  if (used < 0 || static_cast<size_t>(used) >= n || !guarded_find(addr, b)) return;
  // end is one past the last byte, so touching byte 16 of a 16-byte buffer reads "0 bytes past the
  // end".
  auto a = reinterpret_cast<uintptr_t>(addr), end = reinterpret_cast<uintptr_t>(b.data) + b.size;
  if (b.poisoned && a < end)
    snprintf(out + used, n - used, ": the %s the host handed out earlier is no longer valid", b.what);
  else if (a >= end)
    snprintf(out + used, n - used, ": %u bytes past the end of the %s (%u bytes)", static_cast<unsigned>(a - end),
             b.what, static_cast<unsigned>(b.size));
  else
    snprintf(out + used, n - used, ": before the start of the %s", b.what);
}

LONG CALLBACK on_fault(EXCEPTION_POINTERS* ep) {
  EXCEPTION_RECORD* er = ep->ExceptionRecord;
  if (!hardware_fault(er->ExceptionCode)) return EXCEPTION_CONTINUE_SEARCH;
  GuardedBuffer b;
  bool host_memory = er->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && er->NumberParameters >= 2 &&
                     guarded_find(reinterpret_cast<const void*>(er->ExceptionInformation[1]), b);
  // A hit on a guarded buffer is reported even from system code, say a copy routine given a bad
  // pointer; other faults need a plug-in call on this thread and code outside the Windows folder.
  if (!host_memory && (!current_plugin_call() || in_system_module(er->ExceptionAddress)))
    return EXCEPTION_CONTINUE_SEARCH;
  char msg[512];
  describe(er, msg, sizeof msg);
  host_fatal(msg);
}

// What nobody handled still fails loudly, and Wine's debugger never starts.
LONG WINAPI on_unhandled(EXCEPTION_POINTERS* ep) {
  char msg[512];
  describe(ep->ExceptionRecord, msg, sizeof msg);
  host_fatal(std::string("unhandled: ") + msg);
}

}  // namespace

void fault_report_install() {
  // Thread ids are never zero, so host_thread doubles as the installed mark.
  if (host_thread) return;
  host_thread = GetCurrentThreadId();
  AddVectoredExceptionHandler(1, on_fault);
  SetUnhandledExceptionFilter(on_unhandled);
}
