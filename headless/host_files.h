// Files as the commands use them (Windows side): paths as the user wrote
// them (Windows paths, or /unix paths that Wine maps to Z:), whole small
// files read at once, and outputs written under a temporary name and
// renamed into place only once complete, so no half-written file is left.
#pragma once
#include <windows.h>

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "byte_stream.h"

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

// An output in progress: written to path + ".part", which the system
// deletes when the handle closes, however the process ends (the test
// host ends it at once when a plug-in faults). commit_output links the
// finished bytes to path + ".new" and renames that over path; a failed
// or abandoned output just closes (the destructor does so on an early
// return).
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

// The folder plughost.exe is in, without a trailing separator.
std::string program_folder();
