// Loading the plug-in a command names, with one clear line when the file
// is missing, is no DLL, is the other kind of plug-in, or has a table the
// host cannot use.
#pragma once
#include <string>
#include <vector>

#include "plugin_dll.h"

bool load_audio_filter(PluginDll& dll, const std::string& path, std::string& error);
bool load_output_plugin(PluginDll& dll, const std::string& path, std::string& error);

// Whether one loaded module of this audio filter can serve only one filter
// object: its table keeps ex_data, one record at a fixed place in the
// module (ex_data_ptr) that the editor keeps for that one filter, so a
// second object would share its record and everything behind it. Filters
// without ex_data (the patch bay, whose objects must share one module's
// slots) serve any number.
bool serves_one_object(const PluginDll& dll);

// Further objects of such a filter each get a loaded copy of their own, as
// a user of the editor copies the file under another name: the file is
// copied into a folder that this call makes new under the system's
// temporary folder (never one that existed) and loaded from there. The
// files the DLL keeps beside it come along under their own names: every
// file of its folder whose name is the DLL's base name followed by a
// character that is not a letter or digit (tonebarrow.auf brings
// tonebarrow_bridge64.exe, not tonebarrowx.dll).
// remove_private_copies deletes the files and the folder once every
// copy's module has been freed. The folder's name holds the process id
// ("plughost-copies-PID-N").
struct PrivateCopies {
  std::string folder;
  std::vector<std::string> files;
};
bool load_private_copy(PrivateCopies& copies, PluginDll& dll, const std::string& path, std::string& error);
void remove_private_copies(PrivateCopies& copies);

// A plug-in fault ends the process at once, with the copies still loaded,
// and a loaded DLL cannot be deleted: its folder stays behind. Every run
// of plughost starts by removing the copy folders of runs that are gone
// (no process has their id any more, or it has ended), never those of a
// run still going.
void remove_stale_private_copies();
