// The host callback's one table, which tonebarrow, its 64-bit helper and
// plughost all answer from.
#include <gtest/gtest.h>

#include "host_answers.h"

namespace {

// Answers 0 to every opcode and reads none of its arguments, so fx carries a dispatcher that can
// be called without any further setup.
VstIntPtr __cdecl no_dispatch(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) { return 0; }

TEST(HostAnswers, TheTableWithTheValuesPassedIn) {
  AEffect fx = {};
  fx.uniqueID = 0x54657374;
  fx.dispatcher = no_dispatch;
  // The last number is the count of pins answered as connected: with 2 held, index 1 gives 0
  // (connected) and index 2 gives 1 (not connected). With -1 even index 0 gives 1.
  const HostValues held = {48000, 1601, true, 2}, idle = {44100, 8192, false, -1};
  // value is what the effect gets back, action is what is left for the caller of host_answer to
  // carry out. The automate row shows the split: it answers 0 and asks for HOST_ACTION_AUTOMATE.
  struct Case {
    const HostValues* v;
    const AEffect* effect;
    VstInt32 opcode, index;
    VstIntPtr value;
    HostAction action;
  } cases[] = {
      {&idle, nullptr, audioMasterVersion, 0, 2400, HOST_ACTION_NONE},  // never looks at the effect
      {&held, &fx, audioMasterCurrentId, 0, 0x54657374, HOST_ACTION_NONE},
      {&held, nullptr, audioMasterCurrentId, 0, 0, HOST_ACTION_NONE},  // asked from inside the entry
      {&held, &fx, audioMasterIdle, 0, 0, HOST_ACTION_EDIT_IDLE},
      {&idle, &fx, audioMasterIdle, 0, 0, HOST_ACTION_NONE},  // no editor open
      {&held, nullptr, audioMasterIdle, 0, 0, HOST_ACTION_NONE},
      {&held, &fx, audioMasterPinConnected, 1, 0, HOST_ACTION_NONE},
      {&held, &fx, audioMasterPinConnected, 2, 1, HOST_ACTION_NONE},
      {&idle, &fx, audioMasterPinConnected, 0, 1, HOST_ACTION_NONE},  // none held: nothing connected
      {&held, &fx, audioMasterGetSampleRate, 0, 48000, HOST_ACTION_NONE},
      {&held, &fx, audioMasterGetBlockSize, 0, 1601, HOST_ACTION_NONE},
      {&idle, &fx, audioMasterGetCurrentProcessLevel, 0, 4, HOST_ACTION_NONE},
      {&idle, &fx, audioMasterGetLanguage, 0, 6, HOST_ACTION_NONE},
      {&held, &fx, audioMasterAutomate, 3, 0, HOST_ACTION_AUTOMATE},
      {&held, &fx, audioMasterWantMidi, 0, 0, HOST_ACTION_NONE},
      {&held, &fx, 12345, 0, 0, HOST_ACTION_NONE},
  };
  for (const Case& c : cases) {
    const HostAnswer a = host_answer(*c.v, c.effect, c.opcode, c.index);
    EXPECT_EQ(a.value, c.value) << "opcode " << c.opcode << " index " << c.index;
    EXPECT_EQ(a.action, c.action) << "opcode " << c.opcode << " index " << c.index;
  }
}

// The pass is state that outlives each call, so a begin that succeeded needs its end. A refused
// begin takes nothing and must not be ended: here one end after two begins is enough for the next
// begin to succeed. The last end leaves no pass open for whatever runs later in this process.
TEST(HostAnswers, OneLevelOfIdleAtATime) {
  ASSERT_TRUE(idle_pass_begin());
  EXPECT_FALSE(idle_pass_begin());  // the effect asking again inside its idle
  idle_pass_end();
  EXPECT_TRUE(idle_pass_begin());
  idle_pass_end();
}

}  // namespace
