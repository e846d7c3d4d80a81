// Compiled into every test program that links `testhost` (not into
// testhost.exe): the host's non-fatal failures become failures of the
// running GoogleTest test. host_fail is called on the host thread, inside
// the test's body, so the failure lands on the right test.
#include <gtest/gtest.h>

#include "host_failure.h"

namespace {

void add_failure(const std::string& what) { ADD_FAILURE() << "testhost: " << what; }

const bool installed = (host_failure_sink(add_failure), true);

}  // namespace
