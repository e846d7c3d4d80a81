// Running plughost.exe from a test (under Wine, as a child process of the
// test program): its exit code and what it printed, and the scratch files
// a test makes and reads. Paths are the build tree's /unix paths.
#pragma once
#include <windows.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

struct PlughostRun {
  DWORD code = 0xFFFFFFFF;
  std::string out, err;
};

// Paths and arguments are UTF-8 here, as plughost keeps them; the helpers
// below open files through the wide API (long paths in the \\?\ form).
std::wstring wide(const std::string& utf8);
std::wstring wide_path(const std::string& path);

// Runs plughost with args; during(process) runs while it does (to drive
// its windows). Gives up after 60 seconds.
PlughostRun run_plughost(const std::vector<std::string>& args,
                         const std::function<void(const PROCESS_INFORMATION&)>& during = nullptr);

// A fresh, empty folder for one test under the build tree.
std::string scratch(const std::string& name);

bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool read_bytes(const std::string& path, std::vector<uint8_t>& out);
bool exists(const std::string& path);
// plughost's temporary files (its "~plughost-" names) left in dir.
std::vector<std::string> temporaries_in(const std::string& dir);
