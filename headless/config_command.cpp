// plughost config: the settings dialog of an output plug-in (func_config,
// modal inside the call) or the settings window of a filter object (shown
// until the user closes it), then the record saved. Needs a display.
// A person drives these windows and every window the plug-in opens from
// them, on any of its threads, so the test host's modal watch (which
// closes any window no script asked for) is off; the calls keep every
// other check. With --press nobody drives anything: the filter's buttons
// are pressed as the editor passes a click on (WM_COMMAND
// MID_FILTER_BUTTON + N), the editor's file dialog is answered from
// --choose, and a message box the filter shows is plughost's to report
// (plugin_messages.h), as in audio.
#include <windows.h>

#include "code_pages.h"
#include "commands.h"
#include "filter_host.h"
#include "host_failure.h"
#include "host_files.h"
#include "modal_script.h"
#include "output_host.h"
#include "plugin_loading.h"
#include "plugin_messages.h"
#include "project_file.h"
#include "screen_check.h"
#include "settings_window.h"
#include "wav_file.h"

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

// --dialog-text, --dialog-check: the dialog func_config shows is filled in
// and OKed through the test host's modal script, as a user would; a control
// that is not there, or a dialog that stays open after OK (the plug-in
// refused what it was given, and said why in a box plugin_messages
// reports), is cancelled and the reason kept in error.
void fill_dialog_then_ok(const CommandLine& cl, std::string& error) {
  modal_expect([&cl, &error](HWND dlg) {
    std::string ansi;  // the dialog is the plug-in's: its texts are ANSI
    for (const ControlText& t : cl.dialog_texts)
      if (!GetDlgItem(dlg, t.id)) error = "--dialog-text " + std::to_string(t.id) + ": the dialog has no such control";
      else if (!utf8_to_ansi_exact(t.text, ansi))
        error = "--dialog-text " + std::to_string(t.id) + ": the text has no exact form in the system's code page";
    for (const IndexValue& c : cl.dialog_checks)
      if (!GetDlgItem(dlg, c.index)) error = "--dialog-check " + std::to_string(c.index) + ": the dialog has no such control";
    if (!GetDlgItem(dlg, IDOK)) error = "its dialog has no OK button (id 1)";
    if (error.empty()) {
      for (const ControlText& t : cl.dialog_texts) {
        std::string ansi;  // checked above
        utf8_to_ansi_exact(t.text, ansi);
        modal_set_text(dlg, t.id, ansi);
      }
      for (const IndexValue& c : cl.dialog_checks) modal_set_check(dlg, c.index, c.value != 0);
      modal_press(dlg, IDOK);
      if (IsWindow(dlg) && IsWindowVisible(dlg)) error = "its dialog did not take these settings";
    }
    if (!error.empty() && IsWindow(dlg)) EndDialog(dlg, IDCANCEL);
  });
}

int config_output(const CommandLine& cl) {
  std::string error;
  PluginDll dll;
  if (!load_output_plugin(dll, cl.plugin, error)) return fail(error);
  OUTPUT_PLUGIN_TABLE* t = output_table(dll);
  const bool filled = !cl.dialog_texts.empty() || !cl.dialog_checks.empty();
  if (!filled) modal_watch_enable(false);  // a person answers the dialog
  int status = 0;
  HWND owner = nullptr;
  if (!t->func_config) status = fail(cl.plugin + ": has no settings dialog");
  else if (!t->func_config_get) status = fail(cl.plugin + ": keeps no settings record");
  else if (!(owner = owner_window())) status = fail("cannot make a window (is there a display?)");
  else if (filled) {
    fill_dialog_then_ok(cl, error);
    output_config(dll, owner);
    // An action left unused would be a test's failure; here it is the user's line.
    HostFailureSink before = host_failure_sink([](const std::string&) {});
    if (modal_finish().actions_run == 0) error = "it showed no dialog";
    host_failure_sink(before);
    if (plugin_spoke()) status = fail(plugin_message_line() + "; " + cl.out + " not written");
    else if (!error.empty()) status = fail(cl.plugin + ": " + error + "; " + cl.out + " not written");
  } else if (!output_config(dll, owner)) {
    status = fail(cl.plugin + ": settings dialog cancelled or failed; nothing saved");
  }
  if (status == 0) {
    std::vector<uint8_t> rec = output_config_get(dll);
    if (rec.empty()) status = fail(cl.plugin + ": gave an empty settings record");
    else if (!write_whole_file(cl.out, rec, error)) status = fail(error);
    else print_out("%s: %u bytes\n", cl.out.c_str(), static_cast<unsigned>(rec.size()));
  }
  if (owner) DestroyWindow(owner);
  unload_plugin(dll);
  return status;
}

