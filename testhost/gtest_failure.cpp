// Compiled into every test program that links `testhost` (not into
// testhost.exe): the host's non-fatal failures become failures of the
// running GoogleTest test. host_fail is called on the host thread, inside
// the test's body, so the failure lands on the right test. A test that
// leaves modal actions queued fails too, at its end, rather than handing
// them to the next test's windows.
#include <gtest/gtest.h>

#include "host_failure.h"
#include "modal_script.h"

namespace {

void add_failure(const std::string& what) { ADD_FAILURE() << "testhost: " << what; }

struct ModalScriptPerTest : ::testing::EmptyTestEventListener {
  // Runs before the result is printed, while the test is still current.
  void OnTestEnd(const ::testing::TestInfo&) override { modal_finish(); }
};

bool install() {
  host_failure_sink(add_failure);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ModalScriptPerTest);
  return true;
}

const bool installed = install();

}  // namespace
