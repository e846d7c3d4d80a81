/*
 * Swaps the floating-point control state around calls into the effect, with one saved set of modes
 * and a nesting counter shared by enter and leave. Neither is locked, so enters and leaves must
 * pair up on one thread.
 */
#include "fp_modes.h"

#include <xmmintrin.h>

namespace {

FpModes effect_modes = {0x1F80u, 0x037Fu};  // replaced by begin_effect_modes
int calls_running = 0;                     // nesting depth on the host's thread

}  // namespace

FpModes current_fp_modes() {
  FpModes m;
  m.mxcsr = _mm_getcsr() & MXCSR_CONTROL_BITS;
  uint16_t cw;
  __asm__ __volatile__("fnstcw %0" : "=m"(cw) : : "memory");
  m.x87 = cw;
  return m;
}

void set_fp_modes(FpModes m) {
  _mm_setcsr((m.mxcsr & MXCSR_CONTROL_BITS) | (_mm_getcsr() & ~MXCSR_CONTROL_BITS));
  uint16_t cw = m.x87;
  __asm__ __volatile__("fldcw %0" : : "m"(cw) : "memory");
}

void begin_effect_modes() { effect_modes = current_fp_modes(); }

FpModes enter_effect_modes() {
  FpModes caller = current_fp_modes();
  if (calls_running++ == 0 && !same_fp_modes(caller, effect_modes)) set_fp_modes(effect_modes);
  return caller;
}

void leave_effect_modes(FpModes caller) {
  if (--calls_running != 0) return;
  // Read before the caller's modes return, or the effect's change is lost: from 0x1F80,
  // flush-to-zero leaves 0x9F80 to keep.
  effect_modes = current_fp_modes();
  if (!same_fp_modes(caller, effect_modes)) set_fp_modes(caller);
}

FpModes effect_fp_modes() { return effect_modes; }

bool inside_effect_call() { return calls_running > 0; }
