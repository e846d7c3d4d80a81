// Parts of a user's path, by its text alone (either separator, drive
// letters, shares), for the output side of plughost. Portable: no Win32.
#pragma once
#include <stdint.h>

#include <string>

// The folder a file of path is in: the text before its last separator,
// the separator kept for a root ("C:\", "/"); "." when path has no folder
// part, and the drive ("C:") for a drive-relative name.
std::string folder_of(const std::string& path);

// A temporary file's name in path's folder, written the way path writes
// it: "~plughost-PID-COUNT-RANDOM" + suffix (".part", ".new").
std::string temporary_beside(const std::string& path, unsigned long pid, unsigned count, uint32_t random,
                             const char* suffix);
