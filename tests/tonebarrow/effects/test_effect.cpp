// A VST 2 effect for the effect host's tests. One source, many DLLs: the
// compile definitions below choose channel counts, flags, parameter count,
// editor rectangle and behaviour; a .def file chooses the entry exports.
// Every call it receives is handed to the test program (effect_log.h) with
// its arguments, thread and floating-point modes. Its process is exact:
// output c, sample i is input (c mod numInputs), sample i, times 2^-(c+1)
// (with FX_DELAY, the input one sample earlier, across calls). Some keep
// state beyond their parameters: a chunk, programs (FX_CHUNKS, FX_PROGRAMS).
//
// Like many third-party effects, each sets flush-to-zero, denormals-are-zero,
// a rounding mode and x87 single precision and leaves them set
// (FX_SETS_MODES, on unless a variant turns it off; FX_EDITOR_MODES: its
// editor window's own timer sets them too; others set them while the DLL
// loads and is freed, or in the editor's painting). Some variants size their
// scratch memory by the block size
// told (FX_SCRATCH_TOLD) or asked of the host (FX_SCRATCH_ASKED), the
// scratch ending at a no-access page, so a longer block faults at once.
#include <windows.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <xmmintrin.h>

#include "../../../sdk/vst2.h"
#include "effect_log.h"

#ifndef FX_NAME
#define FX_NAME "effect"
#endif
#ifndef FX_INPUTS
#define FX_INPUTS 2
#endif
#ifndef FX_OUTPUTS
#define FX_OUTPUTS 2
#endif
#ifndef FX_PARAMS
#define FX_PARAMS 3
#endif
#ifndef FX_EDITOR  // announces effFlagsHasEditor
#define FX_EDITOR 0
#endif
#ifndef FX_EDITOR_W  // 0: effEditGetRect gives no rectangle
#define FX_EDITOR_W 0
#endif
#ifndef FX_EDITOR_H
#define FX_EDITOR_H 0
#endif
#ifndef FX_REPLACING
#define FX_REPLACING 1
#endif
#ifndef FX_SYNTH
#define FX_SYNTH 0
#endif
#ifndef FX_ENTRY_NULL  // the entry answers no effect
#define FX_ENTRY_NULL 0
#endif
#ifndef FX_ASK_IN_ENTRY  // asks the host things with a null effect from inside the entry
#define FX_ASK_IN_ENTRY 0
#endif
#ifndef FX_ASK_IN_OPEN  // asks sample rate and block size inside effOpen and effMainsChanged 1
#define FX_ASK_IN_OPEN 0
#endif
#ifndef FX_CALLBACK_THREAD  // calls the host from a thread of its own while switched on
#define FX_CALLBACK_THREAD 0
#endif
#ifndef FX_IDLE_IN_EDIT_IDLE  // calls audioMasterIdle inside effEditIdle
#define FX_IDLE_IN_EDIT_IDLE 0
#endif
#ifndef FX_OPEN_INPUTS  // numInputs and numOutputs set anew inside effOpen, as some effects do
#define FX_OPEN_INPUTS FX_INPUTS
#endif
#ifndef FX_OPEN_OUTPUTS
#define FX_OPEN_OUTPUTS FX_OUTPUTS
#endif
#ifndef FX_SETS_MODES  // sets its floating-point modes and leaves them set (below)
#define FX_SETS_MODES 1
#endif
#ifndef FX_EDITOR_MODES  // the editor is a window of the effect's own class that sets them
#define FX_EDITOR_MODES 0
#endif
#ifndef FX_SCRATCH_TOLD  // scratch of the size effSetBlockSize told, ending at a guard page
#define FX_SCRATCH_TOLD 0
#endif
#ifndef FX_SCRATCH_ASKED  // scratch sized at effMainsChanged 1 by audioMasterGetBlockSize,
#define FX_SCRATCH_ASKED 0  // which it asks again in each processReplacing and trusts
#endif
#ifndef FX_DELAY  // each output one sample late, the last sample carried to the next call
#define FX_DELAY 0
#endif
#ifndef FX_FAULT_PROCESS  // processReplacing faults: 1 access violation, 2 stack overflow, 3 abort, 4 ExitProcess, 5 hang
#define FX_FAULT_PROCESS 0
#endif
#ifndef FX_AUTOMATE_IN_IDLE  // reports parameter 1 as 0.875 (audioMasterAutomate) in effEditIdle, as a moved control
#define FX_AUTOMATE_IN_IDLE 0
#endif
#ifndef FX_HANG_IN_OPEN  // effOpen never returns
#define FX_HANG_IN_OPEN 0
#endif
#ifndef FX_HANG_IN_EDIT_OPEN  // effEditOpen never returns
#define FX_HANG_IN_EDIT_OPEN 0
#endif
// State beyond the parameters, as most effects people use keep it.
#ifndef FX_CHUNKS  // keeps its state as a chunk (effFlagsProgramChunks): blocks seen and bytes of its own
#define FX_CHUNKS 0
#endif
#ifndef FX_CHUNK_BYTES  // the chunk's own bytes beyond its header
#define FX_CHUNK_BYTES 64
#endif
#ifndef FX_CHUNK_GROWS  // each effGetChunk answers 16 bytes more than the one before
#define FX_CHUNK_GROWS 0
#endif
#ifndef FX_PROGRAMS  // numPrograms; effSetProgram and effGetProgram keep the current one
#define FX_PROGRAMS 1
#endif

