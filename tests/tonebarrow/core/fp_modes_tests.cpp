// The floating-point mode switch around calls into the effect: the effect
// keeps what it set for its later calls, the caller always gets its own
// modes back, nested calls switch nothing, and MXCSR's status flags are
// never written. Each test puts the thread's modes back as it found them.
#include <gtest/gtest.h>

#include <xmmintrin.h>

#include "fp_modes.h"

namespace {

const uint32_t kFtz = 0x8000, kDaz = 0x0040, kRoundUp = 0x4000, kRoundToZero = 0x6000;
const uint16_t kX87Single = 0x0000, kX87Precision = 0x0300, kX87RoundDown = 0x0400;

class FpModeSwitch : public ::testing::Test {
 protected:
  FpModes saved;
  FpModes editor;
  void SetUp() override {
    saved = current_fp_modes();
    editor = saved;
    begin_effect_modes();
  }
  void TearDown() override { set_fp_modes(saved); }
};

// What an effect does in effOpen: switches on flush-to-zero and
// denormals-are-zero, rounds toward zero, sets the x87 unit to single
// precision rounding down, and leaves it all so.
FpModes effect_modes_of(FpModes m) {
  m.mxcsr = (m.mxcsr & ~0x6000u) | kFtz | kDaz | kRoundToZero;
  m.x87 = static_cast<uint16_t>((m.x87 & ~kX87Precision & ~0x0C00) | kX87Single | kX87RoundDown);
  return m;
}

TEST_F(FpModeSwitch, EffectKeepsItsModesAndTheCallerGetsItsOwnBack) {
  const FpModes mine = effect_modes_of(editor);
  FpModes caller = enter_effect_modes();  // effOpen
  EXPECT_TRUE(same_fp_modes(caller, editor));
  EXPECT_TRUE(same_fp_modes(current_fp_modes(), editor)) << "the effect starts from the editor's modes";
  set_fp_modes(mine);
  leave_effect_modes(caller);
  EXPECT_TRUE(same_fp_modes(current_fp_modes(), editor));
  EXPECT_TRUE(same_fp_modes(effect_fp_modes(), mine));

  caller = enter_effect_modes();  // processReplacing runs in what effOpen left
  EXPECT_TRUE(same_fp_modes(current_fp_modes(), mine));
  leave_effect_modes(caller);
  EXPECT_TRUE(same_fp_modes(current_fp_modes(), editor));

  // The caller's modes are whatever they are at each call.
  FpModes other = editor;
  other.mxcsr = (other.mxcsr & ~0x6000u) | kRoundUp;
  set_fp_modes(other);
  caller = enter_effect_modes();
  EXPECT_TRUE(same_fp_modes(current_fp_modes(), mine));
  leave_effect_modes(caller);
  EXPECT_TRUE(same_fp_modes(current_fp_modes(), other));
}

// The arithmetic itself: a denormal result is flushed inside the effect's
// call and kept outside it.
TEST_F(FpModeSwitch, DenormalsAreFlushedOnlyInsideTheEffect) {
  volatile float tiny = 1e-39f;  // a denormal
  volatile float half = 0.5f;
  FpModes caller = enter_effect_modes();
  set_fp_modes(effect_modes_of(current_fp_modes()));
  leave_effect_modes(caller);
  EXPECT_NE(tiny * half, 0.0f);
  caller = enter_effect_modes();
  EXPECT_EQ(tiny * half, 0.0f);
  leave_effect_modes(caller);
  EXPECT_NE(tiny * half, 0.0f);
}

// A call made from inside a running one (the effect's own modal loop handing
// a host call back to the filter) runs in the modes of the call around it,
// and what that inner call leaves is the outer one's to keep.
TEST_F(FpModeSwitch, NestedCallsSwitchNothing) {
  const FpModes mine = effect_modes_of(editor);
  FpModes outer = enter_effect_modes();
  set_fp_modes(mine);
  EXPECT_TRUE(inside_effect_call());
  FpModes inner = enter_effect_modes();
  EXPECT_TRUE(same_fp_modes(inner, mine));
  EXPECT_TRUE(same_fp_modes(current_fp_modes(), mine));
  leave_effect_modes(inner);
  EXPECT_TRUE(same_fp_modes(current_fp_modes(), mine));
  leave_effect_modes(outer);
  EXPECT_FALSE(inside_effect_call());
  EXPECT_TRUE(same_fp_modes(current_fp_modes(), editor));
  EXPECT_TRUE(same_fp_modes(effect_fp_modes(), mine));
}

TEST_F(FpModeSwitch, StatusFlagsAreLeftAsTheArithmeticSetThem) {
  _mm_setcsr(_mm_getcsr() & ~0x3Fu);
  volatile float one = 1.0f, three = 3.0f;
  volatile float third = one / three;  // inexact: sets the precision flag
  (void)third;
  const uint32_t flags = _mm_getcsr() & 0x3F;
  ASSERT_NE(flags, 0u);
  FpModes m = effect_modes_of(editor);
  set_fp_modes(m);
  EXPECT_EQ(_mm_getcsr() & 0x3F, flags);
  EXPECT_EQ(_mm_getcsr() & MXCSR_CONTROL_BITS, m.mxcsr);
}

}  // namespace
