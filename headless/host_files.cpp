// Every file call of the commands, on the Windows side, through the wide
// API. Paths go through the test host's host_path first, the same mapping
// its plug-in loader uses.
#include "host_files.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>

#include "code_pages.h"
#include "path_parts.h"
#include "natural_order.h"
#include "plugin_dll.h"

namespace {

bool has_image_extension(const wchar_t* name) {
  static const wchar_t* const exts[] = {L".png", L".bmp", L".jpg", L".jpeg", L".tga",
                                        L".gif", L".pnm", L".ppm", L".pgm"};
  const wchar_t* dot = wcsrchr(name, L'.');
  if (!dot) return false;
  for (const wchar_t* e : exts)
    if (_wcsicmp(dot, e) == 0) return true;
  return false;
}

DWORD attributes(const std::string& path) { return GetFileAttributesW(system_path(path).c_str()); }

}  // namespace

std::wstring system_path(const std::string& path) {
  std::wstring w = utf8_to_wide(host_path(path));
  // MAX_PATH is 260, so a path of 247 characters passes as it is and one of 248 takes the long
  // form. A path that already has the prefix is left alone, since a second one would spoil it.
  if (w.size() < MAX_PATH - 12 || w.compare(0, 4, L"\\\\?\\") == 0) return w;
  // The \\?\ form takes the path as it is: full, with backslashes only and
  // no "." or ".." parts, which GetFullPathNameW makes.
  DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
  if (n == 0) return w;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(w.c_str(), n, &full[0], nullptr);
  full.resize(n);
  // A network path trades its two leading backslashes for the UNC form: \\server\share\a becomes
  // \\?\UNC\server\share\a.
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::string full_path(const std::string& path) {
  const std::wstring w = utf8_to_wide(host_path(path));
  DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(w.c_str(), n, &full[0], nullptr);
  // An answer as large as the buffer means the path no longer fits, as when the current folder
  // changed between the two calls.
  if (n == 0 || n >= full.size()) return path;
  full.resize(n);
  return wide_to_utf8(full);
}

bool plugin_path(const std::string& path, std::string& out, std::string& error) {
  if (utf8_to_ansi_exact(host_path(path), out)) return true;
  error = path + ": cannot be handed to a plug-in: the name has no exact form in the system's code page (" +
          std::to_string(GetACP()) + ")";
  return false;
}

bool file_exists(const std::string& path) {
  DWORD a = attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool is_directory(const std::string& path) {
  DWORD a = attributes(path);
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so without the first test a
  // missing path would count as a folder.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

FILE* open_input(const std::string& path, std::string& error) {
  if (!file_exists(path)) {
    error = path + ": no such file";
    return nullptr;
  }
  FILE* f = _wfopen(system_path(path).c_str(), L"rb");
  if (!f) error = path + ": cannot open it";
  return f;
}

HANDLE open_input_handle(const std::string& path, std::string& error) {
  if (!file_exists(path)) {
    error = path + ": no such file";
    return nullptr;
  }
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;  // as fopen's, and renames
  HANDLE h = CreateFileW(system_path(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h != INVALID_HANDLE_VALUE) return h;
  error = path + ": cannot open it";
  return nullptr;
}

namespace {

// ReadFile and WriteFile take a DWORD count: larger requests go in pieces.
constexpr size_t io_piece = size_t{1} << 30;

// Returns the count it got; fewer than n means the end of the file or a read error, which look the
// same here. A request of 2.5 GiB goes as pieces of 1, 1 and 0.5 GiB.
size_t handle_read(void* ctx, uint8_t* dst, size_t n) {
  size_t done = 0;
  while (done < n) {
    DWORD want = static_cast<DWORD>(n - done < io_piece ? n - done : io_piece), got = 0;
    if (!ReadFile(static_cast<HANDLE>(ctx), dst + done, want, &got, nullptr) || got == 0) break;
    done += got;
  }
  return done;
}

bool handle_skip(void* ctx, uint64_t n) {
  // The move takes a signed distance, so a larger n would turn negative and go backwards. A move
  // past the end of the file succeeds too: true does not mean that n bytes were there.
  if (n > static_cast<uint64_t>(INT64_MAX)) return false;
  LARGE_INTEGER d;
  d.QuadPart = static_cast<LONGLONG>(n);
  return SetFilePointerEx(static_cast<HANDLE>(ctx), d, nullptr, FILE_CURRENT) != 0;
}

bool handle_write(void* ctx, const uint8_t* src, size_t n) {
  size_t done = 0;
  while (done < n) {
    DWORD want = static_cast<DWORD>(n - done < io_piece ? n - done : io_piece), put = 0;
    // A write that puts nothing counts as a failure; otherwise done would not grow and the loop
    // would not end.
    if (!WriteFile(static_cast<HANDLE>(ctx), src + done, want, &put, nullptr) || put == 0) return false;
    done += put;
  }
  return true;
}

}  // namespace

bool handle_source(HANDLE h, ByteSource& out) {
  LARGE_INTEGER size, zero, here;
  zero.QuadPart = 0;
  // A move by zero only asks for the position. One beyond the end is refused because the unsigned
  // remainder would wrap; with a size of 1000 and a position of 44 the source is given 956 bytes.
  if (!GetFileSizeEx(h, &size) || !SetFilePointerEx(h, zero, &here, FILE_CURRENT) || here.QuadPart > size.QuadPart)
    return false;
  out = ByteSource{handle_read, handle_skip, h, static_cast<uint64_t>(size.QuadPart - here.QuadPart)};
  return true;
}

ByteSink handle_sink(HANDLE h) { return ByteSink{handle_write, h}; }

bool read_whole_file(const std::string& path, std::vector<uint8_t>& out, std::string& error, size_t max_bytes) {
  out.clear();
  FILE* f = open_input(path, error);
  if (!f) return false;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
    // Checked before the insert, so out never grows past max_bytes and a file of exactly that size
    // is taken. On failure out keeps the part read so far.
    if (out.size() + n > max_bytes) {
      fclose(f);
      error = path + ": too large";
      return false;
    }
    out.insert(out.end(), buf, buf + n);
  }
  bool ok = !ferror(f);
  fclose(f);
  if (!ok) error = path + ": read error";
  return ok;
}

namespace {

// A temporary name in path's folder, new for every call: the process id
// and a count keep this run's names apart, the random part other runs'.
std::string temporary_name(const std::string& path, const char* suffix) {
  static unsigned count = 0;
  static uint64_t state = 0;
  // Zero marks the state as not seeded yet. The low bit set below keeps the seed from being zero,
  // which xorshift would never leave; from any other value it never comes back to zero, so the
  // seeding runs once.
  if (state == 0) {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    state = static_cast<uint64_t>(t.QuadPart) ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 32) ^ GetTickCount64();
    state |= 1;
  }
  state ^= state << 13;  // xorshift64
  state ^= state >> 7;
  state ^= state << 17;
  return temporary_beside(path, GetCurrentProcessId(), ++count, static_cast<uint32_t>(state >> 32), suffix);
}

constexpr int name_tries = 100;

}  // namespace

OutputFile::~OutputFile() { discard_output(*this); }

bool begin_output(OutputFile& o, const std::string& path, std::string& error) {
  discard_output(o);
  o.path = path;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int i = 0; i < name_tries && h == INVALID_HANDLE_VALUE; ++i) {
    o.temp = temporary_name(path, ".part");
    h = CreateFileW(system_path(o.temp).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    // Only a name already taken is worth another try; an error such as a missing folder would come
    // back under each new name.
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
      break;
  }
  // Ownership moves from handle to descriptor to stream, and closing the topmost closes those
  // below, so after a failure only the last one made is closed.
  int fd = h == INVALID_HANDLE_VALUE ? -1 : _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
  o.f = fd < 0 ? nullptr : _fdopen(fd, "wb");
  if (!o.f) {
    if (fd >= 0) _close(fd);
    else if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    o.temp.clear();
    error = path + ": cannot write there";
    return false;
  }
  setvbuf(o.f, nullptr, _IOFBF, 1 << 20);
  o.handle = h;
  return true;
}

// The order matters. The flush comes first, as a copy takes just what has left f's buffer; the
// close comes last, as it removes the .part name, the only one the bytes have until the link or
// copy is made. The output is closed on success and failure alike; without an open one nothing is
// done and error stays as it was.
bool commit_output(OutputFile& o, std::string& error) {
  if (!o.f) return false;
  bool ok = fflush(o.f) == 0 && !ferror(o.f);
  std::wstring temp = system_path(o.temp), link;
  // A second name for the bytes (the first goes when its handle closes),
  // made only where no file is; a copy where the file system has no hard
  // links (FAT, some shares).
  bool linked = false;
  for (int i = 0; ok && !linked && i < name_tries; ++i) {
    link = system_path(temporary_name(o.path, ".new"));
    linked = CreateHardLinkW(link.c_str(), temp.c_str(), nullptr) || CopyFileW(temp.c_str(), link.c_str(), TRUE);
  }
  bool placed = linked && MoveFileExW(link.c_str(), system_path(o.path).c_str(), MOVEFILE_REPLACE_EXISTING);
  // This name has no delete-on-close handle behind it, so after a failed rename it has to be
  // removed here.
  if (linked && !placed) DeleteFileW(link.c_str());
  discard_output(o);  // the .part name goes with the handle; the bytes stay under path
  if (placed) return true;
  error = o.path + (ok ? ": cannot put the finished file in place" : ": write error (disk full?)");
  return false;
}

// May be called again on a closed output: begin_output, commit_output and the destructor all come
// through here. fclose closes the handle too, so that is only set to null; path stays, as
// commit_output still needs it for its error line.
void discard_output(OutputFile& o) {
  if (o.f) fclose(o.f);
  o.f = nullptr;
  o.handle = nullptr;
  o.temp.clear();
}

bool write_whole_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  OutputFile o;
  if (!begin_output(o, path, error)) return false;
  if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), o.f) != bytes.size()) {
    error = path + ": write error";
    return false;
  }
  return commit_output(o, error);
}

