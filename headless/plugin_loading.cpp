#include "plugin_loading.h"

#include <windows.h>
#include <string.h>

#include "../sdk/host_filter.h"
#include "../sdk/host_output.h"
#include "host_files.h"

namespace {

// Why load_plugin refused path (ansi its name as loaded): told apart by
// loading it again ourselves.
std::string why_not(const std::string& path, const std::string& ansi, const char* wanted_export, const char* kind) {
  HMODULE m = LoadLibraryA(ansi.c_str());
  if (!m) return path + ": cannot load it as a 32-bit DLL (error " + std::to_string(GetLastError()) + ")";
  bool has_filter = GetProcAddress(m, "GetFilterTable") != nullptr;
  bool has_output = GetProcAddress(m, "GetOutputPluginTable") != nullptr;
  bool has_wanted = GetProcAddress(m, wanted_export) != nullptr;
  FreeLibrary(m);
  if (has_wanted) return path + ": its " + wanted_export + " answered no table";
  if (has_filter) return path + ": a filter plug-in, not " + kind;
  if (has_output) return path + ": an output plug-in, not " + kind;
  return path + ": not " + kind + " (no " + wanted_export + ")";
}

bool strings_there(int n, LPSTR* names) {
  if (!names) return false;
  for (int i = 0; i < n; ++i)
    if (!names[i]) return false;
  return true;
}

// The DLL is loaded by its ANSI name, as the editor loads it, so the
// plug-in finds itself under the name it would have there; a name without
// an exact ANSI form is refused rather than bent to another file's.
bool load_by_ansi_name(PluginDll& dll, const std::string& path, const char* wanted_export, const char* kind,
                       std::string& error) {
  std::string ansi;
  if (!file_exists(path)) error = path + ": no such file";
  else if (!plugin_path(path, ansi, error)) return false;
  else if (ansi.size() >= MAX_PATH) error = path + ": too long a path to load a plug-in from (at most 259 characters)";
  else if (load_plugin(dll, ansi, wanted_export)) return true;
  else error = why_not(path, ansi, wanted_export, kind);
  return false;
}

}  // namespace

bool load_audio_filter(PluginDll& dll, const std::string& path, std::string& error) {
  if (!load_by_ansi_name(dll, path, "GetFilterTable", "an audio filter", error)) return false;
  const FILTER* t = static_cast<const FILTER*>(dll.table);
  const char* bad = nullptr;
  if (!(t->flag & FILTER_FLAG_AUDIO_FILTER)) bad = "a video filter, not an audio filter";
  else if (!t->func_proc) bad = "its table has no func_proc";
  else if (t->track_n < 0 || t->track_n > 256 || t->check_n < 0 || t->check_n > 256) bad = "its table's counts are out of range";
  else if (t->track_n && (!strings_there(t->track_n, t->track_name) || !t->track_default || !t->track_s || !t->track_e))
    bad = "its table lacks track bar arrays";
  else if (t->check_n && (!strings_there(t->check_n, t->check_name) || !t->check_default))
    bad = "its table lacks check box arrays";
  if (!bad) return true;
  error = path + ": " + bad;
  unload_plugin(dll);
  return false;
}

bool load_output_plugin(PluginDll& dll, const std::string& path, std::string& error) {
  if (!load_by_ansi_name(dll, path, "GetOutputPluginTable", "an output plug-in", error)) return false;
  const OUTPUT_PLUGIN_TABLE* t = static_cast<const OUTPUT_PLUGIN_TABLE*>(dll.table);
  if (t->func_output) return true;
  error = path + ": its table has no func_output";
  unload_plugin(dll);
  return false;
}

bool serves_one_object(const PluginDll& dll) {
  const FILTER* t = static_cast<const FILTER*>(dll.table);
  return (t->flag & FILTER_FLAG_EX_DATA) && t->ex_data_ptr && t->ex_data_size > 0;
}

