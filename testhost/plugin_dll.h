// Loading a plug-in DLL the way the editor does: by path, through its one
// export, keeping the table it returns.
#pragma once
#include <windows.h>

#include <string>

struct PluginDll {
  HMODULE module = nullptr;
  void* table = nullptr;  // what the export returned; owned by the DLL
};

// A user's path as the system should open it. Under Wine "/unix/path"
// becomes "Z:\unix\path" (Wine's drive for the Unix root); on Windows a
// path starting with "/" already means the current drive's root, and every
// path passes as it is. Windows paths pass as they are on both.
std::string host_path(const std::string& path);
// The same for a given answer to "under Wine?", so tests on either system
// check both branches.
std::string host_path_as(const std::string& path, bool under_wine);
// Whether this process runs under Wine: its ntdll exports wine_get_version.
// Asked once, then remembered.
bool running_under_wine();

// Whether the path's file name ends in ext (".auf"), in any letter case, as
// the editor tells its plug-in kinds apart.
bool has_extension(const std::string& path, const char* ext);

// Loads path and calls export_name (taking nothing) through a 4-byte stack.
// Returns false, with nothing loaded, when either step fails or the export
// returns null.
bool load_plugin(PluginDll& dll, const std::string& path, const char* export_name);
void unload_plugin(PluginDll& dll);
