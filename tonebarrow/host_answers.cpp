// The host callback's table (host_answers.h).
#include "host_answers.h"

namespace {

// 1 while an idle pass is being served, shared by all threads that call in.
volatile int32_t idle_passing = 0;

}  // namespace

HostAnswer host_answer(const HostValues& v, const AEffect* effect, VstInt32 opcode, VstInt32 index) {
  switch (opcode) {
    case audioMasterAutomate: return {0, HOST_ACTION_AUTOMATE};
    case audioMasterVersion: return {2400, HOST_ACTION_NONE};
    case audioMasterCurrentId: return {effect ? effect->uniqueID : 0, HOST_ACTION_NONE};
    case audioMasterIdle:
      // The dispatcher is tested too, since the action makes the caller call through it.
      return {0, v.editor_open && effect && effect->dispatcher ? HOST_ACTION_EDIT_IDLE : HOST_ACTION_NONE};
    case audioMasterPinConnected:  // none held: no pin is connected
      // With two inputs held, pins 0 and 1 answer 0 (connected) and pin 2 answers 1; with
      // held_inputs at -1 the bound is 0, so pin 0 already answers 1.
      return {index >= (v.held_inputs > 0 ? v.held_inputs : 0) ? 1 : 0, HOST_ACTION_NONE};
    case audioMasterGetSampleRate: return {static_cast<VstIntPtr>(v.sample_rate), HOST_ACTION_NONE};
    case audioMasterGetBlockSize: return {v.block_size, HOST_ACTION_NONE};
    case audioMasterGetCurrentProcessLevel: return {kVstProcessLevelOffline, HOST_ACTION_NONE};
    case audioMasterGetLanguage: return {kVstLangJapanese, HOST_ACTION_NONE};
    default: return {0, HOST_ACTION_NONE};
  }
}

// Only the caller that turns 0 into 1 gets true and may call idle_pass_end; a refused caller
// calling it would end the pass still running.
bool idle_pass_begin() { return __sync_bool_compare_and_swap(&idle_passing, 0, 1); }

void idle_pass_end() { __sync_lock_release(&idle_passing); }
