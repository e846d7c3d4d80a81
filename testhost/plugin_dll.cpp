/*
 * Loads a plug-in and fetches its table, undoing the load when a later step fails, and holds the
 * path helpers for it. load_plugin turns the path into one the system can open, then runs
 * LoadLibrary, the export and, on failure, FreeLibrary through plugin_call_as. The table lives in
 * the module, so unload_plugin drops both pointers together.
 */
#include "plugin_dll.h"

#include <string.h>

#include "aligned_call.h"

bool running_under_wine() {
  static const bool wine = [] {
    HMODULE nt = GetModuleHandleA("ntdll.dll");
    return nt && GetProcAddress(nt, "wine_get_version") != nullptr;
  }();
  return wine;
}

bool has_extension(const std::string& path, const char* ext) {
  const size_t n = strlen(ext);
  // The length test comes first, since a shorter path would put the pointer before its start.
  return path.size() >= n && _stricmp(path.c_str() + path.size() - n, ext) == 0;
}

std::string host_path(const std::string& path) { return host_path_as(path, running_under_wine()); }

std::string host_path_as(const std::string& path, bool under_wine) {
  if (!under_wine || path.empty() || path[0] != '/') return path;
  std::string out = "Z:" + path;
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

namespace {

// DllMain runs inside LoadLibrary and FreeLibrary: entered through the
// checked call too, so a fault or a message box in it is named and caught.
HMODULE __cdecl load_library(const char* path) { return LoadLibraryA(path); }
BOOL __cdecl free_library(HMODULE m) { return FreeLibrary(m); }

}  // namespace

bool load_plugin(PluginDll& dll, const std::string& path, const char* export_name) {
  // Whatever dll held is forgotten here, not unloaded, so the caller unloads it beforehand.
  dll = PluginDll{};
  std::string where = host_path(path);
  auto m = reinterpret_cast<HMODULE>(plugin_call_as("DllMain (loading)", load_library, where.c_str()));
  if (!m) return false;
  FARPROC get_table = GetProcAddress(m, export_name);
  void* table = get_table ? reinterpret_cast<void*>(plugin_call_as(export_name, get_table)) : nullptr;
  if (!table) {
    plugin_call_as("DllMain (unloading)", free_library, m);
    return false;
  }
  dll.module = m;
  dll.table = table;
  return true;
}

void unload_plugin(PluginDll& dll) {
  // An empty PluginDll is passed over, so a second unload does nothing.
  if (dll.module) plugin_call_as("DllMain (unloading)", free_library, dll.module);
  dll = PluginDll{};
}
