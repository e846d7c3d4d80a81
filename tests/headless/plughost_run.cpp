#include "plughost_run.h"

#include <stdio.h>

#include "plugin_dll.h"

namespace {

std::string quoted(const std::string& a) {
  if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) return a;
  std::string q = "\"";
  for (char c : a) q += c == '"' ? std::string("\\\"") : std::string(1, c);
  return q + "\"";
}

HANDLE inheritable_file(const std::string& path) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  return CreateFileA(host_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
}

std::string slurp(const std::string& path) {
  std::vector<uint8_t> b;
  read_bytes(path, b);
  return std::string(b.begin(), b.end());
}

void remove_tree(const std::string& dir) {
  WIN32_FIND_DATAA fd;
  std::string base = host_path(dir) + "\\";
  HANDLE h = FindFirstFileA((base + "*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((base + fd.cFileName).c_str());
  } while (FindNextFileA(h, &fd));
  FindClose(h);
}

}  // namespace

PlughostRun run_plughost(const std::vector<std::string>& args,
                         const std::function<void(const PROCESS_INFORMATION&)>& during) {
  static int count = 0;
  std::string dir = SCRATCH_DIR;
  CreateDirectoryA(host_path(dir).c_str(), nullptr);
  // Named by process too: several test programs share the folder under ctest -j.
  std::string run = dir + "/run" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++count);
  std::string out_path = run + ".stdout", err_path = run + ".stderr";
  HANDLE out = inheritable_file(out_path), err = inheritable_file(err_path);
  std::string line = quoted(host_path(PLUGHOST_EXE));
  for (const std::string& a : args) line += " " + quoted(a);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi = {};
  std::vector<char> cmd(line.begin(), line.end());
  cmd.push_back(0);
  PlughostRun r;
  BOOL started = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  CloseHandle(out);
  CloseHandle(err);
  if (!started) {
    r.err = "could not start plughost.exe";
    return r;
  }
  if (during) during(pi);
  if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) {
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
  CreateDirectoryA(host_path(root).c_str(), nullptr);
  std::string dir = root + "/" + name;
  CreateDirectoryA(host_path(dir).c_str(), nullptr);
  remove_tree(dir);
  return dir;
}

bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(host_path(path).c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

bool read_bytes(const std::string& path, std::vector<uint8_t>& out) {
  out.clear();
  FILE* f = fopen(host_path(path).c_str(), "rb");
  if (!f) return false;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  fclose(f);
  return true;
}

bool exists(const std::string& path) { return GetFileAttributesA(host_path(path).c_str()) != INVALID_FILE_ATTRIBUTES; }
