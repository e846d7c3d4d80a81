// plughost info: loads a plug-in as the editor does and prints its table.
// The table is read while the DLL is loaded and printed only once it has
// been unloaded: a plug-in that showed a message box meanwhile (from
// DllMain, say) gets its one line instead (plugin_messages.h).

#include "commands.h"
#include "filter_host.h"
#include "output_host.h"
#include "plugin_loading.h"
#include "plugin_messages.h"

namespace {

int print_unless_spoke(const std::string& text) {
  if (plugin_spoke()) return fail(plugin_message_line() + "; nothing printed");
  write_out(text);
  return 0;
}

int info_filter(const std::string& path) {
  PluginDll dll;
  std::string error;
  if (!load_audio_filter(dll, path, error)) return fail(error);
  const FILTER* t = static_cast<const FILTER*>(dll.table);
  std::string text = format_text("audio filter %s\n  flag 0x%x\n", plugin_text(t->name).c_str(), t->flag);
  for (int i = 0; i < t->track_n; ++i)
    text += format_text("  track %d %s default %d range %d..%d\n", i, plugin_text(t->track_name[i]).c_str(),
                        t->track_default[i], t->track_s[i], t->track_e[i]);
  for (int i = 0; i < t->check_n; ++i)
    text += format_text("  check %d %s default %d\n", i, plugin_text(t->check_name[i]).c_str(), t->check_default[i]);
  text += format_text("  project record: %s\n", t->func_project_save ? "yes" : "no");
  unload_plugin(dll);
  return print_unless_spoke(text);
}

int info_output(const std::string& path) {
  PluginDll dll;
  std::string error;
  if (!load_output_plugin(dll, path, error)) return fail(error);
  const OUTPUT_PLUGIN_TABLE* t = output_table(dll);
  std::string text = format_text("output %s\n  files %s\n", plugin_text(t->name).c_str(), plugin_text(t->filefilter).c_str());
  text += format_text("  settings dialog: %s\n", t->func_config ? "yes" : "no");
  std::vector<uint8_t> rec = output_config_get(dll);
  text += format_text("  settings record: %u bytes\n", static_cast<unsigned>(rec.size()));
  unload_plugin(dll);
  return print_unless_spoke(text);
}

}  // namespace

int run_info(const CommandLine& cl) {
  if (has_extension(cl.plugin, ".auf")) return info_filter(cl.plugin);
  if (has_extension(cl.plugin, ".auo")) return info_output(cl.plugin);
  return fail(cl.plugin + ": not a filter (.auf) or output (.auo) plug-in by its name");
}
