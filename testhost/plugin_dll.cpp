#include "plugin_dll.h"

#include "aligned_call.h"

std::string host_path(const std::string& path) {
  if (path.empty() || path[0] != '/') return path;
  std::string out = "Z:" + path;
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

bool load_plugin(PluginDll& dll, const std::string& path, const char* export_name) {
  dll = PluginDll{};
  HMODULE m = LoadLibraryA(host_path(path).c_str());
  if (!m) return false;
  FARPROC get_table = GetProcAddress(m, export_name);
  void* table = get_table ? reinterpret_cast<void*>(plugin_call_as(export_name, get_table)) : nullptr;
  if (!table) {
    FreeLibrary(m);
    return false;
  }
  dll.module = m;
  dll.table = table;
  return true;
}

void unload_plugin(PluginDll& dll) {
  if (dll.module) FreeLibrary(dll.module);
  dll = PluginDll{};
}
