// Empty folders for the files a test makes the plug-in write, under the
// build tree, named by Windows paths (Z:\...), and what appears in them.
#pragma once
#include <set>
#include <string>

// SCRATCH\name, emptied (files only) or made.
std::string scratch_folder(const std::string& name);
// Names of the files in folder (no folders, no "." or "..").
std::set<std::string> files_in(const std::string& folder);
