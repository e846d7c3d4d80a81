// Every file call of the commands, on the Windows side. Paths go through
// the test host's host_path, the same mapping its plug-in loader uses.
#include "host_files.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>

#include "natural_order.h"
#include "plugin_dll.h"

namespace {

bool has_image_extension(const char* name) {
  static const char* const exts[] = {".png", ".bmp", ".jpg", ".jpeg", ".tga", ".gif", ".pnm", ".ppm", ".pgm"};
  const char* dot = strrchr(name, '.');
  if (!dot) return false;
  for (const char* e : exts)
    if (_stricmp(dot, e) == 0) return true;
  return false;
}

}  // namespace

bool file_exists(const std::string& path) {
  DWORD a = GetFileAttributesA(host_path(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool is_directory(const std::string& path) {
  DWORD a = GetFileAttributesA(host_path(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

FILE* open_input(const std::string& path, std::string& error) {
  if (!file_exists(path)) {
    error = path + ": no such file";
    return nullptr;
  }
  FILE* f = fopen(host_path(path).c_str(), "rb");
  if (!f) error = path + ": cannot open it";
  return f;
}

HANDLE open_input_handle(const std::string& path, std::string& error) {
  if (!file_exists(path)) {
    error = path + ": no such file";
    return nullptr;
  }
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;  // as fopen's, and renames
  HANDLE h = CreateFileA(host_path(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h != INVALID_HANDLE_VALUE) return h;
  error = path + ": cannot open it";
  return nullptr;
}

namespace {

// ReadFile and WriteFile take a DWORD count: larger requests go in pieces.
constexpr size_t io_piece = size_t{1} << 30;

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
  if (n > static_cast<uint64_t>(INT64_MAX)) return false;
  LARGE_INTEGER d;
  d.QuadPart = static_cast<LONGLONG>(n);
  return SetFilePointerEx(static_cast<HANDLE>(ctx), d, nullptr, FILE_CURRENT) != 0;
}

bool handle_write(void* ctx, const uint8_t* src, size_t n) {
  size_t done = 0;
  while (done < n) {
    DWORD want = static_cast<DWORD>(n - done < io_piece ? n - done : io_piece), put = 0;
    if (!WriteFile(static_cast<HANDLE>(ctx), src + done, want, &put, nullptr) || put == 0) return false;
    done += put;
  }
  return true;
}

}  // namespace

bool handle_source(HANDLE h, ByteSource& out) {
  LARGE_INTEGER size, zero, here;
  zero.QuadPart = 0;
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

OutputFile::~OutputFile() { discard_output(*this); }

bool begin_output(OutputFile& o, const std::string& path, std::string& error) {
  discard_output(o);
  o.path = path;
  o.temp = path + ".part";
  HANDLE h = CreateFileA(host_path(o.temp).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                         nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  int fd = h == INVALID_HANDLE_VALUE ? -1 : _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
  o.f = fd < 0 ? nullptr : _fdopen(fd, "wb");
  if (!o.f) {
    if (fd >= 0) _close(fd);
    else if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    error = path + ": cannot write there";
    return false;
  }
  setvbuf(o.f, nullptr, _IOFBF, 1 << 20);
  o.handle = h;
  return true;
}

bool commit_output(OutputFile& o, std::string& error) {
  if (!o.f) return false;
  bool ok = fflush(o.f) == 0 && !ferror(o.f);
  std::string link = host_path(o.path + ".new");
  DeleteFileA(link.c_str());
  std::string temp = host_path(o.temp);
  // A copy where the file system has no hard links (FAT, some shares).
  bool placed = ok &&
                (CreateHardLinkA(link.c_str(), temp.c_str(), nullptr) || CopyFileA(temp.c_str(), link.c_str(), FALSE)) &&
                MoveFileExA(link.c_str(), host_path(o.path).c_str(), MOVEFILE_REPLACE_EXISTING);
  if (ok && !placed) DeleteFileA(link.c_str());
  discard_output(o);  // the .part name goes with the handle; the bytes stay under path
  if (placed) return true;
  error = o.path + (ok ? ": cannot put the finished file in place" : ": write error (disk full?)");
  return false;
}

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
  std::string base = host_path(dir);
  if (!base.empty() && base.back() != '\\' && base.back() != '/') base += '\\';
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((base + "*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && has_image_extension(fd.cFileName))
        out.push_back(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  std::sort(out.begin(), out.end(), natural_less);
  for (std::string& name : out) name = base + name;
  if (out.empty()) error = dir + ": no image files in it";
  return !out.empty();
}

std::string program_folder() {
  char buf[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  std::string p(buf, n < sizeof buf ? n : 0);
  size_t cut = p.find_last_of("\\/");
  return cut == std::string::npos ? "." : p.substr(0, cut);
}