// plughost's shut-down: an effect that ends its process when closed.
#ifndef FX_EXIT_IN_CLOSE  // effClose calls ExitProcess
#define FX_EXIT_IN_CLOSE 0
#endif
// Floating-point modes outside the effect's calls: set while its DLL loads
// and is freed, and by its editor's painting.
#ifndef FX_DLLMAIN_MODES  // DllMain sets them at attach (rounding down) and at detach (toward zero)
#define FX_DLLMAIN_MODES 0
#endif
#ifndef FX_STATIC_MODES  // so does a static object's constructor and destructor
#define FX_STATIC_MODES 0
#endif
#ifndef FX_EDITOR_PAINT_MODES  // the editor's WM_PAINT sets them (rounding down); effEditIdle repaints it
#define FX_EDITOR_PAINT_MODES 0
#endif
// For the host's generic editor (effects without an editor of their own).
#ifndef FX_PARAM_TEXTS  // names, labels and display texts: 0 short ones ("P3", "%", "12"); 1 the short
#define FX_PARAM_TEXTS 0  // text run on to 200 characters; 2 to 256 bytes with no zero; 3 names in Shift-JIS
#endif
#ifndef FX_AUTOMATE_IN_PROCESS  // processReplacing sets parameter 1 to 0.875 and reports it (audioMasterAutomate)
#define FX_AUTOMATE_IN_PROCESS 0
#endif
// Layouts taken at a resume, and blocks or answers the effect does not give.
#if defined(FX_RESUME_INPUTS) || defined(FX_RESUME_OUTPUTS)
#define FX_RESUME_COUNTS 1  // from its second effMainsChanged 1 on (the first after the open)
#else
#define FX_RESUME_COUNTS 0
#endif
#ifndef FX_RESUME_INPUTS
#define FX_RESUME_INPUTS FX_OPEN_INPUTS
#endif
#ifndef FX_RESUME_OUTPUTS
#define FX_RESUME_OUTPUTS FX_OPEN_OUTPUTS
#endif
#ifndef FX_NO_GET_PARAMETER  // getParameter is null
#define FX_NO_GET_PARAMETER 0
#endif
#ifndef FX_NULL_REPLACING  // announces effFlagsCanReplacing with a null processReplacing
#define FX_NULL_REPLACING 0
#endif
#ifndef FX_DROP_REPLACING  // clears effFlagsCanReplacing at the end of its first processReplacing
#define FX_DROP_REPLACING 0
#endif
#ifndef FX_UNIQUE_ID
#define FX_UNIQUE_ID 0x54624678  // 'TbFx'; the "main" entry's effect answers one more
#endif

