// The VST 2.4 effect interface: the effect's record, the dispatcher and
// host-callback opcodes, the flags. Declared here from the published layout
// for 32-bit (the plug-ins) and 64-bit code (tonebarrow's helper process and
// the effects it loads); offsets are checked below for both.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "layout.h"

// The portable cores that read an AEffect are built natively too, where
// there is one calling convention.
#if !defined(_WIN32) && !defined(__cdecl)
#define __cdecl
#endif

// Two sides call each other through plain C function pointers. A host passes its
// audioMasterCallback to the effect's VstEntryProc and gets back an AEffect, whose pointers it
// then calls for control, parameters and audio. Effect opcodes go through the record's dispatcher,
// host opcodes through the callback; both share one argument shape, whose meaning depends on the
// opcode. The record crosses module boundaries as raw memory, so field order, widths and calling
// convention must stay as they are.
typedef int32_t VstInt32;
// Pointer-sized, since value and the result may carry an address: 4 bytes in 32-bit code, 8 in
// 64-bit, which also moves the fields behind resvd1.
typedef intptr_t VstIntPtr;

struct AEffect;
// An effect may call this from inside its VstEntryProc, before its record exists, so effect can be
// null here.
typedef VstIntPtr (__cdecl* audioMasterCallback)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                VstIntPtr value, void* ptr, float opt);
typedef VstIntPtr (__cdecl* AEffectDispatcherProc)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                  VstIntPtr value, void* ptr, float opt);
// inputs and outputs are arrays of channel pointers, numInputs and numOutputs long; each channel
// holds sampleFrames samples.
typedef void (__cdecl* AEffectProcessProc)(AEffect* effect, float** inputs, float** outputs,
                                          VstInt32 sampleFrames);
typedef void (__cdecl* AEffectProcessDoubleProc)(AEffect* effect, double** inputs, double** outputs,
                                                VstInt32 sampleFrames);
typedef void (__cdecl* AEffectSetParameterProc)(AEffect* effect, VstInt32 index, float parameter);
typedef float (__cdecl* AEffectGetParameterProc)(AEffect* effect, VstInt32 index);
typedef AEffect* (__cdecl* VstEntryProc)(audioMasterCallback host);

#define kEffectMagic 0x56737450  // 'VstP'

// Allocated and owned by the effect; the host only reads it.
struct AEffect {
  // At offset 0 in both layouts, so it can be compared with kEffectMagic before any field whose
  // place depends on the pointer size is read.
  VstInt32 magic;
  AEffectDispatcherProc dispatcher;
  AEffectProcessProc process;  // deprecated accumulating process
  AEffectSetParameterProc setParameter;
  AEffectGetParameterProc getParameter;
  VstInt32 numPrograms;
  VstInt32 numParams;
  VstInt32 numInputs;
  VstInt32 numOutputs;
  VstInt32 flags;
  VstIntPtr resvd1;
  VstIntPtr resvd2;
  // Latency in samples, which a host uses to line the effect up with other tracks.
  VstInt32 initialDelay;
  VstInt32 realQualities;  // deprecated
  VstInt32 offQualities;   // deprecated
  float ioRatio;
  void* object;
  void* user;  // the effect's; a host must not write it
  VstInt32 uniqueID;
  VstInt32 version;
  // Overwrites the outputs, where process adds to them; both have the same type, so the compiler
  // won't catch a mix-up.
  AEffectProcessProc processReplacing;
  AEffectProcessDoubleProc processDoubleReplacing;
  char future[56];
};

// Not a Win32 RECT: 16-bit fields with top before left, so convert field by field, never by cast.
struct ERect {
  int16_t top, left, bottom, right;
};

// Single bits, combined by OR and tested by AND: an editor plus replacing output gives 1 | 16 =
// 17.
enum VstAEffectFlags {
  effFlagsHasEditor = 1 << 0,
  effFlagsCanReplacing = 1 << 4,
  effFlagsProgramChunks = 1 << 5,
  effFlagsIsSynth = 1 << 8,
  effFlagsCanDoubleReplacing = 1 << 12,
};

// The numbers are the binary contract and have gaps, so a new entry needs its explicit value.
enum AEffectOpcodes {
  effOpen = 0,
  effClose = 1,
  effSetProgram = 2,
  effGetProgram = 3,
  effSetProgramName = 4,
  effGetProgramName = 5,
  effGetParamLabel = 6,
  effGetParamDisplay = 7,
  effGetParamName = 8,
  effSetSampleRate = 10,
  effSetBlockSize = 11,
  effMainsChanged = 12,
  effEditGetRect = 13,
  effEditOpen = 14,
  effEditClose = 15,
  effEditIdle = 19,
  effGetChunk = 23,
  effSetChunk = 24,
  effProcessEvents = 25,
  effGetPlugCategory = 35,
  effGetEffectName = 45,
  effGetVendorString = 47,
  effGetProductString = 48,
  effCanDo = 51,
  effGetVstVersion = 58,
};

