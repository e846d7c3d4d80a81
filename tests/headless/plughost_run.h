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
// The same with a copy of the program at exe.
PlughostRun run_plughost_exe(const std::string& exe, const std::vector<std::string>& args,
                             const std::function<void(const PROCESS_INFORMATION&)>& during = nullptr);

// A fresh, empty folder for one test under the build tree.
std::string scratch(const std::string& name);

bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool read_bytes(const std::string& path, std::vector<uint8_t>& out);
bool exists(const std::string& path);
// The file's bytes as a string; empty when it cannot be read.
std::string text_of(const std::string& path);

// A visible top-level window of process pi with class cls and, when given,
// caption text (other test programs may show windows of the same class):
// window_of looks once, wait_for_window for up to 10 seconds.
HWND window_of(const PROCESS_INFORMATION& pi, const char* cls, const char* caption = nullptr);
HWND wait_for_window(const PROCESS_INFORMATION& pi, const char* cls, const char* caption = nullptr);
// plughost's temporary files (its "~plughost-" names) left in dir.
std::vector<std::string> temporaries_in(const std::string& dir);
