/*
 * Builds a folder path level by level, deletes the files an earlier run left there, and lists
 * files by name; subfolders are neither deleted nor listed.
 */
#include "scratch_folder.h"

#include <windows.h>

#include "plugin_dll.h"

namespace {

void make_folders(const std::string& path) {
  // CreateDirectoryA makes one level only, so each prefix is made in turn. The search starts at 3
  // to skip the drive's "Z:\"; a level that already exists just fails and is ignored.
  for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
    CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
  CreateDirectoryA(path.c_str(), nullptr);
}

}  // namespace

std::string scratch_folder(const std::string& name) {
  std::string folder = host_path(STILLWICK_SCRATCH) + "\\" + name;
  make_folders(folder);
  for (const std::string& f : files_in(folder)) DeleteFileA((folder + "\\" + f).c_str());
  return folder;
}

std::set<std::string> files_in(const std::string& folder) {
  std::set<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.insert(found.cFileName);
  } while (FindNextFileA(h, &found));
  FindClose(h);
  return names;
}
