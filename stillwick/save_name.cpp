/*
 * Finds the split points of a save name in two forward scans, and writes to out only once the
 * length is known to fit.
 */
#include "save_name.h"

#include <string.h>

bool split_save_name(const char* savefile, SaveName* out) {
  if (!savefile) return false;
  size_t length = 0;
  while (length < PATH_BYTES && savefile[length]) ++length;
  if (length == PATH_BYTES) return false;

  size_t file_at = 0;
  for (size_t i = 0; i < length; ++i)
    if (savefile[i] == '\\') file_at = i + 1;
  size_t extension_at = length;
  // Starting at file_at ignores dots in folder names: "a.b\c" leaves extension_at at length, so
  // the extension is empty.
  for (size_t i = file_at; i < length; ++i)
    if (savefile[i] == '.') extension_at = i;

  memcpy(out->path, savefile, length + 1);
  out->folder_length = file_at;
  memcpy(out->base, savefile + file_at, extension_at - file_at);
  out->base[extension_at - file_at] = 0;
  memcpy(out->extension, savefile + extension_at, length - extension_at + 1);
  return true;
}
