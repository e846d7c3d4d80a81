// WAV reading and writing over byte streams; see wav_file.h for what is
// taken and what is refused. Little-endian hosts only (both our targets).
#include "wav_file.h"

#include <string.h>

// wav_read_frames and wav_write_frames move int16_t samples as raw bytes, so the host's byte order
// must be the file's.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "samples are read in place");

namespace {

// Compared by read_fmt and written by wav_header, so an extensible header made here is accepted
// here.
const uint8_t PCM_SUBFORMAT[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                   0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint32_t le32(const uint8_t* p) {
  // The top byte is cast before its shift, since 0x80 or more would overflow a signed int.
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Reads exactly n bytes or fails. r.pos advances only on success, and wav_open measures what is
// left by it.
bool take(WavReader& r, void* dst, size_t n) {
  if (r.src.read(r.src.ctx, static_cast<uint8_t*>(dst), n) != n) return false;
  r.pos += n;
  return true;
}

bool pass(WavReader& r, uint64_t n) {
  if (n && !r.src.skip(r.src.ctx, n)) return false;
  r.pos += n;
  return true;
}

// The fmt chunk's body, size bytes of which size <= what is left.
WavStatus read_fmt(WavReader& r, uint32_t size) {
  if (size < 16) return WAV_FMT_TOO_SHORT;
  uint8_t b[40] = {};
  // Keeps at most 40 bytes and skips the rest, so r.pos lands on the chunk's end: a size of 50
  // takes 40 and passes 10.
  uint32_t got = size < sizeof b ? size : sizeof b;
  if (!take(r, b, got) || !pass(r, size - got)) return WAV_READ_FAILED;
  uint16_t tag = le16(b);
  WavFormat& f = r.format;
  if (tag == 0xFFFE) {
    // cbSize, valid bits, channel mask, sub-format GUID
    if (size < 40 || le16(b + 16) < 22) return WAV_FMT_TOO_SHORT;
    if (memcmp(b + 24, PCM_SUBFORMAT, 16) != 0) return WAV_NOT_PCM;
    f.extensible = true;
    f.channel_mask = le32(b + 20);
  } else if (tag != 1) {
    return WAV_NOT_PCM;
  }
  // Holds for both tags; the frame arithmetic in the other functions counts on 2 bytes a sample.
  if (le16(b + 14) != 16) return WAV_NOT_16_BIT;
  uint16_t channels = le16(b + 2);
  if (channels < 1 || channels > WAV_MAX_CHANNELS) return WAV_BAD_CHANNELS;
  f.channels = channels;
  f.rate = le32(b + 4);
  if (f.rate < 1 || f.rate > WAV_MAX_RATE) return WAV_BAD_RATE;
  // Rules out padded frames, so the channel count alone gives the frame size: stereo must say 4.
  if (le16(b + 12) != 2 * channels) return WAV_BAD_BLOCK_ALIGN;
  return WAV_OK;
}

}  // namespace

const char* wav_status_text(WavStatus s) {
  switch (s) {
    case WAV_OK: return "ok";
    case WAV_NOT_RIFF: return "not a RIFF/WAVE file";
    case WAV_CHUNK_PAST_END: return "a chunk runs past the end of the file";
    case WAV_NO_FMT: return "no fmt chunk before the data";
    case WAV_TWO_FMT: return "two fmt chunks";
    case WAV_FMT_TOO_SHORT: return "fmt chunk too short";
    case WAV_NOT_PCM: return "not PCM (only 16-bit PCM is read)";
    case WAV_NOT_16_BIT: return "not 16 bits a sample (only 16-bit PCM is read)";
    case WAV_BAD_CHANNELS: return "channel count out of range (1 to 64)";
    case WAV_BAD_RATE: return "sample rate out of range (1 to 4000000)";
    case WAV_BAD_BLOCK_ALIGN: return "block alignment is not 2 bytes a channel";
    case WAV_NO_DATA: return "no data chunk";
    case WAV_DATA_TRUNCATED: return "truncated: the data chunk is longer than the file";
    case WAV_PARTIAL_FRAME: return "data size is not a whole number of frames";
    case WAV_READ_FAILED: return "read error";
    case WAV_WRITE_FAILED: return "write error";
    case WAV_TOO_LONG: return "too long for a WAV file";
  }
  return "unknown error";
}

// Walks the chunks up to data and stops at its first sample, so wav_read_frames can follow
// directly. src must stand at the start of the file. After a failure r may be partly filled.
WavStatus wav_open(WavReader& r, const ByteSource& src) {
  r = WavReader{};
  r.src = src;
  uint8_t h[12];
  if (src.size < 12) return WAV_NOT_RIFF;
  if (!take(r, h, 12)) return WAV_READ_FAILED;
  // The RIFF size counts the WAVE tag, so it cannot be under 4.
  if (memcmp(h, "RIFF", 4) != 0 || memcmp(h + 8, "WAVE", 4) != 0 || le32(h + 4) < 4) return WAV_NOT_RIFF;
  // Bytes after the RIFF chunk's own end (tags some tools append) are not ours.
  uint64_t end = 8 + static_cast<uint64_t>(le32(h + 4));
  // A RIFF size beyond the file is cut to the file; the chunks inside are still checked one by
  // one.
  if (end > src.size) end = src.size;
  bool have_fmt = false;
  for (;;) {
    // r.pos never passes end, because each size is checked against what is left before it is
    // consumed, so this unsigned difference cannot wrap.
    if (end - r.pos < 8) return have_fmt ? WAV_NO_DATA : WAV_NO_FMT;
    uint8_t c[8];
    if (!take(r, c, 8)) return WAV_READ_FAILED;
    uint32_t size = le32(c + 4);
    uint64_t left = end - r.pos;
    if (memcmp(c, "data", 4) == 0) {
      if (!have_fmt) return WAV_NO_FMT;
      if (size > left) return WAV_DATA_TRUNCATED;
      // The accepted fmt chunk guarantees at least one channel, so this is never zero. In stereo,
      // 10 bytes would be 2.5 frames and are refused.
      uint32_t frame_bytes = 2u * static_cast<uint32_t>(r.format.channels);
      if (size % frame_bytes) return WAV_PARTIAL_FRAME;
      r.frames = r.frames_left = size / frame_bytes;
      return WAV_OK;
    }
    if (size > left) return WAV_CHUNK_PAST_END;
    if (memcmp(c, "fmt ", 4) == 0) {
      if (have_fmt) return WAV_TWO_FMT;
      WavStatus s = read_fmt(r, size);
      if (s != WAV_OK) return s;
      have_fmt = true;
    } else if (!pass(r, size)) {
      return WAV_READ_FAILED;
    }
    // Odd chunks carry a pad byte, which a writer may leave off the last one.
    if ((size & 1) && r.pos < end && !pass(r, 1)) return WAV_READ_FAILED;
  }
}

// dst needs room for n * channels samples. Asking for more than frames_left fails before anything
// is read, so the caller sizes its last block by it.
WavStatus wav_read_frames(WavReader& r, int16_t* dst, uint32_t n) {
  if (n > r.frames_left) return WAV_READ_FAILED;
  size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(r.format.channels) * 2;
  if (!take(r, dst, bytes)) return WAV_READ_FAILED;
  r.frames_left -= n;
  return WAV_OK;
}

// Returns the length used in out, 44 bytes for the plain form or 68 for the extensible one, and 0
// when the format is out of range or the sizes do not fit 32 bits.
int wav_header(const WavFormat& f, uint32_t frames, uint8_t out[WAV_HEADER_MAX]) {
  if (f.channels < 1 || f.channels > WAV_MAX_CHANNELS || f.rate < 1 || f.rate > WAV_MAX_RATE) return 0;
  // Decided by channels and mask alone; f.extensible is not consulted, so stereo with a zero mask
  // gets the plain form.
  bool ext = f.channels > 2 || f.channel_mask != 0;
  int fmt_size = ext ? 40 : 16;
  int len = 12 + 8 + fmt_size + 8;
  // Computed in 64 bits so that the limit test sees the true size. The RIFF size leaves out its
  // own first 8 bytes: 44100 stereo frames are 176400 bytes of data and a RIFF size of 176436.
  uint64_t data = static_cast<uint64_t>(frames) * static_cast<uint64_t>(f.channels) * 2;
  if (data + static_cast<uint64_t>(len - 8) > 0xFFFFFFFFu) return 0;
  uint16_t align = static_cast<uint16_t>(2 * f.channels);
  memset(out, 0, WAV_HEADER_MAX);
  memcpy(out, "RIFF", 4);
  put32(out + 4, static_cast<uint32_t>(data + static_cast<uint64_t>(len - 8)));
  memcpy(out + 8, "WAVEfmt ", 8);
  put32(out + 16, static_cast<uint32_t>(fmt_size));
  // Offsets from b are the ones read_fmt uses, so the two must change together.
  uint8_t* b = out + 20;
  put16(b, ext ? 0xFFFE : 1);
  put16(b + 2, static_cast<uint16_t>(f.channels));
  put32(b + 4, f.rate);
  put32(b + 8, f.rate * align);  // at most 4000000 * 128: no wrap
  put16(b + 12, align);
  put16(b + 14, 16);
  if (ext) {
    // Counts the bytes after this field: 2 valid bits, 4 mask, 16 sub-format. read_fmt refuses
    // less.
    put16(b + 16, 22);
    put16(b + 18, 16);
    put32(b + 20, f.channel_mask);
    memcpy(b + 24, PCM_SUBFORMAT, 16);
  }
  memcpy(out + len - 8, "data", 4);
  put32(out + len - 4, static_cast<uint32_t>(data));
  return len;
}

// Both sizes go out before any sample and are not patched later, so frames must equal the total
// that wav_write_frames will deliver.
WavStatus wav_write_header(const ByteSink& sink, const WavFormat& f, uint32_t frames) {
  uint8_t h[WAV_HEADER_MAX];
  int len = wav_header(f, frames, h);
  if (len == 0) return WAV_TOO_LONG;
  return sink.write(sink.ctx, h, static_cast<size_t>(len)) ? WAV_OK : WAV_WRITE_FAILED;
}

// Samples are 2 bytes each, so the data length is even and no pad byte has to follow the last
// block.
WavStatus wav_write_frames(const ByteSink& sink, const int16_t* src, uint32_t n, int channels) {
  size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(channels) * 2;
  return sink.write(sink.ctx, reinterpret_cast<const uint8_t*>(src), bytes) ? WAV_OK : WAV_WRITE_FAILED;
}
