/*
 * Starts the program as a child process with its output and error streams sent to two files, waits
 * for it to end and hands back its exit code and both texts. The file helpers around this turn
 * their UTF-8 paths into wide ones through wide_path before they reach Windows. The window
 * searches match on the child's process id, so a test calls them from the during callback, while
 * the child is still running.
 */
#include "plughost_run.h"

#include <stdio.h>
#include <string.h>

#include "plugin_dll.h"

std::wstring wide(const std::string& utf8) {
  // This call only measures. The length is passed explicitly, so n counts no closing zero, and an
  // empty string gives 0 and an empty result.
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &w[0], n);
  return w;
}

// MAX_PATH is 260, so the long form starts at 248 characters, the length at which CreateDirectoryW
// refuses a plain path.
std::wstring wide_path(const std::string& path) {
  std::wstring w = wide(host_path(path));
  // The tests' paths are full ones with backslashes once mapped.
  return w.size() >= MAX_PATH - 12 ? L"\\\\?\\" + w : w;
}

namespace {

// An empty argument has to become a pair of quotes, or it would vanish from the command line and
// shift the arguments after it.
std::string quoted(const std::string& a) {
  if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) return a;
  std::string q = "\"";
  for (char c : a) q += c == '"' ? std::string("\\\"") : std::string(1, c);
  return q + "\"";
}

HANDLE inheritable_file(const std::string& path) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  return CreateFileW(wide_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
}

std::string slurp(const std::string& path) {
  std::vector<uint8_t> b;
  read_bytes(path, b);
  return std::string(b.begin(), b.end());
}

void remove_tree(const std::string& dir) {
  WIN32_FIND_DATAW fd;
  std::wstring base = wide_path(dir) + L"\\";
  HANDLE h = FindFirstFileW((base + L"*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((base + fd.cFileName).c_str());
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

}  // namespace

PlughostRun run_plughost(const std::vector<std::string>& args,
                         const std::function<void(const PROCESS_INFORMATION&)>& during) {
  return run_plughost_exe(PLUGHOST_EXE, args, during);
}

PlughostRun run_plughost_exe(const std::string& exe, const std::vector<std::string>& args,
                             const std::function<void(const PROCESS_INFORMATION&)>& during) {
  // Counts the runs within this test program, so that a later run does not overwrite the output
  // files of an earlier one.
  static int count = 0;
  std::string dir = SCRATCH_DIR;
  CreateDirectoryW(wide_path(dir).c_str(), nullptr);
  // Named by process too: several test programs share the folder under ctest -j.
  std::string run = dir + "/run" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++count);
  std::string out_path = run + ".stdout", err_path = run + ".stderr";
  HANDLE out = inheritable_file(out_path), err = inheritable_file(err_path);
  std::string line = quoted(host_path(exe));
  for (const std::string& a : args) line += " " + quoted(a);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi = {};
  // UTF-16 all the way, as a user's shell starts it.
  std::wstring cmd = wide(line);
  // CreateProcessW may write into the command line it is given, so it gets a writable buffer with
  // its own closing zero.
  cmd.push_back(0);
  PlughostRun r;
  BOOL started = CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  // The child holds its own inherited handles by now. Closing these before the early return
  // releases them whether or not it started.
  CloseHandle(out);
  CloseHandle(err);
  if (!started) {
    r.err = "could not start plughost.exe";
    return r;
  }
  // The wait below starts only when during returns, so the time it takes is not part of the 60
  // seconds.
  if (during) during(pi);
  if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) {
    // A child that runs too long reports exit code 99. TerminateProcess returns before the process
    // is gone, hence the second wait: asked too early, GetExitCodeProcess would say STILL_ACTIVE.
    TerminateProcess(pi.hProcess, 99);
    WaitForSingleObject(pi.hProcess, 5000);
  }
  GetExitCodeProcess(pi.hProcess, &r.code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  r.out = slurp(out_path);
  r.err = slurp(err_path);
  return r;
}

std::string scratch(const std::string& name) {
  std::string root = SCRATCH_DIR;
  CreateDirectoryW(wide_path(root).c_str(), nullptr);
  std::string dir = root + "/" + name;
  CreateDirectoryW(wide_path(dir).c_str(), nullptr);
  remove_tree(dir);
  return dir;
}

bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = _wfopen(wide_path(path).c_str(), L"wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose writes out what is still buffered, so a full disk may show only here. The file is
  // closed even after a short write.
  return fclose(f) == 0 && ok;
}

bool read_bytes(const std::string& path, std::vector<uint8_t>& out) {
  out.clear();
  FILE* f = _wfopen(wide_path(path).c_str(), L"rb");
  if (!f) return false;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  fclose(f);
  return true;
}

bool exists(const std::string& path) { return GetFileAttributesW(wide_path(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string text_of(const std::string& path) {
  std::vector<uint8_t> b;
  read_bytes(path, b);
  return std::string(b.begin(), b.end());
}

namespace {

struct WindowSearch {
  DWORD pid;
  const char* cls;
  const char* caption;
  HWND found;
};

BOOL CALLBACK find_window(HWND w, LPARAM lp) {
  auto* s = reinterpret_cast<WindowSearch*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  char cls[64] = {}, text[64] = {};
  GetClassNameA(w, cls, sizeof cls);
  GetWindowTextA(w, text, sizeof text);
  if (pid == s->pid && strcmp(cls, s->cls) == 0 && IsWindowVisible(w) && (!s->caption || strcmp(text, s->caption) == 0)) {
    s->found = w;
    // FALSE ends the enumeration, so the first match is the one kept.
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND window_of(const PROCESS_INFORMATION& pi, const char* cls, const char* caption) {
  WindowSearch s{pi.dwProcessId, cls, caption, nullptr};
  EnumWindows(find_window, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

HWND wait_for_window(const PROCESS_INFORMATION& pi, const char* cls, const char* caption) {
  // 200 looks with 50 ms after each make the 10 seconds. A window that is already there is
  // returned without a sleep.
  for (int i = 0; i < 200; ++i, Sleep(50))
    if (HWND w = window_of(pi, cls, caption)) return w;
  return nullptr;
}

std::vector<std::string> temporaries_in(const std::string& dir) {
  std::vector<std::string> found;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((wide_path(dir) + L"\\~plughost-*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return found;
  do {
    std::wstring n = fd.cFileName;
    found.push_back(std::string(n.begin(), n.end()));  // plughost's own names are ASCII
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return found;
}
