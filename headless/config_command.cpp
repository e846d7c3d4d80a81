// plughost config: the settings dialog of an output plug-in (func_config,
// modal inside the call) or the settings window of a filter object (shown
// until the user closes it), then the record saved. Needs a display.
// The user drives these windows, so the calls that show them are made
// directly, outside the test host's modal watch (which would close any
// window no script asked for).
#include <windows.h>

#include "commands.h"
#include "filter_host.h"
#include "host_files.h"
#include "output_host.h"
#include "plugin_loading.h"
#include "screen_check.h"
#include "settings_window.h"

namespace {

HWND owner_window() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "PlughostOwner";
  RegisterClassA(&wc);
  return CreateWindowExA(0, "PlughostOwner", "plughost", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 320, 200,
                         nullptr, nullptr, wc.hInstance, nullptr);
}

int config_output(const CommandLine& cl) {
  std::string error;
  PluginDll dll;
  if (!load_output_plugin(dll, cl.plugin, error)) return fail(error);
  OUTPUT_PLUGIN_TABLE* t = output_table(dll);
  int status = 0;
  HWND owner = nullptr;
  if (!t->func_config) status = fail(cl.plugin + ": has no settings dialog");
  else if (!t->func_config_get) status = fail(cl.plugin + ": keeps no settings record");
  else if (!(owner = owner_window())) status = fail("cannot make a window (is there a display?)");
  else if (!t->func_config(owner, dll.module)) status = fail(cl.plugin + ": settings dialog cancelled or failed; nothing saved");
  else {
    std::vector<uint8_t> rec = output_config_get(dll);
    if (rec.empty()) status = fail(cl.plugin + ": gave an empty settings record");
    else if (!write_whole_file(cl.out, rec, error)) status = fail(error);
    else printf("%s: %u bytes\n", cl.out.c_str(), static_cast<unsigned>(rec.size()));
  }
  if (owner) DestroyWindow(owner);
  unload_plugin(dll);
  return status;
}

int config_filter(const CommandLine& cl) {
  std::string error;
  PluginDll dll;
  if (!load_audio_filter(dll, cl.filter, error)) return fail(error);
  const FILTER* table = static_cast<const FILTER*>(dll.table);
  if (!table->func_project_save) {
    unload_plugin(dll);
    return fail(cl.filter + ": keeps no project record, so there is nothing to save");
  }
  FilterObject obj;
  int status = 0;
  if (!create_filter_object(obj, dll)) {
    status = fail("cannot make the filter's window (is there a display?)");
  } else if (!filter_init(obj) && obj.fp()->func_init) {
    status = fail(cl.filter + ": func_init failed");
  } else {
    use_interactive_file_dialog();
    settings_window_attach(obj);
    filter_send_message(obj, WM_FILTER_INIT, 0, 0);
    settings_window_run(obj);
    ProjectBytes rec = filter_project_save(obj);
    if (!rec.ok) status = fail(cl.filter + ": gave no project record");
    else if (!write_whole_file(cl.out, rec.data, error)) status = fail(error);
    else printf("%s: %u bytes\nsettings: %s\n", cl.out.c_str(), static_cast<unsigned>(rec.data.size()),
                settings_as_options(obj).c_str());
    filter_shutdown(obj);
  }
  destroy_filter_object(obj);
  unload_plugin(dll);
  return status;
}

}  // namespace

int run_config(const CommandLine& cl) {
  std::string why;
  if (!screen_for_people(why)) return fail("config " + why);
  return cl.plugin.empty() ? config_filter(cl) : config_output(cl);
}
