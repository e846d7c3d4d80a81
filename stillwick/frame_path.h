// One frame's path: the save name's folder part, its base name, the frame's
// number text and its extension. Portable: no Win32.
#pragma once
#include "save_name.h"

// Writes the file name behind the folder part in name->path. false, with
// the path left as the folder part alone, when the file name would pass 799
// bytes or the whole path 1023: the caller skips that frame.
bool build_frame_path(SaveName* name, const char* number_text);
