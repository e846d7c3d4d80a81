// The floating-point modes the effect runs under: portable core (x86 only,
// no Windows types). Effects switch on flush-to-zero and denormals-are-zero,
// change the rounding or set the x87 unit to single precision, and leave
// them so; the editor's own arithmetic must never run in those modes.
//
// The rule: the effect runs under its own modes, from the loading of its
// DLL to its freeing, and the caller's modes come back after every call.
// Its modes start as the editor's when the DLL is loaded; what the DLL's
// start-up leaves (its run time's constructors, such as the one -ffast-math
// links in, its static objects, DllMain) is what its entry runs in, since
// its code was built for that. What each call leaves is set again before
// its next one, the freeing of its DLL included. Loading, freeing and every
// call go through enter_effect_modes and leave_effect_modes
// (effect_calls.h), on the host's thread. A call made while another is running on that thread (the effect's
// own modal loop dispatching a host call back into the filter) switches
// nothing: it runs in the modes of the call around it.
//
// Modes are MXCSR's control bits (rounding, flush-to-zero,
// denormals-are-zero, exception masks) and the whole x87 control word
// (precision, rounding, masks). MXCSR's six sticky status flags are never
// written: they stay as the arithmetic left them.
#pragma once
#include <stdint.h>

#define MXCSR_CONTROL_BITS 0xFFC0u

struct FpModes {
  uint32_t mxcsr;  // control bits only
  uint16_t x87;
};

FpModes current_fp_modes();
void set_fp_modes(FpModes m);

inline bool same_fp_modes(FpModes a, FpModes b) { return a.mxcsr == b.mxcsr && a.x87 == b.x87; }

// Before the effect's DLL is loaded: it starts from the modes the caller has now.
void begin_effect_modes();
// Sets the effect's modes and answers the caller's, for leave_effect_modes.
FpModes enter_effect_modes();
// Keeps the modes the effect leaves as its own, then sets the caller's.
void leave_effect_modes(FpModes caller);
// The modes the effect will run its next call under.
FpModes effect_fp_modes();
// Whether a call into the effect is running on the host's thread now.
bool inside_effect_call();
