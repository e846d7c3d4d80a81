/*
 * Collects the calls that test effects report and turns them into text a test can compare. Effects
 * in this process append straight to one list under a lock, while records from helper processes
 * wait in a shared memory ring and are moved into that list on a read or a clear. The text and
 * filter functions work on a copy of the list, so the lock is held only while copying. Separately,
 * a tap captures the audio passed to it and can overwrite the output. Start the remote log before
 * any helper process, since the ring's name reaches it through the environment.
 */
#include "effect_recorder.h"

#include <windows.h>
#include <stdio.h>

namespace {

CRITICAL_SECTION lock;
bool lock_ready = false;
std::vector<EffectCall> calls;
EffectLogRing* ring;  // records of effects in tonebarrow's helper processes
// Slots below this index are already in calls. It may return to 0 only together with clearing
// their ready flags, or old records would be taken twice.
int32_t ring_taken = 0;

// Records of other processes join the log when it is read; each of them
// was written before the call that made it returned across the processes.
void take_remote() {
  // Callers hold the lock. The loop stops at the first slot not marked ready, so a later slot
  // waits until those before it are filled.
  if (!ring) return;
  while (ring_taken < EFFECT_LOG_CAPACITY && ring->ready[ring_taken]) calls.push_back(ring->calls[ring_taken++]);
}

struct Locked {
  Locked() {
    if (!lock_ready) {
      InitializeCriticalSection(&lock);
      lock_ready = true;
    }
    EnterCriticalSection(&lock);
  }
  ~Locked() { LeaveCriticalSection(&lock); }
};

const char* opcode_name(int op) {
  switch (op) {
    case 0: return "effOpen";
    case 1: return "effClose";
    case 2: return "effSetProgram";
    case 3: return "effGetProgram";
    case 10: return "effSetSampleRate";
    case 11: return "effSetBlockSize";
    case 12: return "effMainsChanged";
    case 13: return "effEditGetRect";
    case 14: return "effEditOpen";
    case 15: return "effEditClose";
    case 19: return "effEditIdle";
    case 23: return "effGetChunk";
    case 24: return "effSetChunk";
  }
  return nullptr;
}

}  // namespace

ProcessTap process_tap;

// Found by the effects with GetProcAddress(GetModuleHandleA(NULL), ...).
extern "C" __declspec(dllexport) void __cdecl effect_log_append(const EffectCall* c) {
  Locked l;
  calls.push_back(*c);
}

extern "C" __declspec(dllexport) void __cdecl effect_process_tap(const char*, float* const* inputs, int32_t nin,
                                                                 float* const* outputs, int32_t nout,
                                                                 int32_t frames) {
  ProcessTap& t = process_tap;
  ++t.calls;
  t.last_frames = frames;
  t.last_inputs.assign(static_cast<size_t>(nin), {});
  t.last_input_channels.assign(static_cast<size_t>(nin), nullptr);
  t.last_output_channels.assign(static_cast<size_t>(nout), nullptr);
  for (int c = 0; c < nin; ++c) {
    t.last_input_channels[c] = inputs[c];
    // Samples are copied before any output is written, so they stay the original input even if the
    // effect processes in place.
    t.last_inputs[c].assign(inputs[c], inputs[c] + frames);
  }
  for (int c = 0; c < nout; ++c) {
    t.last_output_channels[c] = outputs[c];
    // The empty check also keeps the modulo from dividing by zero. A list of 2 samples a, b over 5
    // frames writes a b a b a.
    if (c < static_cast<int>(t.outputs.size()) && !t.outputs[c].empty())
      for (int i = 0; i < frames; ++i) outputs[c][i] = t.outputs[c][i % t.outputs[c].size()];
  }
}

void process_tap_reset() { process_tap = ProcessTap{}; }

