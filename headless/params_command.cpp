// plughost params: the parameters of the effect an effect host's project
// record names, listed and set with no display. plughost hosts the effect
// itself (vst_effect.h) to learn the names and display texts, gives it the
// record's state first as the effect host does when it loads a project,
// and writes what the effect then holds back into the record, as the
// effect host's own project save would (hosted_state.h).
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "code_pages.h"
#include "commands.h"
#include "effect_record.h"
#include "host_files.h"
#include "hosted_presets.h"
#include "hosted_state.h"
#include "plugin_messages.h"
#include "preset_file.h"
#include "vst_effect.h"

namespace {

// The rate and block the effect is opened with: the record's, when usable.
float record_rate(const EffectRecord& r) { return r.sample_rate > 0 && isfinite(r.sample_rate) ? r.sample_rate : 44100.0f; }
int record_block(const EffectRecord& r) { return r.block_size > 0 && r.block_size <= 1 << 20 ? r.block_size : 8192; }

// Values the record bytes keep: the saved state's, else the 784 bytes'.
int kept_values(const std::vector<uint8_t>& bytes) {
  EffectRecord r;
  EffectStateView v;
  std::string why;
  if (effect_record_state(bytes, v)) return static_cast<int>(v.num_params);
  return effect_record_from_bytes(bytes, r, why) ? r.param_count : 0;
}

// The program and the chunk, for an effect that has several or keeps one.
void print_state(const HostedEffect& fx, const std::vector<uint8_t>& bytes) {
  const EffectIdentity id = hosted_identity(fx);
  std::string line;
  if (id.num_programs > 1)
    line = "program " + std::to_string(hosted_program(fx)) + " (0 to " + std::to_string(id.num_programs - 1) + ")";
  if (id.keeps_chunks) {
    EffectStateView v;
    const uint32_t chunk = effect_record_state(bytes, v) ? v.chunk_size : 0;
    line += (line.empty() ? "" : "; ") + std::string("keeps its state in a chunk: ") +
            (chunk ? std::to_string(chunk) + " bytes" : "none") + " in the record";
  }
  if (!line.empty()) print_out("%s\n", line.c_str());
}

void print_params(const HostedEffect& fx, const std::string& path, const std::vector<uint8_t>& bytes,
                  const EffectRecord& r) {
  const int n = hosted_param_count(fx);
  print_out("%s: %d parameters, %d kept in the record, %g Hz, block %d\n", ansi_to_utf8(path).c_str(), n,
            kept_values(bytes), static_cast<double>(r.sample_rate), static_cast<int>(r.block_size));
  print_state(fx, bytes);
  std::vector<ParamView> views;
  size_t width = 4;
  for (int i = 0; i < n; ++i) {
    views.push_back(hosted_param(fx, i));
    views.back().name = ansi_to_utf8(views.back().name);
    if (views.back().name.size() > width) width = views.back().name.size();
  }
  for (int i = 0; i < n; ++i) {
    const ParamView& v = views[i];
    std::string shown = ansi_to_utf8(v.display) + (v.label.empty() ? "" : " " + ansi_to_utf8(v.label));
    print_out("%4d  %-*s  %-12s  %.6f\n", i, static_cast<int>(width), v.name.c_str(), shown.c_str(),
           static_cast<double>(v.value));
  }
}

}  // namespace

int run_params(const CommandLine& cl) {
  std::string error, why;
  std::vector<uint8_t> bytes;
  if (!read_whole_file(cl.record, bytes, error)) return fail(error);
  EffectRecord rec;
  if (!effect_record_from_bytes(bytes, rec, why)) return fail(cl.record + ": " + why);
  const std::string path = rec.effect_path;
  if (path.empty()) return fail(cl.record + ": names no effect yet");
  HostedEffect fx;
  const int known = rec.param_count <= EFFECT_RECORD_PARAMS ? rec.param_count : 0;
  if (!open_hosted_effect(fx, path, record_rate(rec), record_block(rec), rec.param_values, known, why))
    return fail(cl.record + ": its effect " + ansi_to_utf8(path) + ": " + why);
  struct Close {
    HostedEffect& fx;
    ~Close() { close_hosted_effect(fx); }
  } close{fx};
  const StateRestorePlan plan = restore_record_state(fx, bytes, rec);
  if (plan.foreign)
    warn(cl.record + ": its saved state is another effect's (uniqueID " + preset_id_text(plan.view.unique_id) +
         ", this one's is " + preset_id_text(hosted_identity(fx).unique_id) + "), so its chunk and program were not given");
  bool chunk_given = plan.chunk != nullptr;
  if (!cl.import_file.empty()) {
    std::vector<uint8_t> preset;
    bool chunk = false;
    if (!read_whole_file(cl.import_file, preset, error)) return fail(error);
    if (!import_preset(fx, preset, cl.import_bank, chunk, why)) return fail(cl.import_file + ": " + why + "; nothing written");
    chunk_given = chunk_given || chunk;
  }
  const int n = hosted_param_count(fx);
  std::vector<std::string> names;
  for (int i = 0; i < n && !cl.param_sets.empty(); ++i) names.push_back(ansi_to_utf8(hosted_param(fx, i).name));  // --set names arrive as UTF-8
  for (const ParamSetting& s : cl.param_sets) {
    int i = find_param(names, s.key, why);
    if (i < 0) return fail(cl.record + ": " + why);
    hosted_set_param(fx, i, s.value);
  }
  const bool write = !cl.param_sets.empty() || !cl.import_file.empty();
  std::vector<uint8_t> saved, exported;
  if (write && !save_record_state(fx, rec, saved, why)) return fail(cl.record + ": " + why + "; nothing written");
  // A chunk that does not come back (a 64-bit effect's helper carries no
  // chunks) would be lost from the record.
  EffectStateView now;
  if (write && chunk_given && !(effect_record_state(saved, now) && now.chunk_size))
    return fail(cl.record + ": the effect gave back no chunk for the one it was given; nothing written");
  // After the record's save: a bank of values switches the effect through
  // its programs.
  if (!cl.export_file.empty() && !export_preset(fx, cl.export_bank, exported, why))
    return fail(cl.export_file + ": " + why + "; nothing written");
  if (plugin_spoke()) return fail(plugin_message_line() + "; nothing written");
  const std::string& out = cl.out.empty() ? cl.record : cl.out;
  if (write && !write_whole_file(out, saved, error)) return fail(error);
  if (!exported.empty() && !write_whole_file(cl.export_file, exported, error)) return fail(error);
  print_params(fx, path, write ? saved : bytes, rec);
  if (write) print_out("%s: %d bytes\n", out.c_str(), static_cast<int>(saved.size()));
  if (!exported.empty()) print_out("%s: %d bytes\n", cl.export_file.c_str(), static_cast<int>(exported.size()));
  return 0;
}
