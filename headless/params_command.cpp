// plughost params: the parameters of the effect an effect host's project
// record names, listed and set with no display. plughost hosts the effect
// itself (vst_effect.h) to learn the names and display texts, gives it the
// record's values first as the effect host does when it loads a project,
// and writes what the effect then reports back into the record
// (effect_record.h), as the effect host's own project save would.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "code_pages.h"
#include "commands.h"
#include "effect_record.h"
#include "host_files.h"
#include "plugin_messages.h"
#include "vst_effect.h"

namespace {

// The rate and block the effect is opened with: the record's, when usable.
float record_rate(const EffectRecord& r) { return r.sample_rate > 0 && isfinite(r.sample_rate) ? r.sample_rate : 44100.0f; }
int record_block(const EffectRecord& r) { return r.block_size > 0 && r.block_size <= 1 << 20 ? r.block_size : 8192; }

void print_params(const HostedEffect& fx, const std::string& path, const EffectRecord& r) {
  const int n = hosted_param_count(fx);
  print_out("%s: %d parameters, %d kept in the record, %g Hz, block %d\n", ansi_to_utf8(path).c_str(), n,
         r.param_count, static_cast<double>(r.sample_rate), static_cast<int>(r.block_size));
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

// A 64-bit effect cannot be loaded into this 32-bit process (the effect
// host runs it in a helper process of its own): its values are listed and
// set by index in the record alone, as given; names need the effect.
int params_by_index(const CommandLine& cl, EffectRecord& rec) {
  std::string error;
  for (const ParamSetting& s : cl.param_sets) {
    char* end = nullptr;
    unsigned long i = strtoul(s.key.c_str(), &end, 10);
    if (s.key.empty() || *end || i >= EFFECT_RECORD_PARAMS)
      return fail(cl.record + ": parameter " + s.key + ": a 64-bit effect's parameters are set by index here (0 to 127)");
    rec.param_values[i] = s.value;
    if (rec.param_count <= i) rec.param_count = static_cast<uint8_t>(i + 1);
  }
  if (!cl.param_sets.empty()) {
    const std::string& out = cl.out.empty() ? cl.record : cl.out;
    if (!write_whole_file(out, effect_record_bytes(rec), error)) return fail(error);
  }
  print_out("%s: a 64-bit effect, so no names or display texts (plughost cannot load it); %d values kept in the record, %g Hz, block %d\n",
            ansi_to_utf8(rec.effect_path).c_str(), rec.param_count, static_cast<double>(rec.sample_rate),
            static_cast<int>(rec.block_size));
  for (int i = 0; i < rec.param_count; ++i) print_out("%4d  %.6f\n", i, static_cast<double>(rec.param_values[i]));
  if (!cl.param_sets.empty()) print_out("%s: %d bytes\n", (cl.out.empty() ? cl.record : cl.out).c_str(), EFFECT_RECORD_BYTES);
  return 0;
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
  if (is_64bit_dll(path)) return params_by_index(cl, rec);
  HostedEffect fx;
  if (!open_hosted_effect(fx, path, record_rate(rec), record_block(rec), why))
    return fail(cl.record + ": its effect " + ansi_to_utf8(path) + ": " + why);
  struct Close {
    HostedEffect& fx;
    ~Close() { close_hosted_effect(fx); }
  } close{fx};
  const int n = hosted_param_count(fx);
  // As the effect host restores a project: the stored values, in order.
  for (int i = 0; i < rec.param_count && i < n; ++i) hosted_set_param(fx, i, rec.param_values[i]);
  std::vector<std::string> names;
  for (int i = 0; i < n && !cl.param_sets.empty(); ++i) names.push_back(ansi_to_utf8(hosted_param(fx, i).name));  // --set names arrive as UTF-8
  for (const ParamSetting& s : cl.param_sets) {
    int i = find_param(names, s.key, why);
    if (i < 0) return fail(cl.record + ": " + why);
    hosted_set_param(fx, i, s.value);
  }
  if (plugin_spoke()) return fail(plugin_message_line() + "; nothing written");
  if (!cl.param_sets.empty()) {
    std::vector<float> values;
    for (int i = 0; i < n; ++i) values.push_back(hosted_get_param(fx, i));
    effect_record_store(rec, values);
    const std::string& out = cl.out.empty() ? cl.record : cl.out;
    if (!write_whole_file(out, effect_record_bytes(rec), error)) return fail(error);
  }
  print_params(fx, path, rec);
  if (!cl.param_sets.empty()) print_out("%s: %d bytes\n", (cl.out.empty() ? cl.record : cl.out).c_str(), EFFECT_RECORD_BYTES);
  return 0;
}
