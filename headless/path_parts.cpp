/*
 * Works on the characters of a path and never asks the file system, so the path need not exist.
 */
#include "path_parts.h"

#include <stdio.h>

namespace {

bool drive_relative(const std::string& path) { return path.size() >= 2 && path[1] == ':'; }

}  // namespace

std::string folder_of(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  if (cut == std::string::npos) return drive_relative(path) ? path.substr(0, 2) : ".";
  // "C:\a.txt" has its cut at 2 and gives "C:\"; without the separator, "C:" would mean the
  // drive's current folder.
  if (cut == 0 || (cut == 2 && drive_relative(path))) return path.substr(0, cut + 1);
  return path.substr(0, cut);
}

std::string temporary_beside(const std::string& path, unsigned long pid, unsigned count, uint32_t random,
                             const char* suffix) {
  char name[80];
  snprintf(name, sizeof name, "~plughost-%lu-%u-%08x%s", pid, count, static_cast<unsigned>(random), suffix);
  size_t cut = path.find_last_of("\\/");
  if (cut != std::string::npos) return path.substr(0, cut + 1) + name;
  // "C:a.txt" keeps its "C:", so the temporary file stays on that drive.
  return (drive_relative(path) ? path.substr(0, 2) : std::string()) + name;
}
