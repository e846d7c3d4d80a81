// The audio command's own work, apart from the filters: WAV samples in,
// cut into the editor's blocks, each block handed to the chain in one
// reused buffer, then written out. Who runs the chain (filter DLLs in the
// program, plain functions in the benchmarks) is the caller's business.
#pragma once
#include <stdint.h>

#include <vector>

#include "block_plan.h"
#include "wav_file.h"

// Called once a block, in order, on run_blocks' caller's thread, with the
// block's samples to change in place. Answers false to stop the run (the
// user pressed Ctrl+C).
struct BlockHandler {
  bool (*block)(void* ctx, int16_t* samples, uint32_t n, int channels, int frame, int frame_n);
  void* ctx;
};

// RUN_TOO_LONG: the output's sizes do not fit a WAV file's 32-bit fields
// (its header can be longer than the input's); nothing is written then.
enum RunStatus { RUN_OK, RUN_READ_FAILED, RUN_WRITE_FAILED, RUN_TOO_LONG, RUN_STOPPED };

// Bytes read and written at a time: consecutive blocks are read together
// into one buffer, handed to the chain one by one in place, and written
// together, so a file costs a few hundred reads and writes, not one of each
// a block, and no byte is copied through a stdio buffer on the way. The
// reads and writes run on two threads of their own, ahead of the chain and
// behind it, in four such buffers (a file of four chunks or fewer is done
// in turn on the caller's thread).
enum : size_t { RUN_CHUNK_BYTES = size_t{1} << 20 };

// Writes the WAV header for r's frames and then every block of plan
// (made for r's rate and frame count), chunk_bytes of blocks at a time (at
// least one block). buffer is the caller's, grown once. r is read from
// the reader thread and sink written from the writer thread during the call
// (each from one thread only).
RunStatus run_blocks(WavReader& r, const ByteSink& sink, const BlockPlan& plan, const BlockHandler& h,
                     std::vector<int16_t>& buffer, size_t chunk_bytes = RUN_CHUNK_BYTES);
