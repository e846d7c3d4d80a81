/*
 * Carries an effect's settings between a preset file's bytes and the running effect, either as one
 * chunk or as names and parameter values. On import, preset_for_effect judges the file before the
 * effect is touched, so a refused file changes nothing. A bank of parameters steps an effect of
 * several programs through them in both directions, because names and values are read and set on
 * whichever program is current, and a program is selected again at the end.
 */
#include "hosted_presets.h"

#include "preset_file.h"

namespace {

std::vector<float> values_of(const HostedEffect& fx) {
  std::vector<float> v;
  for (int i = 0; i < hosted_param_count(fx); ++i) v.push_back(hosted_get_param(fx, i));
  return v;
}

void give_program(const HostedEffect& fx, const PresetProgram& p) {
  hosted_set_program_name(fx, p.name);
  for (size_t i = 0; i < p.values.size(); ++i) hosted_set_param(fx, static_cast<int>(i), p.values[i]);
}

// Effects answer values outside 0 to 1 now and then; a file holds 0 to 1.
float clamped(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

}  // namespace

bool import_preset(const HostedEffect& fx, const std::vector<uint8_t>& bytes, bool bank, bool& chunk,
                   std::string& why) {
  const EffectIdentity id = hosted_identity(fx);
  PresetFile p;
  if (!preset_for_effect(bytes.data(), bytes.size(), {id.unique_id, id.num_params, id.keeps_chunks, bank}, p, why))
    return false;
  chunk = preset_is_chunk(p.kind);
  if (chunk) {
    if (!bank && !p.programs.empty()) hosted_set_program_name(fx, p.programs[0].name);
    hosted_set_chunk(fx, !bank, p.chunk.data(), p.chunk.size());
  } else if (!bank) {
    give_program(fx, p.programs[0]);
  } else if (id.num_programs <= 1) {
    if (!p.programs.empty()) give_program(fx, p.programs[0]);  // an effect of one program has only this
  } else {
    const int was = hosted_program(fx);
    for (size_t i = 0; i < p.programs.size() && static_cast<int32_t>(i) < id.num_programs; ++i) {
      hosted_set_program(fx, static_cast<int>(i));
      give_program(fx, p.programs[i]);
    }
    // Giving the programs has moved the effect along, so one is chosen again: the file's if it is
    // in range, else the earlier one. With 16 programs, 0 to 15 are taken, while -1 or 16 falls
    // back to was.
    hosted_set_program(fx, p.current_program >= 0 && p.current_program < id.num_programs ? p.current_program : was);
  }
  return true;
}

bool export_preset(const HostedEffect& fx, bool bank, std::vector<uint8_t>& out, std::string& why) {
  const EffectIdentity id = hosted_identity(fx);
  PresetFile p;
  p.kind = preset_kind_for(bank, id.keeps_chunks);
  p.unique_id = id.unique_id;
  p.effect_version = id.version;
  p.param_count = hosted_param_count(fx);
  if (preset_is_chunk(p.kind)) {
    const void* data = nullptr;
    long long n = hosted_chunk(fx, !bank, &data);
    if (n > static_cast<long long>(PRESET_MAX_CHUNK_BYTES)) {
      why = "its chunk of " + std::to_string(n) + " bytes is over what a preset file holds";
      return false;
    }
    if (!data) {
      why = "the effect gave no chunk";
      return false;
    }
    p.chunk.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
  }
  if (!bank) {
    // With a chunk the values stay empty and just the name goes along.
    p.programs.push_back({hosted_program_name(fx), preset_is_chunk(p.kind) ? std::vector<float>() : values_of(fx)});
    for (float& v : p.programs[0].values) v = clamped(v);
  } else {
    const int was = hosted_program(fx);
    p.program_count = id.num_programs > 0 ? id.num_programs : 1;
    // A program number that the effect answers outside its own range becomes -1.
    p.current_program = was >= 0 && was < p.program_count ? was : -1;
    if (!preset_is_chunk(p.kind)) {
      for (int i = 0; i < p.program_count; ++i) {
        // An effect that reports one program or none is read as it stands, without a switch;
        // program_count is then 1.
        if (id.num_programs > 1) hosted_set_program(fx, i);
        p.programs.push_back({hosted_program_name(fx), values_of(fx)});
        for (float& v : p.programs.back().values) v = clamped(v);
      }
      if (id.num_programs > 1) hosted_set_program(fx, was);
    }
  }
  return preset_file_bytes(p, out, why);
}
