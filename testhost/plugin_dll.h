// Loading a plug-in DLL the way the editor does: by path, through its one
// export, keeping the table it returns.
#pragma once
#include <windows.h>

#include <string>

struct PluginDll {
  HMODULE module = nullptr;
  void* table = nullptr;  // what the export returned; owned by the DLL
};

// "/unix/path" -> "Z:\unix\path"; Windows paths pass as they are.
std::string host_path(const std::string& path);

// Loads path and calls export_name (taking nothing) through a 4-byte stack.
// Returns false, with nothing loaded, when either step fails or the export
// returns null.
bool load_plugin(PluginDll& dll, const std::string& path, const char* export_name);
void unload_plugin(PluginDll& dll);
