// Memory and stdio streams. The only platform difference is the 64-bit seek.
#include "byte_stream.h"

#include <string.h>

namespace {

// Relies on pos never passing size, or the subtraction would wrap; clamping n keeps that true.
size_t memory_read(void* ctx, uint8_t* dst, size_t n) {
  auto* c = static_cast<MemoryCursor*>(ctx);
  size_t left = c->size - c->pos;
  if (n > left) n = left;
  // memcpy may not be given a null pointer even for no bytes, and an empty stream's data may be
  // null.
  if (n) memcpy(dst, c->data + c->pos, n);
  c->pos += n;
  return n;
}

bool memory_skip(void* ctx, uint64_t n) {
  auto* c = static_cast<MemoryCursor*>(ctx);
  // Compared in 64 bits before the cast, since size_t may be narrower; a refused skip leaves pos
  // where it was.
  if (n > c->size - c->pos) return false;
  c->pos += static_cast<size_t>(n);
  return true;
}

#ifdef _WIN32
int seek64(FILE* f, int64_t off, int whence) { return _fseeki64(f, off, whence); }
int64_t tell64(FILE* f) { return _ftelli64(f); }
#else
int seek64(FILE* f, int64_t off, int whence) { return fseeko(f, static_cast<off_t>(off), whence); }
int64_t tell64(FILE* f) { return static_cast<int64_t>(ftello(f)); }
#endif

size_t file_read(void* ctx, uint8_t* dst, size_t n) { return fread(dst, 1, n, static_cast<FILE*>(ctx)); }

bool file_skip(void* ctx, uint64_t n) {
  // A larger n would turn negative in the cast and seek backwards.
  if (n > static_cast<uint64_t>(INT64_MAX)) return false;
  return seek64(static_cast<FILE*>(ctx), static_cast<int64_t>(n), SEEK_CUR) == 0;
}

bool file_write(void* ctx, const uint8_t* src, size_t n) {
  return fwrite(src, 1, n, static_cast<FILE*>(ctx)) == n;
}

}  // namespace

ByteSource memory_source(MemoryCursor& cursor) {
  return ByteSource{memory_read, memory_skip, &cursor, cursor.size - cursor.pos};
}

// The size counts from the present position, to which the file is returned; out is set only on
// success.
bool file_source(FILE* f, ByteSource& out) {
  int64_t here = tell64(f);
  if (here < 0 || seek64(f, 0, SEEK_END) != 0) return false;
  int64_t end = tell64(f);
  if (end < here || seek64(f, here, SEEK_SET) != 0) return false;
  out = ByteSource{file_read, file_skip, f, static_cast<uint64_t>(end - here)};
  return true;
}

ByteSink file_sink(FILE* f) { return ByteSink{file_write, f}; }
