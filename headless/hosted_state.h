// The effect host's record given to and taken from an effect plughost
// hosts (vst_effect.h), with the effect host's own core: the load's plan
// (plan_state_restore) and the save's count (count_save), so a record
// plughost writes is the one the effect host's save would write, byte for
// byte. Windows side; host thread.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "effect_record.h"
#include "vst_effect.h"

// Gives the opened effect what the record bytes (784, or 784 and a saved
// state, as effect_record_from_bytes took them into rec) hold, as the
// effect host's load does once the 784 bytes opened it: the record's own
// values, or the saved state's chunk (bank), program and values, in the
// plan's order. The plan says what was given (foreign: the saved state is
// another effect's, so only its values beyond 128).
StateRestorePlan restore_record_state(const HostedEffect& fx, const std::vector<uint8_t>& bytes,
                                      const EffectRecord& rec);

// The bytes the effect host's save writes for the effect now, with rec's
// path, rate and block: every value, the program and, for an effect that
// keeps chunks, its bank chunk. False with a reason when the chunk is over
// what a record keeps or memory ran out: the effect host would then keep
// only the 784 bytes, and plughost writes nothing rather than lose the chunk.
bool save_record_state(const HostedEffect& fx, const EffectRecord& rec, std::vector<uint8_t>& out, std::string& why);
