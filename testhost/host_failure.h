// How the test host fails a test. Called by the host's own checks (call
// convention, guards, modal windows, records) on the host thread; also from
// the exception handler on whichever thread faulted.
//
// Two kinds: a fatal failure (the plug-in broke the calling convention or
// faulted, so nothing after it can be trusted) prints its message and ends
// the process with exit code 3; a non-fatal one (an unexpected message box,
// an unused modal action, a wrong record) goes to the sink. Test programs
// linking `testhost` get a sink that adds a GoogleTest failure to the
// running test; elsewhere (testhost.exe) the default sink prints and exits.
#pragma once
#include <string>

constexpr int host_fatal_exit_code = 3;

using HostFailureSink = void (*)(const std::string& what);

// Installs sink (null: the default) and returns the one it replaces; tests
// that expect a failure capture it this way.
HostFailureSink host_failure_sink(HostFailureSink sink);

void host_fail(const std::string& what);
[[noreturn]] void host_fatal(const std::string& what);
