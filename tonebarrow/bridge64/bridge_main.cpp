// tonebarrow_bridge64.exe: the 64-bit helper tonebarrow starts for one
// 64-bit effect. Its command line holds four handles it inherited: the
// control section, the request and answer events, and tonebarrow's process.
// It serves requests until told to quit or until tonebarrow's process ends;
// a fault of the effect is written into the control section and ends the
// helper at once, so tonebarrow notices it and nobody waits on a dialog.
// One thread: the main thread serves requests and the effect's windows.
#include <windows.h>
#include <signal.h>
#include <stdlib.h>

#include "../bridge_protocol.h"
#include "../bridge_signal.h"
#include "bridge_serve.h"
#include "editor_host.h"

namespace {

HANDLE request_event, answer_event, parent;

void end_with(int32_t fault, uint32_t code) {
  if (bridge_control) {
    bridge_control->fault_code = code;
    bridge_control->fault = fault;
  }
  TerminateProcess(GetCurrentProcess(), code);
}

// Also reached on stack overflow: the guarantee below leaves the stack room
// this needs.
LONG WINAPI on_unhandled(EXCEPTION_POINTERS* info) {
  end_with(BRIDGE_FAULT_EXCEPTION, info && info->ExceptionRecord ? info->ExceptionRecord->ExceptionCode : 0);
  return EXCEPTION_EXECUTE_HANDLER;
}

// A stack overflow is seen first here, while the guarantee's room is there.
LONG WINAPI on_first_chance(EXCEPTION_POINTERS* info) {
  if (info && info->ExceptionRecord && info->ExceptionRecord->ExceptionCode == EXCEPTION_STACK_OVERFLOW)
    end_with(BRIDGE_FAULT_EXCEPTION, EXCEPTION_STACK_OVERFLOW);
  return EXCEPTION_CONTINUE_SEARCH;
}

void on_abort(int) { end_with(BRIDGE_FAULT_ABORT, 3); }

void pump_messages() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (!m.hwnd && m.message == BRIDGE_MSG_EDITOR_MOVED) {
      editor_host_follow();
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

bool parse_handle(char*& p, HANDLE& out) {
  while (*p == ' ') ++p;
  char* end = p;
  unsigned long long v = strtoull(p, &end, 10);
  if (end == p) return false;
  p = end;
  out = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(v));
  return true;
}

// The command line after the program's own name.
char* arguments() {
  char* p = GetCommandLineA();
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
    if (*p) ++p;
  } else {
    while (*p && *p != ' ') ++p;
  }
  return p;
}

}  // namespace

int main() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(on_unhandled);
  AddVectoredExceptionHandler(1, on_first_chance);
  ULONG guarantee = 64 * 1024;
  SetThreadStackGuarantee(&guarantee);
  signal(SIGABRT, on_abort);

  HANDLE section = nullptr;
  char* p = arguments();
  if (!parse_handle(p, section) || !parse_handle(p, request_event) || !parse_handle(p, answer_event) ||
      !parse_handle(p, parent))
    return 2;
  void* view = MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, BRIDGE_CONTROL_SIZE);
  if (!view) return 2;
  CloseHandle(section);
  bridge_control = static_cast<BridgeControl*>(view);
  BridgeControl* c = bridge_control;
  if (c->magic != BRIDGE_MAGIC || c->size != BRIDGE_CONTROL_SIZE) return 2;

  int32_t served = 0;
  for (;;) {
    // No time limit for the next request: tonebarrow may idle for hours.
    // Its process ending ends this one (also without the job object).
    BridgeWait w = bridge_wait(&c->request_seq, served + 1, &c->helper_waiting, request_event, parent, INFINITE,
                               200, QS_ALLINPUT, pump_messages);
    if (w != BRIDGE_WAIT_DONE) return 1;
    ++served;
    bool go_on = bridge_serve();
    bridge_post(&c->answer_seq, served, &c->host_waiting, answer_event);
    if (!go_on) return 0;
  }
}