namespace {

// Beyond this the counts are a misbehaving effect's claim: its process then
// touches no buffer, so a host that calls it anyway is caught by the log.
const int kMaxChannels = 64;
const int kParamSlots = FX_PARAMS > 0 && FX_PARAMS < 1024 ? FX_PARAMS : 1;
// Our own nesting limit for audioMasterIdle inside effEditIdle, so a host
// that recurses shows as deep records instead of a stack overflow.
const int kIdleDepthLimit = 16;

// Scratch of a given number of floats whose end is a no-access page.
struct GuardedScratch {
  void* base;
  float* data;
  int32_t floats;
};

struct Instance {
  AEffect fx;  // first: the host's AEffect* is the instance
  audioMasterCallback host;
  float params[kParamSlots];
  ERect rect;
  HWND child;
  HANDLE thread;
  volatile LONG stop;
  GuardedScratch scratch;
  float last[kMaxChannels];  // FX_DELAY: each input channel's last sample
  // FX_CHUNKS: the state no parameter holds, and the bytes last answered.
  uint32_t blocks_seen;
  int32_t program;
  uint8_t* chunk;
  int32_t chunk_size, chunk_grown;
  int resumes;               // effMainsChanged 1 so far
};

// The modes of FX_SETS_MODES: flush-to-zero and denormals-are-zero, x87
// single precision, and a rounding mode that tells who set it: effOpen
// rounds toward zero, processReplacing up, effEditIdle and the editor's
// own window down (the x87 unit likewise).
const uint32_t kModesFtzDaz = 0x8040;
const uint32_t kRoundToZero = 0x6000, kRoundUp = 0x4000, kRoundDown = 0x2000;

// Also what start-up and freeing set (FX_DLLMAIN_MODES, FX_STATIC_MODES),
// whatever FX_SETS_MODES says.
void set_modes_outside_calls(uint32_t rounding) {
  _mm_setcsr((_mm_getcsr() & ~0x6000u) | kModesFtzDaz | rounding);
  // x87: precision control 00 (single), rounding control from the same two bits.
  uint16_t cw;
  __asm__ __volatile__("fnstcw %0" : "=m"(cw));
  cw = static_cast<uint16_t>((cw & ~0x0F00) | ((rounding >> 13) << 10));
  __asm__ __volatile__("fldcw %0" : : "m"(cw));
}

void set_modes(uint32_t rounding) {
  if (FX_SETS_MODES) set_modes_outside_calls(rounding);
}

#if FX_STATIC_MODES
struct ModesAtStartAndExit {
  ModesAtStartAndExit() { set_modes_outside_calls(kRoundDown); }
  ~ModesAtStartAndExit() { set_modes_outside_calls(kRoundToZero); }
} modes_at_start_and_exit;
#endif

void scratch_free(GuardedScratch& s) {
  if (s.base) VirtualFree(s.base, 0, MEM_RELEASE);
  s = GuardedScratch{};
}

void scratch_make(GuardedScratch& s, int32_t floats) {
  scratch_free(s);
  if (floats <= 0 || floats > (1 << 24)) return;
  const SIZE_T page = 4096, bytes = static_cast<SIZE_T>(floats) * sizeof(float);
  const SIZE_T span = (bytes + page - 1) / page * page + page;
  auto* base = static_cast<char*>(VirtualAlloc(nullptr, span, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (!base) return;
  DWORD old;
  VirtualProtect(base + span - page, page, PAGE_NOACCESS, &old);
  s.base = base;
  s.data = reinterpret_cast<float*>(base + span - page - bytes);
  s.floats = floats;
}

EffectLogAppendFn log_append;
EffectLogRing* remote_log;  // when the test program is another process
EffectProcessTapFn process_tap;
HMODULE self;
DWORD depth_slot = TLS_OUT_OF_INDEXES;

int enter() {
  if (depth_slot == TLS_OUT_OF_INDEXES) return 0;
  intptr_t d = reinterpret_cast<intptr_t>(TlsGetValue(depth_slot));
  TlsSetValue(depth_slot, reinterpret_cast<void*>(d + 1));
  return static_cast<int>(d);
}

void leave() {
  if (depth_slot == TLS_OUT_OF_INDEXES) return;
  intptr_t d = reinterpret_cast<intptr_t>(TlsGetValue(depth_slot));
  TlsSetValue(depth_slot, reinterpret_cast<void*>(d - 1));
}

void append_remote(const EffectCall& c) {
  LONG slot = InterlockedIncrement(reinterpret_cast<volatile LONG*>(&remote_log->count)) - 1;
  if (slot < 0 || slot >= EFFECT_LOG_CAPACITY) return;
  remote_log->calls[slot] = c;
  InterlockedExchange(reinterpret_cast<volatile LONG*>(&remote_log->ready[slot]), 1);
}

void open_remote_log() {
  char name[128];
  DWORD n = GetEnvironmentVariableA(EFFECT_LOG_MAPPING_ENV, name, sizeof name);
  if (n == 0 || n >= sizeof name) return;
  HANDLE m = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name);
  if (!m) return;
  remote_log = static_cast<EffectLogRing*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, sizeof(EffectLogRing)));
  CloseHandle(m);
}

