// The VST 2 side of the example effect: the entry the host calls, the
// AEffect record and its dispatcher, parameter and process callbacks.
// Hosts call the dispatcher and the parameter functions from their GUI or
// main thread and processReplacing from their audio thread; the shared
// state is in GainPanDsp (atomics). The instance is allocated by the entry
// and freed by effClose.
#include <windows.h>

#include <new>
#include <stdio.h>
#include <string.h>

#include "gain_pan_editor.h"
#include "gain_pan_effect.h"

HINSTANCE effect_module = nullptr;

namespace {

const VstInt32 kUniqueId = ('G' << 24) | ('n' << 16) | ('P' << 8) | 'n';
const VstInt32 kVersion = 1000;
const VstIntPtr kPlugCategEffect = 1;
const size_t kParamText = 8;  // hosts give 8 bytes for a parameter's texts
const size_t kNameText = 32;
const size_t kVendorText = 64;

GainPan* instance(AEffect* e) { return e ? static_cast<GainPan*>(e->object) : nullptr; }

void copy_text(void* ptr, const char* text, size_t size) {
  if (!ptr) return;
  snprintf(static_cast<char*>(ptr), size, "%s", text);
}

VstIntPtr call_host(GainPan& gp, VstInt32 opcode, VstInt32 index, VstIntPtr value, float opt) {
  return gp.host ? gp.host(&gp.effect, opcode, index, value, nullptr, opt) : 0;
}

VstIntPtr open_editor_in(GainPan& gp, void* parent) {
  if (gp.editor) return 1;  // already open
  gp.editor = open_editor(static_cast<HWND>(parent), gp);
  return gp.editor ? 1 : 0;
}

void close_editor_of(GainPan& gp) {
  if (!gp.editor) return;
  close_editor(gp.editor);
  gp.editor = nullptr;
}

VstIntPtr __cdecl dispatcher(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float) {
  GainPan* gp = instance(e);
  if (!gp) return 0;
  switch (opcode) {
    case effOpen:
      return 0;
    case effClose:
      close_editor_of(*gp);
      gp->~GainPan();
      HeapFree(GetProcessHeap(), 0, gp);
      return 1;
    case effGetProgram:
      return 0;
    case effGetParamName:
      copy_text(ptr, param_name(index), kParamText);
      return 0;
    case effGetParamLabel:
      copy_text(ptr, param_label(index), kParamText);
      return 0;
    case effGetParamDisplay:
      if (ptr) param_display(index, gain_pan_step(gp->dsp, index), static_cast<char*>(ptr), kParamText);
      return 0;
    case effMainsChanged:
      if (value) gain_pan_reset(gp->dsp);
      return 0;
    case effEditGetRect:
      if (ptr) *static_cast<ERect**>(ptr) = &gp->editor_rect;
      return 1;
    case effEditOpen:
      return open_editor_in(*gp, ptr);
    case effEditClose:
      close_editor_of(*gp);
      return 1;
    case effEditIdle:
      if (gp->editor) idle_editor(gp->editor);
      return 0;
    case effGetPlugCategory:
      return kPlugCategEffect;
    case effGetEffectName:
      copy_text(ptr, "GainPan", kNameText);
      return 1;
    case effGetVendorString:
      copy_text(ptr, "the plug-in authors", kVendorText);
      return 1;
    case effGetProductString:
      copy_text(ptr, "GainPan stereo gain, pan and meter", kVendorText);
      return 1;
    case effCanDo:
      return -1;  // no MIDI, no offline tricks: nothing a host asks for
    case effGetVstVersion:
      return 2400;
    default:  // effSetSampleRate, effSetBlockSize: the sound path needs neither
      return 0;
  }
}

void __cdecl set_parameter(AEffect* e, VstInt32 index, float value) {
  if (GainPan* gp = instance(e)) gain_pan_set(gp->dsp, index, value);
}

float __cdecl get_parameter(AEffect* e, VstInt32 index) {
  GainPan* gp = instance(e);
  return gp ? gain_pan_get(gp->dsp, index) : 0.0f;
}

void __cdecl process_replacing(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
  GainPan* gp = instance(e);
  if (!gp || !inputs || !outputs) return;
  gain_pan_process(gp->dsp, inputs[0], inputs[1], outputs[0], outputs[1], frames);
}

// The old accumulating form: adds the processed block to the outputs. The
// sum goes through a small stack buffer, so nothing is allocated.
void __cdecl process_accumulating(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
  GainPan* gp = instance(e);
  if (!gp || !inputs || !outputs) return;
  float left[256], right[256];
  for (VstInt32 done = 0; done < frames;) {
    int n = frames - done < 256 ? frames - done : 256;
    gain_pan_process(gp->dsp, inputs[0] + done, inputs[1] + done, left, right, n);
    for (int i = 0; i < n; ++i) {
      outputs[0][done + i] += left[i];
      outputs[1][done + i] += right[i];
    }
    done += n;
  }
}

}  // namespace

void effect_begin_edit(GainPan& gp, int index) { call_host(gp, audioMasterBeginEdit, index, 0, 0.0f); }

void effect_set_from_editor(GainPan& gp, int index, float normalized) {
  gain_pan_set(gp.dsp, index, normalized);
  call_host(gp, audioMasterAutomate, index, 0, gain_pan_get(gp.dsp, index));
}

void effect_end_edit(GainPan& gp, int index) { call_host(gp, audioMasterEndEdit, index, 0, 0.0f); }

// The host's entry, also exported as "main" for older hosts. Asks the host
// for its version as effects do (any answer is served alike) and returns a
// fresh instance, or null when there is no memory.
extern "C" AEffect* __cdecl VSTPluginMain(audioMasterCallback host) {
  if (!host) return nullptr;
  host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f);
  void* memory = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(GainPan));
  if (!memory) return nullptr;
  GainPan* gp = new (memory) GainPan();
  gp->host = host;
  gain_pan_init(gp->dsp);
  gp->editor_rect = ERect{0, 0, EDITOR_HEIGHT, EDITOR_WIDTH};
  AEffect& e = gp->effect;
  e.magic = kEffectMagic;
  e.dispatcher = dispatcher;
  e.process = process_accumulating;
  e.setParameter = set_parameter;
  e.getParameter = get_parameter;
  e.numPrograms = 1;
  e.numParams = GP_PARAM_COUNT;
  e.numInputs = 2;
  e.numOutputs = 2;
  e.flags = effFlagsHasEditor | effFlagsCanReplacing;
  e.ioRatio = 1.0f;
  e.object = gp;
  e.uniqueID = kUniqueId;
  e.version = kVersion;
  e.processReplacing = process_replacing;
  return &e;
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    effect_module = module;
    DisableThreadLibraryCalls(module);
  } else if (reason == DLL_PROCESS_DETACH && !reserved) {
    unregister_editor_classes();  // FreeLibrary: a later load registers them afresh
  }
  return TRUE;
}
