// 16-bit PCM WAV files, read and written over byte streams.
//
// Reading takes a RIFF/WAVE file whose "fmt " chunk says PCM (format 1, or
// WAVE_FORMAT_EXTENSIBLE with the PCM sub-format), 16 bits a sample,
// 1..WAV_MAX_CHANNELS channels and a block alignment of 2 bytes a channel,
// followed (after any other chunks, each padded to an even size) by a "data"
// chunk. Every size is checked against the bytes really there: a data chunk
// that runs past the end of the file, or whose size is not a whole number of
// frames, is refused rather than read in part. The byte rate field is not
// used and not checked. Chunks after the data chunk are ignored.
//
// Writing makes the same format back: format 1 for one or two channels
// without a channel mask, WAVE_FORMAT_EXTENSIBLE otherwise, with the frame
// count known before the first sample, so the header is written once.
#pragma once
#include <stdint.h>

#include "byte_stream.h"

enum { WAV_MAX_CHANNELS = 64, WAV_MAX_RATE = 4000000, WAV_HEADER_MAX = 68 };

enum WavStatus {
  WAV_OK,
  WAV_NOT_RIFF,          // no "RIFF" ... "WAVE" at the start
  WAV_CHUNK_PAST_END,    // a chunk's size reaches past the end of the file
  WAV_NO_FMT,            // the data chunk came before any fmt chunk
  WAV_TWO_FMT,
  WAV_FMT_TOO_SHORT,
  WAV_NOT_PCM,           // another format tag or sub-format
  WAV_NOT_16_BIT,
  WAV_BAD_CHANNELS,      // 0 or more than WAV_MAX_CHANNELS
  WAV_BAD_RATE,          // 0 or more than WAV_MAX_RATE
  WAV_BAD_BLOCK_ALIGN,   // not 2 bytes a channel
  WAV_NO_DATA,           // the file ended before a data chunk
  WAV_DATA_TRUNCATED,    // the data chunk claims more bytes than there are
  WAV_PARTIAL_FRAME,     // the data size is not a whole number of frames
  WAV_READ_FAILED,       // the stream stopped short of its own size
  WAV_WRITE_FAILED,
  WAV_TOO_LONG,          // more samples than a WAV file's 32-bit sizes hold
};

// One line for the user, without the file name.
const char* wav_status_text(WavStatus s);

struct WavFormat {
  int channels = 0;
  uint32_t rate = 0;
  uint32_t channel_mask = 0;  // speaker positions; 0 when the file gave none
  bool extensible = false;    // the fmt chunk was WAVE_FORMAT_EXTENSIBLE
};

// Reading: wav_open walks the chunks up to the first sample; wav_read_frames
// then hands out the samples in order, interleaved as in the file.
struct WavReader {
  ByteSource src{};
  uint64_t pos = 0;           // bytes consumed from src
  WavFormat format;
  uint32_t frames = 0;        // frames in the data chunk
  uint32_t frames_left = 0;
};

WavStatus wav_open(WavReader& r, const ByteSource& src);
// Reads exactly n frames (n <= frames_left) into dst, n * channels samples.
WavStatus wav_read_frames(WavReader& r, int16_t* dst, uint32_t n);

// The header for frames frames of f; its length, or 0 when the sizes do
// not fit (WAV_TOO_LONG) or f is out of range.
int wav_header(const WavFormat& f, uint32_t frames, uint8_t out[WAV_HEADER_MAX]);
WavStatus wav_write_header(const ByteSink& sink, const WavFormat& f, uint32_t frames);
WavStatus wav_write_frames(const ByteSink& sink, const int16_t* src, uint32_t n, int channels);
