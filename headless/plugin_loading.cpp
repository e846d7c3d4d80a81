#include "plugin_loading.h"

#include <windows.h>

#include "../sdk/host_output.h"
#include "host_files.h"

namespace {

// Why load_plugin refused path (ansi its name as loaded): told apart by
// loading it again ourselves.
std::string why_not(const std::string& path, const std::string& ansi, const char* wanted_export, const char* kind) {
  HMODULE m = LoadLibraryA(ansi.c_str());
  if (!m) return path + ": cannot load it as a 32-bit DLL (error " + std::to_string(GetLastError()) + ")";
  bool has_filter = GetProcAddress(m, "GetFilterTable") != nullptr;
  bool has_output = GetProcAddress(m, "GetOutputPluginTable") != nullptr;
  bool has_wanted = GetProcAddress(m, wanted_export) != nullptr;
  FreeLibrary(m);
  if (has_wanted) return path + ": its " + wanted_export + " answered no table";
  if (has_filter) return path + ": a filter plug-in, not " + kind;
  if (has_output) return path + ": an output plug-in, not " + kind;
  return path + ": not " + kind + " (no " + wanted_export + ")";
}

bool strings_there(int n, LPSTR* names) {
  if (!names) return false;
  for (int i = 0; i < n; ++i)
    if (!names[i]) return false;
  return true;
}

// The DLL is loaded by its ANSI name, as the editor loads it, so the
// plug-in finds itself under the name it would have there; a name without
// an exact ANSI form is refused rather than bent to another file's.
bool load_by_ansi_name(PluginDll& dll, const std::string& path, const char* wanted_export, const char* kind,
                       std::string& error) {
  std::string ansi;
  if (!file_exists(path)) error = path + ": no such file";
  else if (!plugin_path(path, ansi, error)) return false;
  else if (ansi.size() >= MAX_PATH) error = path + ": too long a path to load a plug-in from (at most 259 characters)";
  else if (load_plugin(dll, ansi, wanted_export)) return true;
  else error = why_not(path, ansi, wanted_export, kind);
  return false;
}

}  // namespace

bool load_audio_filter(PluginDll& dll, const std::string& path, std::string& error) {
  if (!load_by_ansi_name(dll, path, "GetFilterTable", "an audio filter", error)) return false;
  const FILTER* t = static_cast<const FILTER*>(dll.table);
  const char* bad = nullptr;
  if (!(t->flag & FILTER_FLAG_AUDIO_FILTER)) bad = "a video filter, not an audio filter";
  else if (!t->func_proc) bad = "its table has no func_proc";
  else if (t->track_n < 0 || t->track_n > 256 || t->check_n < 0 || t->check_n > 256) bad = "its table's counts are out of range";
  else if (t->track_n && (!strings_there(t->track_n, t->track_name) || !t->track_default || !t->track_s || !t->track_e))
    bad = "its table lacks track bar arrays";
  else if (t->check_n && (!strings_there(t->check_n, t->check_name) || !t->check_default))
    bad = "its table lacks check box arrays";
  if (!bad) return true;
  error = path + ": " + bad;
  unload_plugin(dll);
  return false;
}

bool load_output_plugin(PluginDll& dll, const std::string& path, std::string& error) {
  if (!load_by_ansi_name(dll, path, "GetOutputPluginTable", "an output plug-in", error)) return false;
  const OUTPUT_PLUGIN_TABLE* t = static_cast<const OUTPUT_PLUGIN_TABLE*>(dll.table);
  if (t->func_output) return true;
  error = path + ": its table has no func_output";
  unload_plugin(dll);
  return false;
}