void record(const AEffect* self, int kind, int depth, int opcode = 0, int index = 0, intptr_t value = 0,
            const void* ptr = nullptr, float opt = 0.0f, intptr_t answer = 0) {
  if (!log_append && !remote_log) return;
  EffectCall c;
  memset(&c, 0, sizeof c);
  strncpy(c.effect, FX_NAME, sizeof c.effect - 1);
  c.kind = kind;
  c.opcode = opcode;
  c.index = index;
  c.value = value;
  c.ptr = reinterpret_cast<uintptr_t>(ptr);
  c.opt = opt;
  c.answer = answer;
  c.thread = GetCurrentThreadId();
  c.depth = depth;
  c.self = reinterpret_cast<uintptr_t>(self);
  c.mxcsr = _mm_getcsr();
  __asm__ __volatile__("fnstcw %0" : "=m"(c.x87cw));
  if (log_append) log_append(&c);
  else append_remote(c);
}

// A parameter text of FX_PARAM_TEXTS into the host's buffer: base, run on
// with the letters a to z over and over to the variant's length.
void write_param_text(char* text, const char* base) {
  const int length = FX_PARAM_TEXTS == 1 ? 200 : FX_PARAM_TEXTS == 2 ? 256 : 0;
  int n = lstrlenA(base);
  memcpy(text, base, static_cast<size_t>(n));
  for (; n < length; ++n) text[n] = static_cast<char>('a' + n % 26);
  if (FX_PARAM_TEXTS != 2) text[n] = 0;
}

// Every call to the host goes through here and is recorded with its answer.
VstIntPtr ask_host(audioMasterCallback host, AEffect* fx, int opcode, int index = 0, VstIntPtr value = 0,
                   void* ptr = nullptr, float opt = 0.0f) {
  int d = enter();
  VstIntPtr answer = host(fx, opcode, index, value, ptr, opt);
  record(fx, call_host, d, opcode, index, value, ptr, opt, answer);
  leave();
  return answer;
}

float gain(int c) {
  float g = 0.5f;
  for (int k = 0; k < c; ++k) g *= 0.5f;
  return g;
}

bool sane_counts(const AEffect* fx) {
  return fx->numInputs >= 0 && fx->numInputs <= kMaxChannels && fx->numOutputs >= 0 &&
         fx->numOutputs <= kMaxChannels;
}

DWORD WINAPI callback_thread(void* arg) {
  auto* in = static_cast<Instance*>(arg);
  // Bounded, so a host that never switches the effect off cannot flood the log.
  for (int round = 0; round < 4000 && !in->stop; ++round) {
    ask_host(in->host, &in->fx, audioMasterGetSampleRate);
    ask_host(in->host, &in->fx, audioMasterGetBlockSize);
    ask_host(in->host, &in->fx, audioMasterPinConnected, 0, 0);
    ask_host(in->host, &in->fx, audioMasterPinConnected, 7, 1);
    ask_host(in->host, &in->fx, audioMasterCurrentId);
    ask_host(in->host, &in->fx, audioMasterVersion);
    ask_host(in->host, &in->fx, audioMasterGetCurrentProcessLevel);
    Sleep(1);
  }
  return 0;
}

void start_thread(Instance* in) {
  if (!FX_CALLBACK_THREAD || in->thread) return;
  in->stop = 0;
  in->thread = CreateThread(nullptr, 0, callback_thread, in, 0, nullptr);
}

// The thread is joined before the effect is switched off or closed, so it
// never runs in a DLL the host has freed.
void stop_thread(Instance* in) {
  if (!in->thread) return;
  InterlockedExchange(&in->stop, 1);
  WaitForSingleObject(in->thread, INFINITE);
  CloseHandle(in->thread);
  in->thread = nullptr;
}

// The editor of FX_EDITOR_MODES: a window of the effect's own class whose
// timer sets the effect's modes, as an OpenGL editor's drawing would,
// inside the host's modal loop and outside any call the host made.
const char kModesEditorClass[] = "tbfx_modes_editor";

