// What a test effect tells the test program that loaded the effect host.
// The test program exports the two functions named below; a test effect
// looks them up in the process's executable (GetModuleHandleA(NULL)). When
// they are absent (a 64-bit effect in tonebarrow's helper process), it
// appends its records to the shared ring the environment variable below
// names, if any, and is tapped by nobody. The records live in the test
// program, so they outlive the effect DLL being freed and its process.
#pragma once
#include <stddef.h>
#include <stdint.h>

#define EFFECT_LOG_APPEND "effect_log_append"
#define EFFECT_PROCESS_TAP "effect_process_tap"

enum EffectCallKind {
  call_entry = 1,        // opcode: 0 through "VSTPluginMain", 1 through "main"; ptr: the host callback
  call_dispatcher = 2,   // opcode, index, value, ptr, opt as received; answer: editor child window (effEditOpen)
  call_set_parameter = 3,  // index, opt = the value
  call_get_parameter = 4,  // index, opt = the value answered
  call_process_replacing = 5,  // value = sampleFrames, ptr = inputs, answer = outputs
  call_process = 6,      // the deprecated accumulating process, same fields
  call_host = 7,         // a call the effect made to the host: opcode, index, value, ptr, opt; answer
  call_attach = 8,       // the DLL was mapped (LoadLibrary)
  call_detach = 9,       // the DLL was unmapped by FreeLibrary (not at process exit)
};

// One call, in the order it happened. thread: GetCurrentThreadId of the
// caller. depth: how many calls into this effect were already running on
// the same thread when this one began (0 for a call from outside).
// Fixed-width fields: the same record from 32-bit and 64-bit effects.
struct EffectCall {
  char effect[24];  // the variant's name, zero-terminated
  int32_t kind;
  int32_t opcode;
  int32_t index;
  int64_t value;
  uint64_t ptr;
  float opt;
  int64_t answer;
  uint32_t thread;
  int32_t depth;
  uint64_t self;  // the AEffect the call was made on or for; 0 when none yet
  uint32_t mxcsr;  // MXCSR and the x87 control word when the record was made:
  uint16_t x87cw;  // at the call's start (effEditOpen, host calls: at their end)
};
static_assert(sizeof(EffectCall) == 96 && offsetof(EffectCall, value) == 40 && offsetof(EffectCall, self) == 80,
              "one layout for both architectures");

// The ring of records from effects in other processes: a page-file mapping
// the test program creates and names in this environment variable. A writer
// takes a slot with an atomic increment of count, fills it, then sets its
// ready flag; the reader takes slots in order up to the first not ready.
#define EFFECT_LOG_MAPPING_ENV "TBFX_LOG_MAPPING"
#define EFFECT_LOG_CAPACITY (1 << 17)
struct EffectLogRing {
  volatile int32_t count;
  int32_t reserved;
  volatile int32_t ready[EFFECT_LOG_CAPACITY];
  EffectCall calls[EFFECT_LOG_CAPACITY];
};

// The effect hands each record to the program, which copies it; may be
// called from any thread.
typedef void(__cdecl* EffectLogAppendFn)(const EffectCall* call);

// Called at the end of each processReplacing after the effect wrote its own
// outputs: the program may copy the inputs and overwrite the outputs.
typedef void(__cdecl* EffectProcessTapFn)(const char* effect, float* const* inputs, int32_t num_inputs,
                                           float* const* outputs, int32_t num_outputs, int32_t frames);