// A separate number space: 0 is audioMasterAutomate here but effOpen towards the effect.
enum AudioMasterOpcodes {
  audioMasterAutomate = 0,
  audioMasterVersion = 1,
  audioMasterCurrentId = 2,
  audioMasterIdle = 3,
  audioMasterPinConnected = 4,
  audioMasterWantMidi = 6,
  audioMasterGetTime = 7,
  audioMasterProcessEvents = 8,
  audioMasterIOChanged = 13,
  audioMasterSizeWindow = 15,
  audioMasterGetSampleRate = 16,
  audioMasterGetBlockSize = 17,
  audioMasterGetCurrentProcessLevel = 23,
  audioMasterGetVendorString = 32,
  audioMasterGetProductString = 33,
  audioMasterCanDo = 37,
  audioMasterGetLanguage = 38,
  audioMasterBeginEdit = 43,
  audioMasterEndEdit = 44,
};

#define kVstProcessLevelOffline 4
#define kVstLangJapanese 6

#if UINTPTR_MAX == 0xFFFFFFFFu
SDK_CHECK_OFFSET(AEffect, magic, 0);
SDK_CHECK_OFFSET(AEffect, dispatcher, 4);
SDK_CHECK_OFFSET(AEffect, process, 8);
SDK_CHECK_OFFSET(AEffect, setParameter, 12);
SDK_CHECK_OFFSET(AEffect, getParameter, 16);
SDK_CHECK_OFFSET(AEffect, numPrograms, 20);
SDK_CHECK_OFFSET(AEffect, numParams, 24);
SDK_CHECK_OFFSET(AEffect, numInputs, 28);
SDK_CHECK_OFFSET(AEffect, numOutputs, 32);
SDK_CHECK_OFFSET(AEffect, flags, 36);
SDK_CHECK_OFFSET(AEffect, resvd1, 40);
SDK_CHECK_OFFSET(AEffect, resvd2, 44);
SDK_CHECK_OFFSET(AEffect, initialDelay, 48);
SDK_CHECK_OFFSET(AEffect, realQualities, 52);
SDK_CHECK_OFFSET(AEffect, offQualities, 56);
SDK_CHECK_OFFSET(AEffect, ioRatio, 60);
SDK_CHECK_OFFSET(AEffect, object, 64);
SDK_CHECK_OFFSET(AEffect, user, 68);
SDK_CHECK_OFFSET(AEffect, uniqueID, 72);
SDK_CHECK_OFFSET(AEffect, version, 76);
SDK_CHECK_OFFSET(AEffect, processReplacing, 80);
SDK_CHECK_OFFSET(AEffect, processDoubleReplacing, 84);
// The 22 fields before it take 4 bytes each: 22 x 4 = 88, and 88 + 56 = 144.
SDK_CHECK_OFFSET(AEffect, future, 88);
static_assert(sizeof(AEffect) == 144, "AEffect size");
#else  // 64-bit: natural alignment, as effects are built
SDK_CHECK_OFFSET(AEffect, magic, 0);
// At 8, not 4: the pointer's alignment leaves 4 bytes of padding behind magic.
SDK_CHECK_OFFSET(AEffect, dispatcher, 8);
SDK_CHECK_OFFSET(AEffect, setParameter, 24);
SDK_CHECK_OFFSET(AEffect, getParameter, 32);
SDK_CHECK_OFFSET(AEffect, numPrograms, 40);
SDK_CHECK_OFFSET(AEffect, numInputs, 48);
SDK_CHECK_OFFSET(AEffect, flags, 56);
// Padding again: flags ends at 60, and the pointer-sized field starts at 64.
SDK_CHECK_OFFSET(AEffect, resvd1, 64);
SDK_CHECK_OFFSET(AEffect, initialDelay, 80);
SDK_CHECK_OFFSET(AEffect, ioRatio, 92);
// No gap here: ioRatio ends at 96, already a multiple of 8.
SDK_CHECK_OFFSET(AEffect, object, 96);
SDK_CHECK_OFFSET(AEffect, user, 104);
SDK_CHECK_OFFSET(AEffect, uniqueID, 112);
SDK_CHECK_OFFSET(AEffect, processReplacing, 120);
SDK_CHECK_OFFSET(AEffect, future, 136);
static_assert(sizeof(AEffect) == 192, "AEffect size (64-bit)");
#endif
// Checked for both widths, as the record holds no pointer.
SDK_CHECK_OFFSET(ERect, top, 0);
SDK_CHECK_OFFSET(ERect, left, 2);
SDK_CHECK_OFFSET(ERect, bottom, 4);
SDK_CHECK_OFFSET(ERect, right, 6);
static_assert(sizeof(ERect) == 8, "ERect size");