LRESULT CALLBACK modes_editor_proc(HWND h, UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_PAINT && FX_EDITOR_PAINT_MODES) {
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    EndPaint(h, &ps);
    set_modes_outside_calls(kRoundDown);
    return 0;
  }
  if (message == WM_TIMER) {
    set_modes(kRoundDown);
    return 0;
  }
  if (message == WM_DESTROY) KillTimer(h, 1);
  return DefWindowProcA(h, message, wp, lp);
}

const char* editor_class() {
  if (!FX_EDITOR_MODES && !FX_EDITOR_PAINT_MODES) return "STATIC";
  WNDCLASSA wc = {};
  if (!GetClassInfoA(self, kModesEditorClass, &wc)) {
    wc.lpfnWndProc = modes_editor_proc;
    wc.hInstance = self;
    wc.lpszClassName = kModesEditorClass;
    RegisterClassA(&wc);
  }
  return kModesEditorClass;
}

VstIntPtr edit_call(Instance* in, int opcode, void* ptr, int depth) {
  switch (opcode) {
    case effEditGetRect:
      if (FX_EDITOR_W <= 0 || !ptr) return 0;
      *static_cast<ERect**>(ptr) = &in->rect;
      return 1;
    case effEditOpen:
      if (FX_HANG_IN_EDIT_OPEN) Sleep(INFINITE);
      if (in->child && IsWindow(in->child)) DestroyWindow(in->child);
      in->child = CreateWindowExA(0, editor_class(), "tbfx editor", WS_CHILD | WS_VISIBLE, 0, 0,
                                  FX_EDITOR_W > 0 ? FX_EDITOR_W : 50, FX_EDITOR_H > 0 ? FX_EDITOR_H : 50,
                                  static_cast<HWND>(ptr), nullptr, self, nullptr);
      if (FX_EDITOR_MODES && in->child) SetTimer(in->child, 1, 5, nullptr);
      return reinterpret_cast<VstIntPtr>(in->child);
    case effEditClose:
      if (in->child && IsWindow(in->child)) DestroyWindow(in->child);
      in->child = nullptr;
      return 1;
    case effEditIdle:
      if (FX_AUTOMATE_IN_IDLE && FX_PARAMS > 1) {
        in->params[1] = 0.875f;
        ask_host(in->host, &in->fx, audioMasterAutomate, 1, 0, nullptr, 0.875f);
      }
      if (FX_IDLE_IN_EDIT_IDLE && depth < kIdleDepthLimit) ask_host(in->host, &in->fx, audioMasterIdle);
      if (FX_EDITOR_PAINT_MODES && in->child) InvalidateRect(in->child, nullptr, FALSE);
      set_modes(kRoundDown);
      return 0;
  }
  return 0;
}

// FX_CHUNKS: "TbCk", the form asked (0 bank, 1 program), blocks seen, the
// count of own bytes, then bytes that follow from blocks seen: a state a
// host can keep only by keeping the chunk.
const uint32_t kChunkMagic = 0x6b436254;
const int32_t kChunkHeader = 16;

uint8_t chunk_byte(uint32_t blocks, int32_t i) { return static_cast<uint8_t>(blocks * 31u + static_cast<uint32_t>(i) * 7u); }

VstIntPtr get_chunk(Instance* in, int32_t form, void* ptr) {
  if (!ptr) return 0;
  const int32_t own = FX_CHUNK_BYTES + (FX_CHUNK_GROWS ? 16 * in->chunk_grown++ : 0);
  const int32_t size = kChunkHeader + own;
  if (in->chunk) HeapFree(GetProcessHeap(), 0, in->chunk);
  in->chunk = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, static_cast<SIZE_T>(size)));
  if (!in->chunk) return 0;
  const uint32_t head[4] = {kChunkMagic, static_cast<uint32_t>(form), in->blocks_seen, static_cast<uint32_t>(own)};
  memcpy(in->chunk, head, sizeof head);
  for (int32_t i = 0; i < own; ++i) in->chunk[kChunkHeader + i] = chunk_byte(in->blocks_seen, i);
  in->chunk_size = size;
  *static_cast<void**>(ptr) = in->chunk;  // the effect's memory, valid until its next call
  return size;
}