void effect_calls_clear() {
  Locked l;
  // Taking the waiting records first moves ring_taken past them, so the loop below clears their
  // flags too.
  take_remote();
  calls.clear();
  if (ring) {  // start the ring again: nothing of the last test is still writing
    for (int32_t i = 0; i < ring_taken; ++i) ring->ready[i] = 0;
    InterlockedExchange(reinterpret_cast<volatile LONG*>(&ring->count), 0);
    ring_taken = 0;
  }
}

std::vector<EffectCall> effect_calls() {
  Locked l;
  take_remote();
  return calls;
}

void remote_effect_log_start() {
  if (ring) return;
  char name[64];
  // The process id keeps test programs running at the same time on separate rings.
  snprintf(name, sizeof name, "Local\\tbfx_log_%lu", GetCurrentProcessId());
  // Memory backed by the paging file starts as zeros, so no slot is ready at first. The handle
  // stays open for the life of the process.
  HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(EffectLogRing), name);
  if (!m) return;
  ring = static_cast<EffectLogRing*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, sizeof(EffectLogRing)));
  if (ring) SetEnvironmentVariableA(EFFECT_LOG_MAPPING_ENV, name);  // the helpers inherit the environment
}

std::string float_text(float f) {
  char b[32];
  // Nine significant digits tell any two floats apart: 0.1f gives 0.100000001, while 48000 stays
  // 48000.
  snprintf(b, sizeof b, "%.9g", static_cast<double>(f));
  return b;
}

std::string describe(const EffectCall& c) {
  char b[160];
  switch (c.kind) {
    case call_entry:
      return c.opcode == 0 ? "entry VSTPluginMain" : "entry main";
    case call_dispatcher: {
      std::string s;
      const char* n = opcode_name(c.opcode);
      if (n) s = n;
      else {
        snprintf(b, sizeof b, "dispatcher %d", c.opcode);
        s = b;
      }
      if (c.index) s += " i=" + std::to_string(c.index);
      if (c.value) s += " v=" + std::to_string(static_cast<long long>(c.value));
      // Only the presence of a pointer is shown, because its address would differ between runs.
      if (c.ptr) s += " p=*";
      if (c.opt != 0.0f) s += " o=" + float_text(c.opt);
      return s;
    }
    case call_set_parameter:
      return "setParameter " + std::to_string(c.index) + " " + float_text(c.opt);
    case call_get_parameter:
      return "getParameter " + std::to_string(c.index);
    case call_process_replacing:
      return "processReplacing " + std::to_string(static_cast<long long>(c.value));
    case call_process:
      return "process " + std::to_string(static_cast<long long>(c.value));
    case call_host:
      snprintf(b, sizeof b, "host %d -> %lld", c.opcode, static_cast<long long>(c.answer));
      return b;
    case call_attach:
      return "attach";
    case call_detach:
      return "detach";
  }
  return "?";
}

std::vector<std::string> call_texts(bool with_idle) {
  std::vector<std::string> out;
  // Loops over a snapshot, so calls reported meanwhile do not disturb it.
  for (const EffectCall& c : effect_calls()) {
    if (c.kind == call_host) continue;
    if (!with_idle && c.kind == call_dispatcher && c.opcode == 19) continue;
    out.push_back(describe(c));
  }
  return out;
}

std::vector<std::string> named_call_texts(bool with_idle) {
  std::vector<std::string> out;
  for (const EffectCall& c : effect_calls()) {
    if (c.kind == call_host) continue;
    if (!with_idle && c.kind == call_dispatcher && c.opcode == 19) continue;
    out.push_back(std::string(c.effect) + ": " + describe(c));
  }
  return out;
}

std::vector<std::string> call_texts_of(int kind) {
  std::vector<std::string> out;
  // Nothing is filtered but the kind, so host records and idle calls can be read here.
  for (const EffectCall& c : effect_calls())
    if (c.kind == kind) out.push_back(describe(c));
  return out;
}

std::vector<EffectCall> calls_off_thread(uint32_t thread) {
  std::vector<EffectCall> out;
  for (const EffectCall& c : effect_calls())
    if (c.thread != thread) out.push_back(c);
  return out;
}
