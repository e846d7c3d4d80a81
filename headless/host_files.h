// Files as the commands use them (Windows side): paths as the user wrote
// them, in UTF-8 (Windows paths, or /unix paths that Wine maps to Z:),
// opened through the wide API (any name, and long paths in the \\?\ form),
// whole small files read at once, and outputs written under a temporary
// name and renamed into place only once complete, so no half-written file
// is left.
#pragma once
#include <windows.h>

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "byte_stream.h"
#include "path_parts.h"

// path as the wide calls take it: mapped as host_path does, and from
// MAX_PATH - 12 characters on (the shortest limit, CreateDirectory's) made
// full and given the \\?\ prefix.
std::wstring system_path(const std::string& path);

// path made full against the current folder (a /unix path mapped as
// host_path does), as a file dialog gives a chosen file; path itself when
// the system cannot make it full.
std::string full_path(const std::string& path);

// path in the ANSI code page for a plug-in or Lua, mapped as host_path
// does: false, with error set, when the name has no exact form there.
bool plugin_path(const std::string& path, std::string& out, std::string& error);

bool file_exists(const std::string& path);
bool is_directory(const std::string& path);

// Opens path for binary reading; null with error set ("X: no such file").
FILE* open_input(const std::string& path, std::string& error);

// The audio command's streams, straight over Win32 handles: each read or
// write is one ReadFile or WriteFile into or out of the caller's bytes, and
// no C run-time lock is taken, so the file thread holds none when a failed
// plug-in call ends the process (ExitProcess) under it.
// open_input_handle: null (not INVALID_HANDLE_VALUE) with error set; the
// caller closes it (CloseHandle). handle_source measures the size once.
HANDLE open_input_handle(const std::string& path, std::string& error);
bool handle_source(HANDLE h, ByteSource& out);
ByteSink handle_sink(HANDLE h);

// A small file (records, scripts) read whole; at most max_bytes.
bool read_whole_file(const std::string& path, std::vector<uint8_t>& out, std::string& error,
                     size_t max_bytes = 64u << 20);

// An output in progress: written to a temporary file of path's folder,
// which the system deletes when the handle closes, however the process
// ends (the test host ends it at once when a plug-in faults).
// commit_output links the finished bytes to a second temporary name and
// renames that over path; a failed or abandoned output just closes (the
// destructor does so on an early return). Both temporary names are made
// for this run ("~plughost-PID-N-RANDOM.part" and ".new") and created only
// where no file is (CREATE_NEW, another name on a collision), so no file
// of the user's is ever replaced but path itself.
struct OutputFile {
  std::string path, temp;
  FILE* f = nullptr;
  HANDLE handle = nullptr;  // f's own handle, for handle_sink; closed with f
  ~OutputFile();
};
bool begin_output(OutputFile& o, const std::string& path, std::string& error);
bool commit_output(OutputFile& o, std::string& error);
void discard_output(OutputFile& o);

// The whole of bytes written to path the same way.
bool write_whole_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

// The names of the image files in dir (by extension), in natural order
// (natural_order.h), each joined to dir.
bool list_images(const std::string& dir, std::vector<std::string>& out, std::string& error);

// The files of a folder with their last write times and sizes, to tell
// afterwards whether a job wrote any.
struct FileStamp {
  std::wstring name;
  uint64_t written = 0, size = 0;
};
// Sorted by name; false when dir cannot be listed.
bool list_files(const std::string& dir, std::vector<FileStamp>& out);
// The files of dir now that are not in before (list_files' answer), or
// changed since.
int files_written_since(const std::string& dir, const std::vector<FileStamp>& before);