// Takes a chunk only when it is one of ours, whole and consistent.
VstIntPtr set_chunk(Instance* in, VstIntPtr size, const void* ptr) {
  if (!ptr || size < kChunkHeader) return 0;
  uint32_t head[4];
  memcpy(head, ptr, sizeof head);
  if (head[0] != kChunkMagic || static_cast<VstIntPtr>(head[3]) != size - kChunkHeader) return 0;
  const uint8_t* own = static_cast<const uint8_t*>(ptr) + kChunkHeader;
  for (uint32_t i = 0; i < head[3]; ++i)
    if (own[i] != chunk_byte(head[2], static_cast<int32_t>(i))) return 0;
  in->blocks_seen = head[2];
  return 1;
}

VstIntPtr __cdecl dispatcher(AEffect* fx, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                             float opt) {
  auto* in = reinterpret_cast<Instance*>(fx);
  int d = enter();
  VstIntPtr answer = 0;
  // The record comes first so nested calls appear after their cause.
  if (opcode != effEditOpen) record(fx, call_dispatcher, d, opcode, index, value, ptr, opt);
  switch (opcode) {
    case effOpen:
      if (FX_HANG_IN_OPEN) Sleep(INFINITE);
      fx->numInputs = FX_OPEN_INPUTS;
      fx->numOutputs = FX_OPEN_OUTPUTS;
      set_modes(kRoundToZero);
      if (FX_ASK_IN_OPEN) {
        ask_host(in->host, fx, audioMasterGetSampleRate);
        ask_host(in->host, fx, audioMasterGetBlockSize);
      }
      break;
    case effClose:
      if (FX_EXIT_IN_CLOSE) ExitProcess(9);
      stop_thread(in);
      scratch_free(in->scratch);
      if (in->chunk) HeapFree(GetProcessHeap(), 0, in->chunk);
      if (in->child && IsWindow(in->child)) DestroyWindow(in->child);
      leave();
      HeapFree(GetProcessHeap(), 0, in);  // the host never touches the record after effClose
      return 0;
    case effSetBlockSize:
      if (FX_SCRATCH_TOLD) scratch_make(in->scratch, static_cast<int32_t>(value));
      break;
    case effGetParamName:   // what a host shows beside a value: "P3", "12", "%"
    case effGetParamDisplay:
    case effGetParamLabel:
      if (ptr && index >= 0 && index < FX_PARAMS && index < kParamSlots) {
        char base[32];  // 8 bytes are the interface's limit; FX_PARAM_TEXTS writes more
        if (opcode == effGetParamName) wsprintfA(base, FX_PARAM_TEXTS == 3 ? "\x89\xb9\x97\xca%d" : "P%d", index);  // 音量
        else if (opcode == effGetParamDisplay) wsprintfA(base, "%d", static_cast<int>(in->params[index] * 100.0f));
        else lstrcpyA(base, "%");
        write_param_text(static_cast<char*>(ptr), base);
        answer = 1;
      }
      break;
    case effMainsChanged:
      if (value && FX_RESUME_COUNTS && ++in->resumes > 1) {
        fx->numInputs = FX_RESUME_INPUTS;
        fx->numOutputs = FX_RESUME_OUTPUTS;
      }
      if (value) {
        if (FX_ASK_IN_OPEN) {
          ask_host(in->host, fx, audioMasterGetSampleRate);
          ask_host(in->host, fx, audioMasterGetBlockSize);
        }
        if (FX_SCRATCH_ASKED)
          scratch_make(in->scratch, static_cast<int32_t>(ask_host(in->host, fx, audioMasterGetBlockSize)));
        start_thread(in);
      } else {
        stop_thread(in);
      }
      break;
    case effEditGetRect:
    case effEditOpen:
    case effEditClose:
    case effEditIdle:
      answer = edit_call(in, opcode, ptr, d);
      break;
    case effSetProgram:
      if (value >= 0 && value < FX_PROGRAMS) in->program = static_cast<int32_t>(value);
      break;
    case effGetProgram: answer = in->program; break;
    case effGetChunk:
      if (FX_CHUNKS) answer = get_chunk(in, index, ptr);
      break;
    case effSetChunk:
      if (FX_CHUNKS) answer = set_chunk(in, value, ptr);
      break;
  }
  // effEditOpen is recorded after the child exists, with the child's handle.
  if (opcode == effEditOpen) record(fx, call_dispatcher, d, opcode, index, value, ptr, opt, answer);
  leave();
  return answer;
}

