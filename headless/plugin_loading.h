// Loading the plug-in a command names, with one clear line when the file
// is missing, is no DLL, is the other kind of plug-in, or has a table the
// host cannot use.
#pragma once
#include <string>

#include "plugin_dll.h"

bool load_audio_filter(PluginDll& dll, const std::string& path, std::string& error);
bool load_output_plugin(PluginDll& dll, const std::string& path, std::string& error);
