/*
 * Sends non-fatal failures through one replaceable function pointer, while fatal ones bypass it
 * and end the process directly.
 */
#include "host_failure.h"

#include <windows.h>
#include <stdio.h>

namespace {

void print_and_exit(const std::string& what) {
  fprintf(stderr, "testhost: FAILED: %s\n", what.c_str());
  fflush(stderr);
  ExitProcess(host_fatal_exit_code);
}

HostFailureSink sink = print_and_exit;

}  // namespace

HostFailureSink host_failure_sink(HostFailureSink s) {
  HostFailureSink old = sink;
  // Never null, so host_fail can call it unchecked.
  sink = s ? s : print_and_exit;
  return old;
}

void host_fail(const std::string& what) { sink(what); }

void host_fatal(const std::string& what) {
  fprintf(stderr, "testhost: FATAL: %s\n", what.c_str());
  // TerminateProcess skips the C runtime's own flush, so buffered output would be lost.
  fflush(stdout);
  fflush(stderr);
  // No destructors, no atexit: the plug-in's state is not to be trusted.
  TerminateProcess(GetCurrentProcess(), host_fatal_exit_code);
  ExitProcess(host_fatal_exit_code);
}