void __cdecl set_parameter(AEffect* fx, VstInt32 index, float value) {
  auto* in = reinterpret_cast<Instance*>(fx);
  int d = enter();
  record(fx, call_set_parameter, d, 0, index, 0, nullptr, value);
  if (index >= 0 && index < FX_PARAMS && index < kParamSlots) in->params[index] = value;
  leave();
}

float __cdecl get_parameter(AEffect* fx, VstInt32 index) {
  auto* in = reinterpret_cast<Instance*>(fx);
  int d = enter();
  float v = index >= 0 && index < FX_PARAMS && index < kParamSlots ? in->params[index] : -1.0f;
  record(fx, call_get_parameter, d, 0, index, 0, nullptr, v);
  leave();
  return v;
}

// The input the way the effect reads it: straight, or through the scratch
// (which faults past its end, as an effect that trusts its size would).
const float* through_scratch(Instance* in, const float* src, VstInt32 frames) {
  if (!(FX_SCRATCH_TOLD || FX_SCRATCH_ASKED) || !src) return src;
  if (FX_SCRATCH_ASKED) {  // trusts the host's answer: clears that much
    VstIntPtr asked = ask_host(in->host, &in->fx, audioMasterGetBlockSize);
    if (asked > 0 && in->scratch.data) memset(in->scratch.data, 0, static_cast<size_t>(asked) * sizeof(float));
  }
  if (!in->scratch.data) return src;
  memcpy(in->scratch.data, src, static_cast<size_t>(frames) * sizeof(float));
  return in->scratch.data;
}

// Works with the counts the effect shows now, as a real effect would.
void run(Instance* in, float** inputs, float** outputs, VstInt32 frames) {
  const AEffect* fx = &in->fx;
  if (!sane_counts(fx) || frames < 0) return;
  const int nin = fx->numInputs, nout = fx->numOutputs;
  float carried[kMaxChannels];
  for (int c = 0; c < nin; ++c) carried[c] = in->last[c];
  for (int c = 0; c < nout; ++c) {
    float g = gain(c);
    const float* src = nin > 0 ? through_scratch(in, inputs[c % nin], frames) : nullptr;
    float* dst = outputs[c];
    if (!FX_DELAY || !src) {
      for (VstInt32 i = 0; i < frames; ++i) dst[i] = src ? src[i] * g : 0.0f;
      continue;
    }
    float prev = carried[c % nin];
    for (VstInt32 i = 0; i < frames; ++i) {
      dst[i] = prev * g;
      prev = src[i];
    }
    in->last[c % nin] = prev;
  }
  if (process_tap) process_tap(FX_NAME, inputs, nin, outputs, nout, frames);
}

#if FX_FAULT_PROCESS == 2
// Deep enough for any stack; the volatile array keeps each frame real.
#pragma GCC diagnostic ignored "-Winfinite-recursion"
int recurse(int n) {
  volatile char pad[4096];
  pad[0] = static_cast<char>(n);
  return recurse(n + 1) + pad[0];
}
#endif

void fault_now() {
#if FX_FAULT_PROCESS == 1
  *static_cast<volatile int*>(nullptr) = 1;
#elif FX_FAULT_PROCESS == 2
  recurse(0);
#elif FX_FAULT_PROCESS == 3
  abort();
#elif FX_FAULT_PROCESS == 4
  ExitProcess(7);
#elif FX_FAULT_PROCESS == 5
  Sleep(INFINITE);
#endif
}

void __cdecl process_replacing(AEffect* fx, float** inputs, float** outputs, VstInt32 frames) {
  int d = enter();
  record(fx, call_process_replacing, d, 0, 0, frames, inputs, 0.0f, reinterpret_cast<intptr_t>(outputs));
  if (FX_FAULT_PROCESS) fault_now();
  run(reinterpret_cast<Instance*>(fx), inputs, outputs, frames);
  reinterpret_cast<Instance*>(fx)->blocks_seen++;
  if (FX_AUTOMATE_IN_PROCESS && FX_PARAMS > 1) {
    reinterpret_cast<Instance*>(fx)->params[1] = 0.875f;
    ask_host(reinterpret_cast<Instance*>(fx)->host, fx, audioMasterAutomate, 1, 0, nullptr, 0.875f);
  }
  if (FX_DROP_REPLACING) fx->flags &= ~effFlagsCanReplacing;
  set_modes(kRoundUp);
  leave();
}

