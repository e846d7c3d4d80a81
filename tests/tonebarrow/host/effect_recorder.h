// The test program's end of effect_log.h: keeps every call the test effects
// report (from any thread) and lets a test see and steer their process.
// The records outlive the effect DLLs, so a test reads what happened up to
// and after FreeLibrary.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "effect_log.h"

void effect_calls_clear();
// Lets 64-bit test effects in tonebarrow's helper processes (started after
// this) report into the same log.
void remote_effect_log_start();
std::vector<EffectCall> effect_calls();  // a copy, in order

// One call as text, zero arguments left out: "effOpen", "effSetSampleRate o=48000",
// "effSetBlockSize v=1024", "effMainsChanged v=1", "effEditOpen p=*",
// "setParameter 3 0.25", "getParameter 3", "processReplacing 1470",
// "process 1470", "entry VSTPluginMain", "host 16 -> 44100", "attach", "detach".
std::string describe(const EffectCall& c);
std::string float_text(float f);

// The calls as text, leaving out the host-callback records and, unless
// asked for, effEditIdle (the editor's timer makes many).
std::vector<std::string> call_texts(bool with_idle = false);
// The same, each prefixed with the effect's name ("mono: effOpen").
std::vector<std::string> named_call_texts(bool with_idle = false);
// Every record of one kind, as text.
std::vector<std::string> call_texts_of(int kind);
// Calls that came from threads other than the given one.
std::vector<EffectCall> calls_off_thread(uint32_t thread);

// The process tap: inputs of the last processReplacing, channel by channel,
// and outputs to write over the effect's own (repeated to fill each
// channel; an empty list leaves the effect's output).
struct ProcessTap {
  std::vector<std::vector<float>> last_inputs;
  std::vector<const float*> last_input_channels;   // the filter's arrays
  std::vector<const float*> last_output_channels;
  int last_frames = -1;
  int calls = 0;
  std::vector<std::vector<float>> outputs;
};
extern ProcessTap process_tap;
void process_tap_reset();
