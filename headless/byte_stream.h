// The byte streams the media readers and writers work over: a file on disk
// in the program, a block of memory in the tests, the fuzzer and the
// benchmarks. A source knows its total size up front, so every size a file
// claims can be checked against what is really there before it is used.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

struct ByteSource {
  // Reads up to n bytes into dst; fewer only at the end or on an error.
  size_t (*read)(void* ctx, uint8_t* dst, size_t n);
  // Moves n bytes forward; false when that fails.
  bool (*skip)(void* ctx, uint64_t n);
  void* ctx;
  uint64_t size;  // bytes from the start of the stream to its end
};

struct ByteSink {
  // Writes all n bytes or answers false.
  bool (*write)(void* ctx, const uint8_t* src, size_t n);
  void* ctx;
};

// Memory: the caller owns the bytes and the cursor, which outlive the stream.
struct MemoryCursor {
  const uint8_t* data;
  size_t size;
  size_t pos;
};
ByteSource memory_source(MemoryCursor& cursor);

// stdio: the caller opens and closes the file. A source's size is measured
// once here (the file must be seekable).
bool file_source(FILE* f, ByteSource& out);
ByteSink file_sink(FILE* f);