// The deprecated accumulating process: recorded, never expected.
void __cdecl process_accumulating(AEffect* fx, float** inputs, float** outputs, VstInt32 frames) {
  int d = enter();
  record(fx, call_process, d, 0, 0, frames, inputs, 0.0f, reinterpret_cast<intptr_t>(outputs));
  leave();
}

AEffect* make_effect(audioMasterCallback host, int entry_kind) {
  int d = enter();
  record(nullptr, call_entry, d, entry_kind, 0, 0, reinterpret_cast<const void*>(host));
  if (FX_ASK_IN_ENTRY) {
    ask_host(host, nullptr, audioMasterVersion);
    ask_host(host, nullptr, audioMasterCurrentId);
    ask_host(host, nullptr, audioMasterPinConnected, 0, 0);
    ask_host(host, nullptr, audioMasterIdle);
    ask_host(host, nullptr, audioMasterGetSampleRate);
    ask_host(host, nullptr, audioMasterGetBlockSize);
  }
  leave();
  if (FX_ENTRY_NULL) return nullptr;
  // Win32's heap, not operator new: the static C++ run time would bring in
  // the pthread DLL.
  auto* in = static_cast<Instance*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Instance)));
  if (!in) return nullptr;
  in->host = host;
  AEffect& fx = in->fx;
  fx.magic = kEffectMagic;
  fx.dispatcher = dispatcher;
  fx.process = process_accumulating;
  fx.setParameter = set_parameter;
  fx.getParameter = FX_NO_GET_PARAMETER ? nullptr : get_parameter;
  fx.numPrograms = FX_PROGRAMS;
  fx.numParams = FX_PARAMS;
  fx.numInputs = FX_INPUTS;
  fx.numOutputs = FX_OUTPUTS;
  fx.flags = (FX_EDITOR ? effFlagsHasEditor : 0) | (FX_REPLACING ? effFlagsCanReplacing : 0) |
             (FX_SYNTH ? effFlagsIsSynth : 0) | (FX_CHUNKS ? effFlagsProgramChunks : 0);
  fx.ioRatio = 1.0f;
  fx.object = in;
  fx.uniqueID = FX_UNIQUE_ID + entry_kind;
  fx.version = 1;
  fx.processReplacing = FX_NULL_REPLACING ? nullptr : process_replacing;
  // Defaults that no stored value equals: (i + 1) / 256.
  for (int i = 0; i < kParamSlots; ++i) in->params[i] = static_cast<float>(i + 1) / 256.0f;
  // A rectangle that does not start at 0, so width is right - left.
  in->rect.top = 7;
  in->rect.left = 11;
  in->rect.bottom = static_cast<int16_t>(7 + FX_EDITOR_H);
  in->rect.right = static_cast<int16_t>(11 + FX_EDITOR_W);
  return &fx;
}

}  // namespace

// The entries; the variant's .def file exports one, both or neither.
extern "C" AEffect* __cdecl entry_vst_plugin_main(audioMasterCallback host) { return make_effect(host, 0); }
extern "C" AEffect* __cdecl entry_main(audioMasterCallback host) { return make_effect(host, 1); }

extern "C" BOOL WINAPI DllMain(HINSTANCE inst, DWORD reason, void* reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    self = inst;
    depth_slot = TlsAlloc();
    HMODULE program = GetModuleHandleA(nullptr);
    log_append = reinterpret_cast<EffectLogAppendFn>(
        reinterpret_cast<void*>(GetProcAddress(program, EFFECT_LOG_APPEND)));
    process_tap = reinterpret_cast<EffectProcessTapFn>(
        reinterpret_cast<void*>(GetProcAddress(program, EFFECT_PROCESS_TAP)));
    if (!log_append) open_remote_log();
    record(nullptr, call_attach, 0);
    if (FX_DLLMAIN_MODES) set_modes_outside_calls(kRoundDown);
  } else if (reason == DLL_PROCESS_DETACH && !reserved) {
    record(nullptr, call_detach, 0);
    if (FX_DLLMAIN_MODES) set_modes_outside_calls(kRoundToZero);
    if (depth_slot != TLS_OUT_OF_INDEXES) TlsFree(depth_slot);
  }
  return TRUE;
}
