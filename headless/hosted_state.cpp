/*
 * Moves an effect's state between a record's bytes and the running effect. Restoring lets
 * plan_state_restore decide first and then carries out the plan's steps on the effect; saving
 * takes the chunk, if the effect keeps one, hands it to count_save with read_param as the way to
 * the values, and turns the result into bytes.
 */
#include "hosted_state.h"

namespace {

float read_param(void* ctx, int32_t index) { return hosted_get_param(*static_cast<const HostedEffect*>(ctx), index); }

}  // namespace

StateRestorePlan restore_record_state(const HostedEffect& fx, const std::vector<uint8_t>& bytes,
                                      const EffectRecord& rec) {
  const EffectIdentity id = hosted_identity(fx);
  StateRestorePlan plan = plan_state_restore(bytes.data(), static_cast<int>(bytes.size()), id);
  if (plan.record_params)
    for (int32_t i = 0; i < params_to_restore(rec, id.num_params); ++i) hosted_set_param(fx, i, rec.param_values[i]);
  if (plan.chunk) hosted_set_chunk(fx, false, plan.chunk, plan.chunk_size);
  if (plan.set_program) hosted_set_program(fx, plan.program);
  // Values come after the chunk and the program switch, so neither can overwrite them. param_end
  // itself is not included, and equal bounds give none.
  for (uint32_t i = plan.param_begin; i < plan.param_end; ++i)
    hosted_set_param(fx, static_cast<int>(i), state_param(plan.view, i));
  return plan;
}

bool save_record_state(const HostedEffect& fx, const EffectRecord& rec, std::vector<uint8_t>& out, std::string& why) {
  const EffectIdentity id = hosted_identity(fx);
  const void* chunk = nullptr;
  long long chunk_size = id.keeps_chunks ? hosted_chunk(fx, false, &chunk) : 0;
  CountedSave s = {};
  CountResult r = count_save(s, id, hosted_program(fx), read_param, const_cast<HostedEffect*>(&fx), chunk, chunk_size);
  if (r == COUNT_CHUNK_REFUSED)
    why = "its chunk of " + std::to_string(chunk_size) + " bytes is over the " +
          std::to_string(MAX_EFFECT_CHUNK_SIZE >> 20) + " MB a record keeps";
  else if (r == COUNT_NO_MEMORY)
    why = "no memory for a copy of its state";
  else
    out = effect_project_bytes(rec, s);
  release_counted_save(s);
  // Success is read from why alone, so the caller must pass it in empty.
  return why.empty();
}
