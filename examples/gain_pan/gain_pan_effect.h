// One instance of the effect as the Windows side holds it: the record the
// host reads, the host's callback, the sound path and the editor window.
// Shared by the VST entry (gain_pan_vst.cpp) and the editor
// (gain_pan_editor.cpp).
#pragma once
#include <windows.h>

#include "../../sdk/vst2.h"
#include "gain_pan_dsp.h"

struct GainPan {
  AEffect effect;  // effect.object points back here
  audioMasterCallback host;
  GainPanDsp dsp;
  ERect editor_rect;  // effEditGetRect hands out its address
  HWND editor;        // the editor's own child window, null while closed
};

// The editor moved a slider: set the parameter and tell the host, as its
// automation expects (begin, value, end around one gesture).
void effect_begin_edit(GainPan& gp, int index);
void effect_set_from_editor(GainPan& gp, int index, float normalized);
void effect_end_edit(GainPan& gp, int index);

extern HINSTANCE effect_module;  // this DLL, for the editor's window classes
