// The WAV reader against files built chunk by chunk: what it takes, every
// way it refuses, and the writer's bytes read back by the reader.
#include <gtest/gtest.h>

#include "wav_bytes.h"
#include "wav_file.h"

namespace {

// samples is filled only when the open succeeds; otherwise status holds the reason and samples
// stays empty.
struct Opened {
  WavStatus status;
  WavReader r;
  std::vector<int16_t> samples;
};

// Opens the bytes and reads every frame at once. The cursor is shared by all calls and points into
// the caller's bytes, so a later call or the end of a temporary leaves the returned reader unfit
// for more reading. The copied samples and the format remain usable.
Opened open_bytes(const std::vector<uint8_t>& bytes) {
  static MemoryCursor cursor;  // the reader keeps a pointer to it
  cursor = MemoryCursor{bytes.data(), bytes.size(), 0};
  Opened o;
  o.status = wav_open(o.r, memory_source(cursor));
  if (o.status == WAV_OK) {
    o.samples.resize(static_cast<size_t>(o.r.frames) * o.r.format.channels);
    // A failed read replaces the status, so a test that checks for WAV_OK covers both opening and
    // reading.
    if (wav_read_frames(o.r, o.samples.data(), o.r.frames) != WAV_OK) o.status = WAV_READ_FAILED;
  }
  return o;
}

// Three stereo frames, 12 bytes of data, with both ends of the 16-bit range among them.
const std::vector<int16_t> STEREO = {1, -1, 32767, -32768, 300, -300};

TEST(WavReader, TakesPlainPcmWithChunksAroundIt) {
  // An odd-sized chunk with its pad byte before fmt, a LIST between, a tag after data.
  auto bytes = WavBytes().riff().chunk("junk", {1, 2, 3}).fmt(2, 48000).chunk("LIST", {9, 9}).data(STEREO)
                   .chunk("id3 ", {7}).done();
  Opened o = open_bytes(bytes);
  ASSERT_EQ(o.status, WAV_OK) << wav_status_text(o.status);
  EXPECT_EQ(o.r.format.channels, 2);
  EXPECT_EQ(o.r.format.rate, 48000u);
  EXPECT_FALSE(o.r.format.extensible);
  EXPECT_EQ(o.r.frames, 3u);
  EXPECT_EQ(o.samples, STEREO);
}

TEST(WavReader, TakesExtensiblePcmAndKeepsItsMask) {
  std::vector<int16_t> six(6 * 4);
  // The 24 samples run from -9000 to 14000, all different, so a swapped channel or frame would
  // show.
  for (size_t i = 0; i < six.size(); ++i) six[i] = static_cast<int16_t>(i * 1000 - 9000);
  Opened o = open_bytes(WavBytes().riff().fmt_ext(6, 44100, 0x3F).data(six).done());
  ASSERT_EQ(o.status, WAV_OK) << wav_status_text(o.status);
  EXPECT_TRUE(o.r.format.extensible);
  EXPECT_EQ(o.r.format.channel_mask, 0x3Fu);
  EXPECT_EQ(o.r.format.channels, 6);
  EXPECT_EQ(o.samples, six);
}

// No samples is still a valid file: the open succeeds, and the read of zero frames in open_bytes
// must succeed too.
TEST(WavReader, OddLastChunkWithoutItsPadByteAndEmptyData) {
  auto bytes = WavBytes().riff().fmt(1, 8000).chunk("note", {5}).data({}).done();
  Opened o = open_bytes(bytes);
  ASSERT_EQ(o.status, WAV_OK);
  EXPECT_EQ(o.r.frames, 0u);
  // The pad left off the very last chunk: the file just ends.
  auto tail = WavBytes().riff().fmt(1, 8000).data({4}).chunk("note", {5}, false).done();
  EXPECT_EQ(open_bytes(tail).status, WAV_OK);
}

TEST(WavReader, BytesAfterTheRiffChunkAreNotRead) {
  auto bytes = WavBytes().riff().fmt(1, 8000).data({1, 2}).done();
  // done() has already fixed the RIFF size, so these bytes lie outside it. Taken as a chunk, they
  // would claim 0x7FFFFFFF bytes and run past the end.
  bytes.insert(bytes.end(), {'d', 'a', 't', 'a', 0xFF, 0xFF, 0xFF, 0x7F});
  Opened o = open_bytes(bytes);
  ASSERT_EQ(o.status, WAV_OK);
  EXPECT_EQ(o.r.frames, 2u);
}

struct BadCase {
  const char* what;
  std::vector<uint8_t> bytes;
  WavStatus want;
};

// Drops bytes from the end but leaves the size fields alone, so the headers now claim more than is
// there. drop must not exceed the size.
std::vector<uint8_t> truncated(std::vector<uint8_t> b, size_t drop) {
  b.resize(b.size() - drop);
  return b;
}

// Overwrites four bytes in little-endian order, as WAV stores its sizes; at + 3 must lie inside
// the file.
std::vector<uint8_t> with_u32(std::vector<uint8_t> b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  return b;
}

TEST(WavReader, RefusesEachBrokenFileWithItsReason) {
  // The file is 56 bytes: 12 of RIFF header, 24 of fmt, 8 of data header and 12 of samples. The
  // sizes patched below sit at 4 (RIFF), 16 (fmt) and 40 (data). A RIFF size of 28 ends the file
  // at 36, just before data. A data size of 10 is two and a half 4-byte frames, while 0xFFFFFFFC
  // divides by 4, so only its length is at fault.
  auto good = WavBytes().riff().fmt(2, 44100).data(STEREO).done();  // fmt at 12, data header at 36
  const BadCase cases[] = {
      {"empty", {}, WAV_NOT_RIFF},
      {"eleven bytes", truncated(good, good.size() - 11), WAV_NOT_RIFF},
      {"RIFX", [&] { auto b = good; b[3] = 'X'; return b; }(), WAV_NOT_RIFF},
      {"AVI form", [&] { auto b = good; memcpy(&b[8], "AVI ", 4); return b; }(), WAV_NOT_RIFF},
      {"riff size 0", with_u32(good, 4, 0), WAV_NOT_RIFF},
      {"riff ends before data", with_u32(good, 4, 28), WAV_NO_DATA},
      {"no chunks", WavBytes().riff().done(), WAV_NO_FMT},
      {"data before fmt", WavBytes().riff().data(STEREO).fmt(2, 44100).done(), WAV_NO_FMT},
      {"two fmt", WavBytes().riff().fmt(2, 44100).fmt(2, 44100).data(STEREO).done(), WAV_TWO_FMT},
      {"fmt 14 bytes", WavBytes().riff().chunk("fmt ", std::vector<uint8_t>(14, 1)).data(STEREO).done(), WAV_FMT_TOO_SHORT},
      {"fmt past end", with_u32(good, 16, 0x7FFFFFF0), WAV_CHUNK_PAST_END},
      {"junk past end", WavBytes().riff().tag("junk").u32(1000).u32(0).done(), WAV_CHUNK_PAST_END},
      {"float", WavBytes().riff().fmt(2, 44100, 32, 3).data(STEREO).done(), WAV_NOT_PCM},
      {"extensible float", WavBytes().riff().fmt_ext(2, 44100, 3, false).data(STEREO).done(), WAV_NOT_PCM},
      {"extensible cut to 16", with_u32(WavBytes().riff().fmt_ext(2, 44100, 3).data(STEREO).done(), 16, 16), WAV_FMT_TOO_SHORT},
      {"8 bit", WavBytes().riff().fmt(2, 44100, 8).data(STEREO).done(), WAV_NOT_16_BIT},
      {"24 bit", WavBytes().riff().fmt(2, 44100, 24).data(STEREO).done(), WAV_NOT_16_BIT},
      {"0 channels", WavBytes().riff().fmt(0, 44100).data(STEREO).done(), WAV_BAD_CHANNELS},
      {"65 channels", WavBytes().riff().fmt(65, 44100).data(STEREO).done(), WAV_BAD_CHANNELS},
      {"rate 0", WavBytes().riff().fmt(2, 0).data(STEREO).done(), WAV_BAD_RATE},
      {"rate 4000001", WavBytes().riff().fmt(1, 4000001).data(STEREO).done(), WAV_BAD_RATE},
      {"block align 2 for stereo", WavBytes().riff().fmt(2, 44100, 16, 1, 2).data(STEREO).done(), WAV_BAD_BLOCK_ALIGN},
      {"no data", WavBytes().riff().fmt(2, 44100).chunk("LIST", {1, 2}).done(), WAV_NO_DATA},
      {"data cut short", truncated(good, 2), WAV_DATA_TRUNCATED},
      {"data size 4 GB", with_u32(good, 40, 0xFFFFFFFC), WAV_DATA_TRUNCATED},
      {"half a frame", with_u32(good, 40, 10), WAV_PARTIAL_FRAME},
  };
  for (const BadCase& c : cases) {
    Opened o = open_bytes(c.bytes);
    EXPECT_EQ(o.status, c.want) << c.what << ": got " << wav_status_text(o.status);
  }
}

TEST(WavReader, ReadsInPiecesAndNotPastTheEnd) {
  Opened o = open_bytes(WavBytes().riff().fmt(2, 44100).data(STEREO).done());
  ASSERT_EQ(o.status, WAV_OK);
  // A second reader over the same bytes, taking one frame, then two, then one too many.
  auto bytes = WavBytes().riff().fmt(2, 44100).data(STEREO).done();
  // This cursor is the test's own, and it and bytes outlive the reader, which lets the reader be
  // used across several calls.
  MemoryCursor c{bytes.data(), bytes.size(), 0};
  WavReader r;
  ASSERT_EQ(wav_open(r, memory_source(c)), WAV_OK);
  int16_t s[6] = {};
  ASSERT_EQ(wav_read_frames(r, s, 1), WAV_OK);
  // The first frame filled two samples, so the next two frames start at s + 2.
  ASSERT_EQ(wav_read_frames(r, s + 2, 2), WAV_OK);
  EXPECT_EQ(std::vector<int16_t>(s, s + 6), STEREO);
  // All three frames are taken, so asking for a fourth must fail rather than return a short read
  // as success.
  EXPECT_EQ(wav_read_frames(r, s, 1), WAV_READ_FAILED);
}

// Collects the writer's output in memory, header first and then frames, through a sink that
// appends to out. f.channels must not be zero, as it divides the sample count.
std::vector<uint8_t> written(const WavFormat& f, const std::vector<int16_t>& s) {
  std::vector<uint8_t> out;
  ByteSink sink{[](void* ctx, const uint8_t* p, size_t n) {
                  auto* v = static_cast<std::vector<uint8_t>*>(ctx);
                  v->insert(v->end(), p, p + n);
                  return true;
                },
                &out};
  uint32_t frames = static_cast<uint32_t>(s.size() / f.channels);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns one.
  EXPECT_EQ(wav_write_header(sink, f, frames), WAV_OK);
  EXPECT_EQ(wav_write_frames(sink, s.data(), frames, f.channels), WAV_OK);
  return out;
}

TEST(WavWriter, PlainStereoHeaderIsTheCanonical44Bytes) {
  WavFormat f;
  f.channels = 2;
  f.rate = 44100;
  auto out = written(f, STEREO);
  // The expected bytes come from the test's own builder, not the writer, so an error in the writer
  // cannot hide on both sides.
  auto want = WavBytes().riff().fmt(2, 44100).data(STEREO).done();
  EXPECT_EQ(out, want);
}

TEST(WavWriter, WhatItWritesReadsBack) {
  // These counts fall on both sides of the change to the extensible header, which comes above two
  // channels or with a nonzero mask; 64 is the largest count, since 65 is refused above.
  for (int ch : {1, 2, 3, 8, 64}) {
    for (uint32_t mask : {0u, 0x4u}) {
      WavFormat f;
      f.channels = ch;
      f.rate = 22050;
      f.channel_mask = mask;
      std::vector<int16_t> s(static_cast<size_t>(ch) * 5);
      // With 64 channels the values wrap from i = 103 on, where 33251 becomes -32285. The wrapped
      // values are what gets written and compared, so the check still holds.
      for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(i * 517 - 20000);
      Opened o = open_bytes(written(f, s));
      ASSERT_EQ(o.status, WAV_OK) << ch;
      EXPECT_EQ(o.r.format.channels, ch);
      EXPECT_EQ(o.r.format.channel_mask, mask);
      EXPECT_EQ(o.r.format.extensible, ch > 2 || mask != 0);
      EXPECT_EQ(o.samples, s);
    }
  }
}

TEST(WavWriter, RefusesSizesPastFourGigabytes) {
  WavFormat f;
  f.channels = 2;
  f.rate = 44100;
  uint8_t h[WAV_HEADER_MAX];
  // The RIFF size is 36 plus the data bytes and must fit 32 bits. At 4 bytes a frame the limit is
  // 1073741814 frames, giving 4294967292; one more gives 4294967296, one past the largest value. A
  // refusal returns 0 in place of the header length.
  EXPECT_EQ(wav_header(f, (0xFFFFFFFFu - 36) / 4, h), 44);
  EXPECT_EQ(wav_header(f, (0xFFFFFFFFu - 36) / 4 + 1, h), 0);
  // Zero channels must give the same refusal even for a single frame.
  f.channels = 0;
  EXPECT_EQ(wav_header(f, 1, h), 0);
}

}  // namespace
