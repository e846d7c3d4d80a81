// VST 2 preset files: files spelled out field by field in big-endian here
// (not by the writer) are read as the layout says, the writer's bytes are
// those same fields, every damaged file is refused with its reason and
// without a read past its end, and what an effect is handed from a file.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <memory>

#include "preset_file.h"

namespace {

// A file built field by field; done() fills in the byteSize at offset 4.
struct Be {
  // Fields are only ever appended, and each method returns the object, so a chain of calls reads
  // in file order.
  std::vector<uint8_t> b;
  Be& u32(uint32_t v) {
    // The highest byte goes first whatever the machine's own order: 0x476E506E is stored as 47 6E
    // 50 6E.
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
    return *this;
  }
  Be& tag(const char* t) {
    b.insert(b.end(), t, t + 4);
    return *this;
  }
  Be& f32(float v) {
    // The float's bits are copied, not its value converted: 0.75 becomes 0x3F400000 and is stored
    // as 3F 40 00 00.
    uint32_t bits;
    memcpy(&bits, &v, 4);
    return u32(bits);
  }
  Be& name(const char* n) {  // prgName[28]
    size_t len = strlen(n);
    b.insert(b.end(), n, n + len);
    // The field ends up 28 bytes long whatever the name's length. "Hall" gets 24 zeros after it, a
    // name of 28 bytes gets none, and a longer one is cut back to 28.
    b.resize(b.size() + 28 - len, 0);
    return *this;
  }
  Be& zeros(size_t n) {
    b.resize(b.size() + n, 0);
    return *this;
  }
  Be& bytes(const std::vector<uint8_t>& v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
  std::vector<uint8_t> done() {
    // byteSize counts what follows it, so the tag and the field itself, 8 bytes, are left out. At
    // least those 8 bytes must have been added before.
    uint32_t n = uint32_t(b.size() - 8);
    for (int i = 0; i < 4; ++i) b[4 + i] = uint8_t(n >> (24 - 8 * i));
    return b;
  }
};

const uint32_t GNPN = 0x476E506E;  // 'GnPn'

// The damage tests patch this layout by offset: byteSize at 4, kind at 8, version at 12, unique id
// at 16, parameter count at 24, name from 28 to 55 and values from 56. Adding or moving a field
// here means changing those offsets too.
std::vector<uint8_t> fxp_params(const char* name, const std::vector<float>& values, uint32_t id = GNPN) {
  Be f;
  f.tag("CcnK").u32(0).tag("FxCk").u32(1).u32(id).u32(7).u32(uint32_t(values.size())).name(name);
  for (float v : values) f.f32(v);
  return f.done();
}

// The parameter count is given apart from the chunk, since nothing in the chunk's bytes is counted
// by it. The chunk's size sits at offset 56 and its data starts at 60.
std::vector<uint8_t> fxp_chunk(const char* name, uint32_t params, const std::vector<uint8_t>& chunk) {
  return Be().tag("CcnK").u32(0).tag("FPCh").u32(1).u32(GNPN).u32(7).u32(params).name(name)
      .u32(uint32_t(chunk.size())).bytes(chunk).done();
}

// A bank of parameter programs; version 2 names its current program.
std::vector<uint8_t> fxb_params(uint32_t version, uint32_t current, const std::vector<std::vector<uint8_t>>& programs) {
  Be f;
  f.tag("CcnK").u32(0).tag("FxBk").u32(version).u32(GNPN).u32(7).u32(uint32_t(programs.size()));
  // Both branches fill bytes 28 to 155, so the programs start at offset 156 in either version.
  // Only version 2 gives the first four of those bytes a meaning, the current program.
  if (version >= 2) f.u32(current).zeros(124); else f.zeros(128);
  // Each program is a complete program file with its own 'CcnK' and byteSize, as fxp_params
  // returns it.
  for (const auto& p : programs) f.bytes(p);
  return f.done();
}

// The head is the same 156 bytes as in a bank of parameters. The chunk's size follows at 156 and
// its data at 160, and no parameter count is stored anywhere.
std::vector<uint8_t> fxb_chunk(uint32_t programs, uint32_t current, const std::vector<uint8_t>& chunk) {
  return Be().tag("CcnK").u32(0).tag("FBCh").u32(2).u32(GNPN).u32(7).u32(programs).u32(current).zeros(124)
      .u32(uint32_t(chunk.size())).bytes(chunk).done();
}

// Parsed from a buffer of exactly the file's size, so ASan sees a read past it.
bool parse(const std::vector<uint8_t>& bytes, PresetFile& out, std::string& why) {
  // The vector's own storage may be larger than its size, which could hide a short overrun. An
  // empty file still allocates one byte here, but the reader is handed a null pointer and size 0.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() ? bytes.size() : 1]);
  if (!bytes.empty()) memcpy(exact.get(), bytes.data(), bytes.size());
  return preset_from_bytes(bytes.empty() ? nullptr : exact.get(), bytes.size(), out, why);
}

TEST(PresetFile, ReadsEachKindFromItsPublishedFields) {
  PresetFile p;
  std::string why;
  ASSERT_TRUE(parse(fxp_params("Warm", {0.25f, 1.0f, 0.0f}), p, why)) << why;
  EXPECT_EQ(p.kind, PRESET_PROGRAM_PARAMS);
  EXPECT_EQ(p.unique_id, int32_t(GNPN));
  EXPECT_EQ(p.effect_version, 7);
  EXPECT_EQ(p.param_count, 3);
  ASSERT_EQ(p.programs.size(), 1u);
  EXPECT_EQ(p.programs[0].name, "Warm");
  EXPECT_EQ(p.programs[0].values, (std::vector<float>{0.25f, 1.0f, 0.0f}));
  EXPECT_TRUE(p.chunk.empty());

  ASSERT_TRUE(parse(fxp_chunk("Hall", 12, {1, 2, 3, 0, 255}), p, why)) << why;
  EXPECT_EQ(p.kind, PRESET_PROGRAM_CHUNK);
  EXPECT_EQ(p.param_count, 12);
  EXPECT_EQ(p.programs[0].name, "Hall");
  EXPECT_EQ(p.chunk, (std::vector<uint8_t>{1, 2, 3, 0, 255}));

  auto prog = [](const char* n, float a, float b) { return fxp_params(n, {a, b}); };
  ASSERT_TRUE(parse(fxb_params(2, 1, {prog("A", 0.5f, 0.125f), prog("B", 1.0f, 0.75f)}), p, why)) << why;
  EXPECT_EQ(p.kind, PRESET_BANK_PARAMS);
  EXPECT_EQ(p.program_count, 2);
  EXPECT_EQ(p.current_program, 1);
  EXPECT_EQ(p.param_count, 2);
  ASSERT_EQ(p.programs.size(), 2u);
  EXPECT_EQ(p.programs[1].name, "B");
  EXPECT_EQ(p.programs[1].values, (std::vector<float>{1.0f, 0.75f}));
  ASSERT_TRUE(parse(fxb_params(1, 0, {prog("A", 0.5f, 0.125f)}), p, why)) << why;
  EXPECT_EQ(p.current_program, -1);  // version 1 does not say

  // p still holds the program of the bank read before, so finding programs empty below also shows
  // that a read replaces the earlier contents.
  ASSERT_TRUE(parse(fxb_chunk(16, 3, {9, 8, 7}), p, why)) << why;
  EXPECT_EQ(p.kind, PRESET_BANK_CHUNK);
  EXPECT_EQ(p.program_count, 16);
  EXPECT_EQ(p.current_program, 3);
  EXPECT_EQ(p.chunk, (std::vector<uint8_t>{9, 8, 7}));
  EXPECT_TRUE(p.programs.empty());

  // A name that fills its 28 bytes has no zero.
  ASSERT_TRUE(parse(fxp_params("abcdefghijklmnopqrstuvwxyz01", {}), p, why)) << why;
  EXPECT_EQ(p.programs[0].name, "abcdefghijklmnopqrstuvwxyz01");
}

// The expected bytes are written without Be, so a mistake in Be cannot hide one in the writer. The
// 48 in byteSize is five fields of 4 bytes, from the kind to the parameter count, and the 28 bytes
// of the name.
TEST(PresetFile, WritesTheBytesOfTheLayout) {
  // One program of two values, every byte spelled out.
  const std::vector<uint8_t> want = {
      'C', 'c', 'n', 'K', 0, 0, 0, 56,  // byteSize: 48 + 2 * 4
      'F', 'x', 'C', 'k', 0, 0, 0, 1,   'G', 'n', 'P', 'n', 0, 0, 0, 7, 0, 0, 0, 2,
      'L', 'o', 'w', 0,   0, 0, 0, 0,   0,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0,
      0,   0,   0,   0,   0, 0, 0, 0,   0x3F, 0x40, 0, 0,  // 0.75
      0x3E, 0x80, 0, 0};                                    // 0.25
  PresetFile p;
  p.kind = PRESET_PROGRAM_PARAMS;
  p.unique_id = int32_t(GNPN);
  p.effect_version = 7;
  p.param_count = 2;
  p.programs = {{"Low", {0.75f, 0.25f}}};
  std::vector<uint8_t> out;
  std::string why;
  ASSERT_TRUE(preset_file_bytes(p, out, why)) << why;
  EXPECT_EQ(out, want);

  // The other kinds against the files spelled out above.
  p.kind = PRESET_PROGRAM_CHUNK;
  p.param_count = 12;
  p.programs = {{"Hall", {}}};
  p.chunk = {1, 2, 3, 0, 255};
  ASSERT_TRUE(preset_file_bytes(p, out, why)) << why;
  EXPECT_EQ(out, fxp_chunk("Hall", 12, {1, 2, 3, 0, 255}));

  // The unique id and effect version set at the start carry through all the kinds and match the
  // constants in the builders above. param_count is still 12 here, but a chunk bank has no field
  // for it.
  p.kind = PRESET_BANK_CHUNK;
  p.program_count = 16;
  p.current_program = 3;
  p.programs.clear();
  p.chunk = {9, 8, 7};
  ASSERT_TRUE(preset_file_bytes(p, out, why)) << why;
  EXPECT_EQ(out, fxb_chunk(16, 3, {9, 8, 7}));

  p.kind = PRESET_BANK_PARAMS;
  p.param_count = 2;
  p.program_count = 2;
  p.programs = {{"A", {0.5f, 0.125f}}, {"B", {1.0f, 0.75f}}};
  p.chunk.clear();
  auto prog = [](const char* n, float a, float b) { return fxp_params(n, {a, b}); };
  p.current_program = 1;
  ASSERT_TRUE(preset_file_bytes(p, out, why)) << why;
  EXPECT_EQ(out, fxb_params(2, 1, {prog("A", 0.5f, 0.125f), prog("B", 1.0f, 0.75f)}));
  // With no current program to store, the writer falls back to version 1, where the four bytes at
  // offset 28 are zeros like the rest of the reserved space.
  p.current_program = -1;  // not said: version 1
  ASSERT_TRUE(preset_file_bytes(p, out, why)) << why;
  EXPECT_EQ(out, fxb_params(1, 0, {prog("A", 0.5f, 0.125f), prog("B", 1.0f, 0.75f)}));
}

// Gives a valid preset of the kind asked for. The tests below write it as it is or spoil one thing
// in it, so every value here has to stay within what the writer accepts.
PresetFile sample(PresetKind kind) {
  PresetFile p;
  p.kind = kind;
  p.unique_id = -5;  // any bits
  // Four different bytes, so any mix-up in their order shows in the round trip.
  p.effect_version = 0x01020304;
  switch (kind) {
    case PRESET_PROGRAM_PARAMS:
      p.param_count = 4;
      // The name fills its field with no zero after it. The values probe the edges of the range 0
      // to 1: negative zero compares equal to 0, so it is not below the range.
      p.programs = {{"abcdefghijklmnopqrstuvwxyz01", {0.0f, -0.0f, 1.0f, 1e-30f}}};
      break;
    case PRESET_PROGRAM_CHUNK:
      // A chunk program states a parameter count but carries no values, so 300 stands beside an
      // empty list.
      p.param_count = 300;
      p.programs = {{"\x83\x65\x83\x58\x83\x67", {}}};  // Shift-JIS bytes travel as they are
      p.chunk = {0, 1, 2, 0xFF};
      break;
    case PRESET_BANK_PARAMS:
      p.param_count = 3;
      p.program_count = 3;
      // Programs count from 0, so 2 is the last of three, the highest index allowed. The chunk
      // bank below does the same with 127 of 128.
      p.current_program = 2;
      p.programs = {{"one", {0.1f, 0.2f, 0.3f}}, {"", {0.4f, 0.5f, 0.6f}}, {"three", {0.7f, 0.8f, 0.9f}}};
      break;
    case PRESET_BANK_CHUNK:
      p.program_count = 128;
      p.current_program = 127;
      p.chunk.assign(1000, 0x5A);
      break;
  }
  return p;
}

// The round trip and the cut test loop over this list, so a new kind is covered by them only once
// it is added here and in sample.
const PresetKind KINDS[] = {PRESET_PROGRAM_PARAMS, PRESET_PROGRAM_CHUNK, PRESET_BANK_PARAMS, PRESET_BANK_CHUNK};

TEST(PresetFile, WhatIsWrittenReadsBackAsItWas) {
  for (PresetKind kind : KINDS) {
    PresetFile p = sample(kind), back;
    std::vector<uint8_t> bytes;
    std::string why;
    ASSERT_TRUE(preset_file_bytes(p, bytes, why)) << kind << ": " << why;
    ASSERT_TRUE(parse(bytes, back, why)) << kind << ": " << why;
    EXPECT_TRUE(preset_files_equal(p, back)) << kind;
  }
  // The edges: empty content, and a bank with no programs.
  PresetFile empty = sample(PRESET_PROGRAM_PARAMS), back;
  empty.param_count = 0;
  empty.programs[0] = {"", {}};
  PresetFile no_programs = sample(PRESET_BANK_PARAMS);
  // Current program 0 of 0 programs is accepted, although in a bank that has programs the index
  // must be below their count.
  no_programs.param_count = no_programs.program_count = no_programs.current_program = 0;
  no_programs.programs.clear();
  PresetFile no_chunk = sample(PRESET_BANK_CHUNK);
  no_chunk.chunk.clear();
  for (const PresetFile& p : {empty, no_programs, no_chunk}) {
    std::vector<uint8_t> bytes;
    std::string why;
    ASSERT_TRUE(preset_file_bytes(p, bytes, why)) << why;
    ASSERT_TRUE(parse(bytes, back, why)) << why;
    EXPECT_TRUE(preset_files_equal(p, back)) << p.kind;
  }
}

// A chunk bank has 160 bytes before its data: the head of 156 and the size field of 4. With
// 67108864 bytes of chunk the file comes to 67109024, which is just the file limit, as the message
// for a file one byte larger shows at the end of RefusesDamagedFiles.
TEST(PresetFile, TheLargestChunkFitsTheFileLimit) {
  PresetFile p = sample(PRESET_BANK_CHUNK), back;
  p.chunk.assign(PRESET_MAX_CHUNK_BYTES, 0xA5);
  std::vector<uint8_t> bytes;
  std::string why;
  ASSERT_TRUE(preset_file_bytes(p, bytes, why)) << why;
  EXPECT_LE(bytes.size(), size_t(PRESET_MAX_FILE_BYTES));
  ASSERT_TRUE(preset_from_bytes(bytes.data(), bytes.size(), back, why)) << why;
  EXPECT_EQ(back.chunk.size(), size_t(PRESET_MAX_CHUNK_BYTES));
  p.chunk.push_back(0);
  EXPECT_FALSE(preset_file_bytes(p, bytes, why));
  EXPECT_NE(why.find("over the 64 MB"), std::string::npos) << why;
}

// Works on its own copy, so one good file can serve many cases. The length stays the same, so
// byteSize remains right unless offset 4 is the one patched. The four bytes at that offset must
// exist already.
std::vector<uint8_t> with_u32(std::vector<uint8_t> b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
  return b;
}

// A case changes one thing and leaves the earlier fields valid, so the reason given shows which
// check refused the file. Some files are built again with Be so that byteSize agrees with the
// damage. The name cut to 27 bytes, for instance, gives a file of 55 bytes, one short of a full
// program head.
TEST(PresetFile, RefusesDamagedFiles) {
  const auto two = fxp_params("p", {0.5f, 0.5f});
  auto prog2 = fxp_params("p", {0.5f, 0.5f});
  auto chunk = fxp_chunk("c", 1, {1, 2, 3});
  auto bank = fxb_params(2, 0, {prog2, prog2});
  // Each program takes 64 bytes, 56 of head and two values of 4, so the second starts at 156 + 64
  // = 220. The cases add the program's own offsets to that: its kind is at 228, its version at 232
  // and its unique id at 236.
  const size_t p1 = 156 + prog2.size();  // the bank's second program
  // Four bytes too many make 68. The case passes them through Be's done(), which sets byteSize to
  // 60, so the file gets past the size check and is refused for what follows its values.
  std::vector<uint8_t> extra = two;
  extra.insert(extra.end(), {0, 0, 0, 0});
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* why;
  } cases[] = {
      {"empty", {}, "not a VST 2 preset file"},
      {"a WAV", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, "not a VST 2 preset file: it does not start with 'CcnK'"},
      {"cut in its head", std::vector<uint8_t>(two.begin(), two.begin() + 20), "damaged: it ends within its header (20"},
      {"byteSize one more", with_u32(two, 4, uint32_t(two.size() - 7)), "its size field says 57 bytes follow it, the file has 56"},
      {"byteSize one less", with_u32(two, 4, uint32_t(two.size() - 9)), "says 55 bytes"},
      {"cut at the end", std::vector<uint8_t>(two.begin(), two.end() - 1), "size field"},
      {"unknown kind", with_u32(two, 8, 0x46784B6B), "damaged: unknown kind 'FxKk'"},
      {"unknown kind, unprintable", with_u32(two, 8, 0x00000001), "unknown kind 0x00000001"},
      {"version 3", with_u32(two, 12, 3), "format version 3, not 1 or 2"},
      {"version 0", with_u32(two, 12, 0), "format version 0"},
      {"params over the limit", Be().tag("CcnK").u32(0).tag("FxCk").u32(1).u32(GNPN).u32(1).u32(70000).name("").done(),
       "claims 70000 parameters, over the 65536"},
      {"negative params", with_u32(two, 24, 0xFFFFFFFF), "claims -1 parameters"},
      {"more params than bytes", Be().tag("CcnK").u32(0).tag("FxCk").u32(1).u32(GNPN).u32(1).u32(3).name("").f32(0)
                                     .f32(0).done(), "claims 3 parameters, but only 8 bytes follow"},
      {"bytes after the values", Be().bytes(extra).done(), "damaged: 4 bytes follow its content"},
      {"cut in its name", Be().tag("CcnK").u32(0).tag("FxCk").u32(1).u32(GNPN).u32(1).u32(0).zeros(27).done(),
       "ends within its program name"},
      {"no chunk size", Be().tag("CcnK").u32(0).tag("FPCh").u32(1).u32(GNPN).u32(1).u32(0).name("").done(),
       "ends before its chunk's size"},
      {"chunk past the end", with_u32(chunk, 56, 4), "a chunk of 4 bytes, but only 3 bytes follow"},
      {"chunk over the limit", with_u32(chunk, 56, (64u << 20) + 1), "a chunk of 67108865 bytes, over the 64 MB"},
      {"chunk of negative size", with_u32(chunk, 56, 0x80000000), "a chunk of -2147483648 bytes"},
      {"chunk program's count", with_u32(chunk, 24, 0x7FFFFFFF), "claims 2147483647 parameters"},
      {"bank cut in its head", Be().tag("CcnK").u32(0).tag("FxBk").u32(2).u32(GNPN).u32(1).u32(0).zeros(127).done(),
       "damaged: it ends within its header"},
      {"bank over the limit", with_u32(bank, 24, 70000), "claims 70000 programs, over the 65536"},
      {"bank of more programs than bytes", with_u32(bank, 24, 3), "claims 3 programs, but only 128 bytes follow"},
      {"bank of fewer programs", with_u32(bank, 24, 1), "64 bytes follow its content"},
      {"bank program not CcnK", with_u32(bank, 156, 0), "program 0 does not start with 'CcnK'"},
      {"bank program of a chunk", with_u32(bank, p1 + 8, 0x46504368), "program 1 is 'FPCh', not a program of parameters"},
      {"bank program version", with_u32(bank, p1 + 12, 9), "program 1 has format version 9, not 1 or 2"},
      {"bank program of another effect", with_u32(bank, p1 + 16, 0x41424344),
       "program 1 is for uniqueID 'ABCD', the bank for 'GnPn'"},
      {"bank program's byteSize", with_u32(bank, p1 + 4, 60), "program 1 says 60 bytes follow its size, its parameters take 56"},
      {"bank programs' counts differ",
       fxb_params(1, 0, {prog2, fxp_params("q", {0.5f})}), "program 1 holds 1 parameters, program 0 holds 2"},
      {"bank program past the end", fxb_params(1, 0, {std::vector<uint8_t>(prog2.begin(), prog2.end() - 4)}),
       "program 0 claims 2 parameters, but only 4 bytes follow"},
      {"current program past the last", with_u32(bank, 28, 2), "its current program is 2 of 2"},
      {"current program below -1", with_u32(bank, 28, uint32_t(-2)), "its current program is -2 of 2"},
      {"chunk bank's current program", fxb_chunk(4, 4, {}), "its current program is 4 of 4"},
      {"a value over 1", fxp_params("p", {0.5f, 1.5f}), "damaged: parameter 1 is 1.5, outside 0 to 1"},
      {"a value below 0", fxp_params("p", {-0.25f}), "parameter 0 is -0.25"},
      {"a NaN", fxp_params("p", {NAN}), "parameter 0 is nan"},
      {"an infinity in a bank", fxb_params(1, 0, {prog2, fxp_params("p", {0.5f, INFINITY})}),
       "parameter 1 of program 1 is inf"},
  };
  for (const auto& c : cases) {
    PresetFile p;
    std::string why;
    EXPECT_FALSE(parse(c.bytes, p, why)) << c.what;
    // Only a part of the message is looked for, so a case can name just the words and numbers that
    // tell it apart.
    EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
  }
  // Over the limit whatever the bytes say.
  std::vector<uint8_t> huge(size_t(PRESET_MAX_FILE_BYTES) + 1, 0);
  // The file starts like a preset, so it cannot be refused for its tag. Its byteSize of 0 is wrong
  // as well, and the expected message shows that the limit is checked before that.
  memcpy(huge.data(), "CcnK", 4);
  PresetFile p;
  std::string why;
  EXPECT_FALSE(preset_from_bytes(huge.data(), huge.size(), p, why));
  EXPECT_EQ(why, "too large: 67109025 bytes, over the 64 MB a preset file may have here");
}

TEST(PresetFile, EveryCutFileIsRefusedEvenWithItsSizeMendedToMatch) {
  // A cut file whose byteSize is made to agree reaches every later check.
  for (PresetKind kind : KINDS) {
    std::vector<uint8_t> whole;
    std::string why;
    ASSERT_TRUE(preset_file_bytes(sample(kind), whole, why)) << why;
    // The samples are short, 72, 64, 360 and 1160 bytes, so every length from 0 to one below the
    // whole can be tried.
    for (size_t n = 0; n < whole.size(); ++n) {
      std::vector<uint8_t> cut(whole.begin(), whole.begin() + n);
      // byteSize takes bytes 4 to 7, so a cut shorter than 8 has no room for it. The program of
      // four values cut at 64, for example, gets byteSize 56 and holds two values for a stated
      // count of four.
      if (n >= 8) cut = with_u32(cut, 4, uint32_t(n - 8));
      PresetFile p;
      EXPECT_FALSE(parse(cut, p, why)) << kind << " cut at " << n;
    }
  }
}

TEST(PresetFile, WriterRefusesWhatTheReaderWould) {
  const struct {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*spoil)(PresetFile&);
    PresetKind kind;
    const char* why;
  } cases[] = {
      {"a value over 1", [](PresetFile& p) { p.programs[0].values[1] = 2.0f; }, PRESET_PROGRAM_PARAMS,
       "parameter 1 is 2, outside 0 to 1"},
      {"counts that differ", [](PresetFile& p) { p.programs[1].values.pop_back(); }, PRESET_BANK_PARAMS,
       "program 1 holds 2 parameters, not 3"},
      {"programs missing", [](PresetFile& p) { p.program_count = 4; }, PRESET_BANK_PARAMS, "3 programs given for 4"},
      {"no such current program", [](PresetFile& p) { p.current_program = 3; }, PRESET_BANK_PARAMS,
       "its current program is 3 of 3"},
      {"too many parameters", [](PresetFile& p) { p.param_count = int32_t(PRESET_MAX_PARAMS) + 1; },
       PRESET_PROGRAM_CHUNK, "a count of 65537 parameters"},
      {"too many programs", [](PresetFile& p) { p.program_count = -1; }, PRESET_BANK_CHUNK, "a count of -1 programs"},
      {"a program file without its program", [](PresetFile& p) { p.programs.clear(); }, PRESET_PROGRAM_CHUNK,
       "0 programs given for 1"},
  };
  for (const auto& c : cases) {
    PresetFile p = sample(c.kind);
    // Some of these change a value or program by its index, so the case's kind must be one whose
    // sample has it: values[1] needs a kind that stores parameters.
    c.spoil(p);
    std::vector<uint8_t> out;
    std::string why;
    EXPECT_FALSE(preset_file_bytes(p, out, why)) << c.what;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
  }
  // A bank of the most parameters in the most programs: over the file's limit.
  PresetFile big = sample(PRESET_BANK_PARAMS);
  // Neither count is over its own limit, so only the total can be refused. A program takes 56 +
  // 65536 * 4 = 262200 bytes, 256 of them take 67123200, and the bank's head of 156 makes
  // 67123356.
  big.param_count = int32_t(PRESET_MAX_PARAMS);
  big.program_count = 256;
  big.current_program = -1;
  big.programs.assign(256, PresetProgram{"", std::vector<float>(PRESET_MAX_PARAMS, 0.5f)});
  std::vector<uint8_t> out;
  std::string why;
  EXPECT_FALSE(preset_file_bytes(big, out, why));
  EXPECT_NE(why.find("too large: 67123356 bytes"), std::string::npos) << why;
}