bool list_images(const std::string& dir, std::vector<std::string>& out, std::string& error) {
  out.clear();
  if (!is_directory(dir)) {
    error = dir + ": no such folder";
    return false;
  }
  std::string base = dir;
  if (!base.empty() && base.back() != '\\' && base.back() != '/') base += '\\';
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((system_path(base) + L"*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && has_image_extension(fd.cFileName))
        out.push_back(wide_to_utf8(fd.cFileName));
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  // Sorted before the folder is put in front, so natural_less compares bare names.
  std::sort(out.begin(), out.end(), natural_less);
  for (std::string& name : out) name = base + name;
  if (out.empty()) error = dir + ": no image files in it";
  return !out.empty();
}

namespace {

bool by_name(const FileStamp& a, const FileStamp& b) { return a.name < b.name; }

}  // namespace

bool list_files(const std::string& dir, std::vector<FileStamp>& out) {
  out.clear();
  std::wstring base = system_path(dir);
  if (!base.empty() && base.back() != L'\\' && base.back() != L'/') base += L'\\';
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((base + L"*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return false;
  do {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    FileStamp s;
    s.name = fd.cFileName;
    // The time and the size each come as two 32-bit halves: a high half of 1 and a low half of 5
    // make 4294967301.
    s.written = static_cast<uint64_t>(fd.ftLastWriteTime.dwHighDateTime) << 32 | fd.ftLastWriteTime.dwLowDateTime;
    s.size = static_cast<uint64_t>(fd.nFileSizeHigh) << 32 | fd.nFileSizeLow;
    out.push_back(s);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  std::sort(out.begin(), out.end(), by_name);
  return true;
}

// before must be in by_name order, as list_files leaves it, for the binary search to hold. With a
// and b before, and now a, a larger b and a new c, the answer is 2; deleted files are not counted,
// and a folder that cannot be listed gives 0.
int files_written_since(const std::string& dir, const std::vector<FileStamp>& before) {
  std::vector<FileStamp> now;
  if (!list_files(dir, now)) return 0;
  int n = 0;
  for (const FileStamp& f : now) {
    auto was = std::lower_bound(before.begin(), before.end(), f, by_name);
    if (was == before.end() || was->name != f.name || was->written != f.written || was->size != f.size) ++n;
  }
  return n;
}