// Each --press in order, the editor's load-name dialog answered by the
// test host's service from the next --choose (made full, and a /unix path
// as a Windows path, as the editor's dialog would give it). Answers 0, or
// fail's status.
int press_buttons(FilterObject& obj, const CommandLine& cl) {
  const FILTER* fp = obj.fp();
  size_t next_choice = 0;
  for (int n : cl.presses) {
    const std::string press = "--press " + std::to_string(n);
    if (n >= fp->check_n) return fail(cl.filter + ": " + press + ": it has " + std::to_string(fp->check_n) + " checks");
    if (fp->check_default[n] >= 0) return fail(cl.filter + ": " + press + ": its check " + std::to_string(n) + " is a check box, not a button");
    host_script.load_chosen = next_choice < cl.choices.size();
    host_script.load_name.clear();
    std::string error, as_given;
    if (host_script.load_chosen &&
        (!plugin_path(cl.choices[next_choice], as_given, error) ||
         !plugin_path(full_path(cl.choices[next_choice]), host_script.load_name, error)))
      return fail("--choose " + error);
    const int asked = host_script.load_name_calls;
    filter_send_message(obj, WM_COMMAND, MID_FILTER_BUTTON + n, 0);
    if (plugin_spoke()) return fail(plugin_message_line() + "; " + cl.out + " not written");
    if (host_script.load_name_calls > asked) {
      if (!host_script.load_chosen) return fail(cl.filter + ": " + press + " asks for a file: give --choose PATH after it");
      ++next_choice;
    }
  }
  if (next_choice < cl.choices.size())
    return fail("--choose " + cl.choices[next_choice] + ": no file dialog was shown for it");
  return 0;
}

// The audio rate the filter's project gets from the host (get_file_info):
// --rate, or --in's; 44100 when neither is given. 0 with error set.
int project_rate(const CommandLine& cl, std::string& error) {
  if (cl.rate) return cl.rate;
  if (cl.in.empty()) return 44100;
  HANDLE in = open_input_handle(cl.in, error);
  if (!in) return 0;
  ByteSource src;
  WavReader reader;
  WavStatus ws = handle_source(in, src) ? wav_open(reader, src) : WAV_READ_FAILED;
  CloseHandle(in);
  if (ws == WAV_OK) return static_cast<int>(reader.format.rate);
  error = cl.in + ": " + wav_status_text(ws);
  return 0;
}

int config_filter(const CommandLine& cl) {
  std::string error;
  host_script.audio_rate = project_rate(cl, error);
  if (!host_script.audio_rate) return fail(error);
  PluginDll dll;
  if (!load_audio_filter(dll, cl.filter, error)) return fail(error);
  const FILTER* table = static_cast<const FILTER*>(dll.table);
  if (!table->func_project_save) {
    unload_plugin(dll);
    return fail(cl.filter + ": keeps no project record, so there is nothing to save");
  }
  const bool interactive = cl.presses.empty();
  if (interactive) modal_watch_enable(false);
  FilterObject obj;
  ProjectBytes rec;
  std::string settings;
  int status = 0;
  if (!create_filter_object(obj, dll)) {
    status = fail("cannot make the filter's window (is there a display?)");
  } else if (!filter_init(obj) && obj.fp()->func_init) {
    status = fail(cl.filter + ": func_init failed");
  } else {
    if (interactive) {
      use_interactive_file_dialog();
      settings_window_attach(obj);
    }
    filter_send_message(obj, WM_FILTER_INIT, 0, 0);
    if (!cl.project_in.empty() && !load_project_file(obj, cl.filter, cl.project_in, error)) status = fail(error);
    else if (plugin_spoke()) status = fail(plugin_message_line() + "; " + cl.out + " not written");
    else if (interactive) settings_window_run(obj);
    else status = press_buttons(obj, cl);
    if (status == 0) {
      rec = filter_project_save(obj);
      settings = settings_as_options(obj);
      if (!rec.ok) status = fail(cl.filter + ": gave no project record");
    }
    filter_shutdown(obj);
  }
  destroy_filter_object(obj);
  unload_plugin(dll);
  // Written only once the filter has ended: a box it shows at its end
  // (a helper that failed to close its effect) fails the command too.
  if (status == 0 && plugin_spoke()) status = fail(plugin_message_line() + "; " + cl.out + " not written");
  else if (status == 0 && !write_whole_file(cl.out, rec.data, error)) status = fail(error);
  else if (status == 0)
    print_out("%s: %u bytes\nsettings: %s\n", cl.out.c_str(), static_cast<unsigned>(rec.data.size()), settings.c_str());
  return status;
}

}  // namespace

int run_config(const CommandLine& cl) {
  // --press and --dialog-* need nobody at the screen; the windows a person
  // must answer do.
  const bool person = cl.plugin.empty() ? cl.presses.empty() : cl.dialog_texts.empty() && cl.dialog_checks.empty();
  std::string why;
  if (person && !screen_for_people(why)) return fail("config " + why);
  return cl.plugin.empty() ? config_filter(cl) : config_output(cl);
}