namespace {

const char copies_prefix[] = "plughost-copies-";

// A folder of this run's own: CreateDirectory fails for one that exists,
// so a name another run (or anything else) holds is never used.
bool make_copy_folder(PrivateCopies& copies, std::string& error) {
  if (!copies.folder.empty()) return true;
  char temp[MAX_PATH + 1];
  DWORD n = GetTempPathA(sizeof temp, temp);
  if (n == 0 || n > MAX_PATH) {
    error = "no temporary folder for a private copy of a filter";
    return false;
  }
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string f = std::string(temp) + copies_prefix + std::to_string(GetCurrentProcessId()) + "-" +
                    std::to_string(GetTickCount() + attempt);
    if (CreateDirectoryA(f.c_str(), nullptr)) {
      copies.folder = f;
      return true;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  error = std::string("cannot make a folder for private copies under ") + temp + " (error " +
          std::to_string(GetLastError()) + ")";
  return false;
}

std::string file_name_of(const std::string& path) {
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool is_letter_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The files beside the DLL that belong to it: those whose names start with
// its base name (case ignored) followed by anything but a letter or digit,
// as tonebarrow_bridge64.exe beside tonebarrow.auf; the DLL itself is not
// one. Copied once into the folder, under their own names, since the
// plug-in looks for them there by those names.
bool copy_companions(PrivateCopies& copies, const std::string& path, std::string& error) {
  const std::string source = host_path(path), name = file_name_of(source);
  const std::string dir = source.substr(0, source.size() - name.size());
  const std::string base = name.substr(0, name.find_last_of('.'));
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA((dir + base + "*").c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return true;
  bool ok = true;
  do {
    const std::string f = d.cFileName;
    if ((d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || f.size() <= base.size() || _stricmp(f.c_str(), name.c_str()) == 0 ||
        _strnicmp(f.c_str(), base.c_str(), base.size()) != 0 || is_letter_or_digit(f[base.size()]))
      continue;
    const std::string copy = copies.folder + "\\" + f;
    if (CopyFileA((dir + f).c_str(), copy.c_str(), TRUE)) copies.files.push_back(copy);
    else if (GetLastError() != ERROR_FILE_EXISTS) {
      error = path + ": cannot copy " + f + " beside its private copy (error " + std::to_string(GetLastError()) + ")";
      ok = false;
    }
  } while (ok && FindNextFileA(h, &d));
  FindClose(h);
  return ok;
}

}  // namespace

bool load_private_copy(PrivateCopies& copies, PluginDll& dll, const std::string& path, std::string& error) {
  if (!make_copy_folder(copies, error)) return false;
  // A name of its own too, so no loader takes it for the module already loaded.
  std::string copy = copies.folder + "\\" + std::to_string(copies.files.size() + 2) + "-" + file_name_of(path);
  if (!CopyFileA(host_path(path).c_str(), copy.c_str(), TRUE)) {
    error = path + ": cannot copy it for a second filter object (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  copies.files.push_back(copy);
  if (!copy_companions(copies, path, error)) return false;
  if (!load_audio_filter(dll, copy, error)) {
    error = path + ": its private copy did not load: " + error;
    return false;
  }
  return true;
}

void remove_private_copies(PrivateCopies& copies) {
  for (const std::string& f : copies.files) DeleteFileA(f.c_str());
  if (!copies.folder.empty()) RemoveDirectoryA(copies.folder.c_str());
  copies = PrivateCopies{};
}

namespace {

// The process id in a copy folder's name, "plughost-copies-PID-N"; 0 for
// any other name.
DWORD pid_of_copy_folder(const char* name) {
  const size_t n = sizeof copies_prefix - 1;
  if (strncmp(name, copies_prefix, n) != 0) return 0;
  const char* p = name + n;
  DWORD pid = 0;
  for (; *p >= '0' && *p <= '9'; ++p) pid = pid * 10 + static_cast<DWORD>(*p - '0');
  if (*p++ != '-' || !*p) return 0;
  for (; *p; ++p)
    if (*p < '0' || *p > '9') return 0;
  return pid;
}

// Only a process known to be gone: no process has the id, or the one that
// has it has ended. One we may not open (another user's) counts as alive.
bool process_gone(DWORD pid) {
  if (pid == GetCurrentProcessId()) return false;
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!h) return GetLastError() == ERROR_INVALID_PARAMETER;
  const bool ended = WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
  CloseHandle(h);
  return ended;
}

void remove_folder_of_files(const std::string& folder) {
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &d);
  if (h != INVALID_HANDLE_VALUE) {
    do
      if (!(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((folder + "\\" + d.cFileName).c_str());
    while (FindNextFileA(h, &d));
    FindClose(h);
  }
  RemoveDirectoryA(folder.c_str());
}

}  // namespace

void remove_stale_private_copies() {
  char temp[MAX_PATH + 1];
  DWORD n = GetTempPathA(sizeof temp, temp);
  if (n == 0 || n > MAX_PATH) return;
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA((std::string(temp) + copies_prefix + "*").c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return;
  std::vector<std::string> stale;
  do {
    const DWORD pid = pid_of_copy_folder(d.cFileName);
    if ((d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && pid && process_gone(pid))
      stale.push_back(std::string(temp) + d.cFileName);
  } while (FindNextFileA(h, &d));
  FindClose(h);
  for (const std::string& f : stale) remove_folder_of_files(f);
}
