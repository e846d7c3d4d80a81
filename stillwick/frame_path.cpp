/*
 * Measures the three parts before copying any, so a refused name leaves only the folder text; each
 * call overwrites the file name the previous one wrote.
 */
#include "frame_path.h"

#include <string.h>

bool build_frame_path(SaveName* name, const char* number_text) {
  size_t base = strlen(name->base);
  size_t number = strlen(number_text);
  size_t extension = strlen(name->extension);
  size_t file = base + number + extension;
  char* at = name->path + name->folder_length;
  *at = 0;
  if (file > FILE_NAME_BYTES - 1 || name->folder_length + file > PATH_BYTES - 1) return false;
  memcpy(at, name->base, base);
  memcpy(at + base, number_text, number);
  memcpy(at + base + number, name->extension, extension + 1);
  return true;
}
