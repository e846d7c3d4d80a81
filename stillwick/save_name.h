// The save name the host's dialog gave, split once per output job into the
// parts every frame's path is built from. Portable: no Win32.
//
// The name is examined byte by byte: the folder part ends with the last
// backslash (0x5C), the extension starts at the last dot (0x2E) of the part
// behind it and keeps its dot. Lives in the job's automatic storage.
#pragma once
#include <stddef.h>

enum {
  PATH_BYTES = 1024,       // save name or frame path, with its NUL
  FILE_NAME_BYTES = 800,   // base name + number text + extension, with its NUL
};

struct SaveName {
  char path[PATH_BYTES];       // the folder part stays at the front; frame names go behind it
  size_t folder_length;        // bytes of the folder part, its last backslash included
  char base[PATH_BYTES];       // the file part in front of the extension
  char extension[PATH_BYTES];  // from the last dot of the file part, or empty
};

// false (and *out untouched) when savefile is null or longer than 1023 bytes.
bool split_save_name(const char* savefile, SaveName* out);
