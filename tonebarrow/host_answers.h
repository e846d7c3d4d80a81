// What an effect is told when it asks through its host callback: portable
// core, one table for the three places an effect is hosted (tonebarrow in
// the editor's process, the 64-bit helper, plughost's params). Each caller
// passes the values it reads at that moment and carries out the action an
// answer asks for (an editor idle, a parameter the effect reported), since
// only it knows where the effect runs. Any thread: the effect may call from
// threads of its own, so nothing here writes shared state.
#pragma once
#include <stdint.h>

#include "../sdk/vst2.h"

struct HostValues {
  uint32_t sample_rate;  // whole hertz, as last told
  int32_t block_size;    // as last told
  bool editor_open;
  int32_t held_inputs;   // numInputs of the effect held, -1 while none is
};

enum HostAction {
  HOST_ACTION_NONE,
  HOST_ACTION_EDIT_IDLE,  // call the effect's effEditIdle (its editor is open)
  HOST_ACTION_AUTOMATE,   // the effect reports parameter index as opt
};

struct HostAnswer {
  VstIntPtr value;
  HostAction action;
};

// effect is the one the call passes (null inside its entry).
HostAnswer host_answer(const HostValues& v, const AEffect* effect, VstInt32 opcode, VstInt32 index);

// One level of the idle an answer asks for is served; an effect that asks
// for idle inside its idle gets no deeper call. Each binary has its own.
bool idle_pass_begin();
void idle_pass_end();