TEST(PresetFile, NamesAreCutAtTheirZeroAndTheirField) {
  const struct {
    // The first name has 30 characters and loses the last two to the field of 28. The second is
    // built with its length given, because a plain literal would already end at the zero inside it
    // and the cut would go untested.
    std::string given, read;
  } names[] = {{"abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstuvwxyz01"}, {std::string("ab\0cd", 5), "ab"}};
  for (const auto& n : names) {
    PresetFile p = sample(PRESET_PROGRAM_PARAMS), back;
    p.programs[0].name = n.given;
    std::vector<uint8_t> bytes;
    std::string why;
    ASSERT_TRUE(preset_file_bytes(p, bytes, why)) << why;
    ASSERT_TRUE(parse(bytes, back, why)) << why;
    EXPECT_EQ(back.programs[0].name, n.read);
  }
}

TEST(PresetFile, WhatAnEffectIsHanded) {
  const auto four = fxp_params("p", {0.1f, 0.2f, 0.3f, 0.4f});
  const auto bank = fxb_params(2, 1, {four, four});
  const auto chunk = fxp_chunk("c", 4, {1, 2});
  // In order: the effect's unique id, its number of parameters, whether it keeps its state in a
  // chunk, and whether a bank is wanted instead of a program.
  const PresetTarget effect = {int32_t(GNPN), 4, false, false};
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    PresetTarget target;
    const char* why;  // nullptr: taken
    size_t values;    // of each program, when taken
  } cases[] = {
      {"its own program", four, effect, nullptr, 4},
      {"an effect of fewer parameters", four, {int32_t(GNPN), 2, false, false}, nullptr, 2},
      {"an effect of more parameters", four, {int32_t(GNPN), 9, false, false}, nullptr, 4},
      {"an effect of none", four, {int32_t(GNPN), 0, false, false}, nullptr, 0},
      {"its own bank", bank, {int32_t(GNPN), 4, false, true}, nullptr, 4},
      {"parameters for an effect of chunks", four, {int32_t(GNPN), 4, true, false}, nullptr, 4},
      {"its chunk", chunk, {int32_t(GNPN), 4, true, false}, nullptr, 0},
      {"another effect's", four, {0x41424344, 4, false, false}, "for another effect (uniqueID 'GnPn'; this effect's is 'ABCD')", 0},
      {"a bank for a program", bank, effect, "a bank (.fxb), not a program (.fxp)", 0},
      {"a program for a bank", four, {int32_t(GNPN), 4, false, true}, "a program (.fxp), not a bank (.fxb)", 0},
      {"a chunk for an effect of none", chunk, effect, "a chunk, but this effect keeps its state in its parameters only", 0},
      {"a damaged file", with_u32(four, 12, 5), effect, "damaged: it has format version 5, not 1 or 2", 0},
  };
  for (const auto& c : cases) {
    PresetFile p;
    std::string why;
    // Where the file is taken, each program is left with the smaller of the file's and the
    // effect's parameter counts: a file of 4 gives 2 values to an effect of 2, and still 4 to an
    // effect of 9.
    bool taken = preset_for_effect(c.bytes.data(), c.bytes.size(), c.target, p, why);
    if (!c.why) {
      ASSERT_TRUE(taken) << c.what << ": " << why;
      for (const PresetProgram& prog : p.programs) {
        EXPECT_EQ(prog.values.size(), c.values) << c.what;
        // Every parameter file here starts with 0.1, so this shows that surplus values are dropped
        // from the end. The check for an empty list covers the effect without parameters and the
        // chunk's program.
        if (!prog.values.empty()) {
          EXPECT_EQ(prog.values[0], 0.1f) << c.what;
        }
      }
      // The chunk case expects no values although its file states 4 parameters, so the count is
      // compared only for files that store parameters.
      if (!preset_is_chunk(p.kind)) {
        EXPECT_EQ(size_t(p.param_count), c.values) << c.what;
      }
    } else {
      EXPECT_FALSE(taken) << c.what;
      // The whole message is compared here, unlike in the damage tests, so any change to its
      // wording has to be made in the table too.
      EXPECT_EQ(why, c.why) << c.what;
    }
  }
}

TEST(PresetFile, UniqueIdsReadAsPeopleKnowThem) {
  EXPECT_EQ(preset_id_text(int32_t(GNPN)), "'GnPn'");
  EXPECT_EQ(preset_id_text(1), "1");
  EXPECT_EQ(preset_id_text(-2), "-2");
  // The bytes are A, B, a single quote and C. All are printable, but the quote would clash with
  // the ones put around the text, so the id is given as a decimal number, like the ids 1 and -2
  // above.
  EXPECT_EQ(preset_id_text(0x41422743), std::to_string(0x41422743));  // a quote inside
}

TEST(PresetFile, KindsForEachScopeAndState) {
  // The first argument asks for a bank rather than a program, the second for a chunk rather than
  // parameters.
  EXPECT_EQ(preset_kind_for(false, false), PRESET_PROGRAM_PARAMS);
  EXPECT_EQ(preset_kind_for(false, true), PRESET_PROGRAM_CHUNK);
  EXPECT_EQ(preset_kind_for(true, false), PRESET_BANK_PARAMS);
  EXPECT_EQ(preset_kind_for(true, true), PRESET_BANK_CHUNK);
}

}  // namespace
