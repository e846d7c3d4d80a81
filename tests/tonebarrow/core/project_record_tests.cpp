// The project record: its bytes at their offsets, the checks a loaded
// record gets, the selection's path rule, the parameter counts and the
// failure message's bytes.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <limits>
#include <string>
#include <vector>

#include "channel_buffers.h"
#include "project_record.h"
#include "ui_texts.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the value's bytes in the machine's own order, with no need for alignment. The caller must
// keep at + sizeof v within b, as nothing here checks it.
template <typename T>
void put(Bytes& b, size_t at, T v) { memcpy(&b[at], &v, sizeof v); }

// Builds a record by plain byte offsets, independently of the struct, so that a moved field shows
// up as a failure. The path takes bytes 0 to 259, the parameters 264 to 775, the rate 776 to 779
// and the block size 780 to 783, 784 bytes in all.
Bytes record_bytes(const char* path, float rate, int32_t block, uint8_t count) {
  Bytes b(PROJECT_RECORD_SIZE, 0);
  // The path's zero is not copied; it comes from the zeroed buffer. A path given here must
  // therefore stay within 259 bytes.
  memcpy(b.data(), path, strlen(path));
  b[260] = 0xA5;  // reserved
  b[261] = count;
  b[262] = 0x5A;
  b[263] = 0x3C;
  // Each slot gets a value of its own, so reading one slot too early or late is noticed: slot 127
  // sits at byte 772 and holds 127.5.
  for (int i = 0; i < 128; ++i) put(b, 264 + 4 * i, 0.5f + i);
  put(b, 776, rate);
  put(b, 780, block);
  return b;
}

// Stands in for the host's rate query and counts how often it is asked. Its 48000 differs from the
// 44100 start rate, so a test can tell which of the two fallbacks was used.
struct RateProbe {
  int calls = 0;
  float rate = 48000.0f;
};
// ctx must point to a RateProbe. Tests that pass a null ctx do so with a usable rate or with no
// expectation of a call; a call there would dereference null.
float probe_rate(void* ctx) {
  RateProbe* p = static_cast<RateProbe*>(ctx);
  ++p->calls;
  return p->rate;
}

TEST(ProjectRecord, FieldsSitAtTheirOffsets) {
  // The fraction in 44100.7 would be lost if the rate went through an integer, and 1470 is not the
  // default block size, so both must come from the record.
  Bytes b = record_bytes("C:\\fx\\gain.dll", 44100.7f, 1470, 3);
  EffectProjectData r{};
  RateProbe probe;
  take_loaded_record(r, b.data(), PROJECT_RECORD_SIZE, probe_rate, &probe);
  EXPECT_STREQ(r.effect_path, "C:\\fx\\gain.dll");
  EXPECT_EQ(r.reserved0, 0xA5);
  EXPECT_EQ(r.param_count, 3);
  EXPECT_EQ(r.reserved1[0], 0x5A);
  EXPECT_EQ(r.reserved1[1], 0x3C);
  EXPECT_EQ(r.param_values[0], 0.5f);
  EXPECT_EQ(r.param_values[127], 127.5f);
  EXPECT_EQ(r.sample_rate, 44100.7f);
  EXPECT_EQ(r.block_size, 1470);
  Bytes back(PROJECT_RECORD_SIZE);
  memcpy(back.data(), &r, PROJECT_RECORD_SIZE);
  EXPECT_EQ(back, b) << "a usable record is kept byte for byte, reserved bytes too";
  EXPECT_EQ(probe.calls, 0) << "a usable rate needs no host call";
}

TEST(ProjectRecord, UsableRecordIsLoadedWithItsSettings) {
  Bytes b = record_bytes("C:\\fx\\gain.dll", 22050.0f, 4096, 0);
  EffectProjectData r{};
  ProjectLoadPlan plan = take_loaded_record(r, b.data(), PROJECT_RECORD_SIZE, probe_rate, nullptr);
  EXPECT_TRUE(plan.load);
  EXPECT_TRUE(plan.report);
  EXPECT_EQ(plan.sample_rate, 22050.0f);
  EXPECT_EQ(plan.block_size, 4096);
}

TEST(ProjectRecord, EmptyPathLoadsNothingAndSaysNothing) {
  Bytes b = record_bytes("", 44100.0f, 8192, 5);
  EffectProjectData r{};
  ProjectLoadPlan plan = take_loaded_record(r, b.data(), PROJECT_RECORD_SIZE, probe_rate, nullptr);
  EXPECT_FALSE(plan.load);
  EXPECT_FALSE(plan.report);
}

// Both bounds are inclusive, and a value outside them is replaced, not clamped: MAX_BLOCK_FRAMES +
// 1 becomes 8192, not MAX_BLOCK_FRAMES. A bad block size alone does not stop the effect from
// loading.
TEST(ProjectRecord, BlockSizeOutsideItsBoundsBecomesTheDefault) {
  struct Case { int32_t stored, used; };
  const Case cases[] = {{1, 1}, {8192, 8192}, {100000, 100000}, {MAX_BLOCK_FRAMES, MAX_BLOCK_FRAMES},
                        {0, 8192}, {-1, 8192}, {INT32_MIN, 8192}, {MAX_BLOCK_FRAMES + 1, 8192},
                        {INT32_MAX, 8192}};
  for (const Case& c : cases) {
    Bytes b = record_bytes("a.dll", 44100.0f, c.stored, 0);
    EffectProjectData r{};
    ProjectLoadPlan plan = take_loaded_record(r, b.data(), PROJECT_RECORD_SIZE, probe_rate, nullptr);
    EXPECT_EQ(plan.block_size, c.used) << c.stored;
    EXPECT_EQ(r.block_size, c.used) << "the record carries the value in use";
    EXPECT_TRUE(plan.load);
  }
}

TEST(ProjectRecord, SampleRateThatIsNotPositiveAndFiniteBecomesTheProjects) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // NaN compares false with everything, so a check written as "rate <= 0" would let it through.
  // Infinity is positive and needs its own test.
  for (float stored : {0.0f, -0.0f, -44100.0f, nan, -nan, inf, -inf}) {
    Bytes b = record_bytes("a.dll", stored, 8192, 0);
    EffectProjectData r{};
    RateProbe probe;
    ProjectLoadPlan plan = take_loaded_record(r, b.data(), PROJECT_RECORD_SIZE, probe_rate, &probe);
    EXPECT_EQ(plan.sample_rate, 48000.0f) << stored;
    EXPECT_EQ(r.sample_rate, 48000.0f);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_TRUE(plan.load);
  }
  // A host that cannot tell either: the start rate.
  Bytes b = record_bytes("a.dll", nan, 8192, 0);
  EffectProjectData r{};
  RateProbe probe;
  probe.rate = 0.0f;
  // Both calls copy b again, so the second also starts from NaN and not from the 44100 the first
  // one left in r. The rate is sought in the record, then from the host, then as the fixed start
  // rate; a null callback skips the middle step.
  EXPECT_EQ(take_loaded_record(r, b.data(), PROJECT_RECORD_SIZE, probe_rate, &probe).sample_rate, 44100.0f);
  EXPECT_EQ(take_loaded_record(r, b.data(), PROJECT_RECORD_SIZE, nullptr, nullptr).sample_rate, 44100.0f);
}

TEST(ProjectRecord, PathWithoutItsZeroIsCutAndRefused) {
  Bytes b = record_bytes("", 44100.0f, 8192, 0);
  // Fills all 260 bytes of the field, leaving no room for a zero. The load puts one in the last
  // byte, hence the length of 259 below, and a path shortened that way is reported but not loaded.
  memset(b.data(), 'x', EFFECT_PATH_SIZE);
  EffectProjectData r{};
  ProjectLoadPlan plan = take_loaded_record(r, b.data(), PROJECT_RECORD_SIZE, probe_rate, nullptr);
  EXPECT_FALSE(plan.load);
  EXPECT_TRUE(plan.report);
  EXPECT_EQ(record_path_length(r), 259u);
  EXPECT_EQ(r.reserved0, 0xA5) << "the path's cut stays inside its field";
  // A path of 259 bytes is a path.
  b[259] = 0;
  plan = take_loaded_record(r, b.data(), PROJECT_RECORD_SIZE, probe_rate, nullptr);
  EXPECT_TRUE(plan.load);
}

TEST(ProjectRecord, RecordOfAnotherSizeIsNotRead) {
  Bytes good = record_bytes("C:\\old.dll", 96000.0f, 512, 7);
  for (int size : {0, -1, 1, 783, 785, 1568, INT32_MIN}) {
    EffectProjectData r{};
    RateProbe probe;
    // Fills r with a usable record first. Its 96000 rate needs no host call, so the single call
    // counted below belongs to the second load.
    take_loaded_record(r, good.data(), PROJECT_RECORD_SIZE, probe_rate, &probe);
    // Any byte taken from this buffer would show as 0xEE in the path or the count. It has at least
    // one byte even for sizes of zero and below, so data() is not the null case, which is tried
    // separately below.
    Bytes other(size > 0 ? size : 1, 0xEE);
    ProjectLoadPlan plan = take_loaded_record(r, other.data(), size, probe_rate, &probe);
    EXPECT_FALSE(plan.load) << size;
    EXPECT_TRUE(plan.report) << "the message names the path still held";
    EXPECT_STREQ(r.effect_path, "C:\\old.dll");
    EXPECT_EQ(r.param_count, 7);
    // The path and the count survive a refused record, but the settings do not: 96000 and 512 give
    // way to the host's rate and the default block size.
    EXPECT_EQ(plan.sample_rate, 48000.0f);
    EXPECT_EQ(plan.block_size, 8192);
    EXPECT_EQ(r.block_size, 8192);
    EXPECT_EQ(probe.calls, 1);
  }
  EffectProjectData r{};
  RateProbe probe;
  ProjectLoadPlan plan = take_loaded_record(r, nullptr, PROJECT_RECORD_SIZE, probe_rate, &probe);
  EXPECT_FALSE(plan.load);
  EXPECT_FALSE(plan.report) << "nothing ever chosen: no message";
}

TEST(ProjectRecord, RecordMayBeLoadedFromItself) {
  Bytes b = record_bytes("C:\\fx.dll", 44100.0f, 1024, 2);
  EffectProjectData r{};
  memcpy(&r, b.data(), PROJECT_RECORD_SIZE);
  // Source and destination are the same bytes here, so the loader must not clear r before it has
  // read the data.
  ProjectLoadPlan plan = take_loaded_record(r, &r, PROJECT_RECORD_SIZE, probe_rate, nullptr);
  EXPECT_TRUE(plan.load);
  EXPECT_STREQ(r.effect_path, "C:\\fx.dll");
}

TEST(ProjectRecord, ChosenNameIsTakenOnlyWhenItFits) {
  EffectProjectData r{};
  memset(r.effect_path, 'o', 100);  // an old path
  char name[1024] = {};
  // 259 bytes is the longest name that fits, as the field's last byte is kept for the zero, which
  // name has here from its initializer.
  memset(name, 'n', 259);
  EXPECT_TRUE(set_record_path(r, name, sizeof name));
  EXPECT_EQ(record_path_length(r), 259u);
  EXPECT_EQ(r.effect_path[0], 'n');

  memset(r.effect_path, 0, EFFECT_PATH_SIZE);
  strcpy(r.effect_path, "C:\\old.dll");
  memset(name, 'n', 300);
  EXPECT_FALSE(set_record_path(r, name, sizeof name));
  EXPECT_STREQ(r.effect_path, "C:\\old.dll");
  memset(name, 'n', 260);
  // The 300 bytes written before left an 'n' at this index, so the zero has to be set for the name
  // to be exactly 260 bytes, one too many.
  name[260] = 0;
  EXPECT_FALSE(set_record_path(r, name, sizeof name));
  memset(name, 'n', sizeof name);  // no zero in the whole buffer
  EXPECT_FALSE(set_record_path(r, name, sizeof name));
  EXPECT_STREQ(r.effect_path, "C:\\old.dll");

  strcpy(name, "D:\\b.dll");
  EXPECT_TRUE(set_record_path(r, name, sizeof name));
  EXPECT_STREQ(r.effect_path, "D:\\b.dll");
  // The old path was 10 bytes long, so its last 'l' stood at index 9, just past the new path's
  // zero at index 8. It must be gone, and so must the 'n' bytes still lying behind the zero in
  // name.
  for (int i = 9; i < EFFECT_PATH_SIZE; ++i) ASSERT_EQ(r.effect_path[i], 0) << "zero-padded";
}

TEST(ProjectRecord, ParameterCounts) {
  struct Case { int32_t claimed, saved; };
  for (Case c : {Case{0, 0}, Case{3, 3}, Case{128, 128}, Case{129, 128}, Case{200, 128},
                 Case{INT32_MAX, 128}, Case{-1, 0}, Case{INT32_MIN, 0}})
    EXPECT_EQ(params_to_save(c.claimed), c.saved) << c.claimed;
  EffectProjectData r{};
  // A record holds at most what it says and the effect takes at most what
  // it has: a record of a version of the effect with more parameters, or
  // edited to hold more, never reaches an index the effect lacks.
  struct Stored { int count; int32_t effect_has; int restored; };
  // The smaller of the two counts wins, and a negative effect count gives 0. A stored count above
  // 128 is not cut to 128 but distrusted altogether: 129 restores nothing even into an effect with
  // 200 parameters.
  for (Stored s : {Stored{0, 3, 0}, Stored{1, 3, 1}, Stored{3, 3, 3}, Stored{128, 200, 128}, Stored{128, 128, 128},
                   Stored{9, 6, 6}, Stored{128, 3, 3}, Stored{5, 0, 0}, Stored{5, -5, 0}, Stored{5, INT32_MIN, 0},
                   Stored{129, 200, 0}, Stored{255, 3, 0}}) {
    r.param_count = static_cast<uint8_t>(s.count);
    EXPECT_EQ(params_to_restore(r, s.effect_has), s.restored) << s.count << " stored, effect has " << s.effect_has;
  }
}

TEST(ProjectRecord, LongNameRefusalNamesTheNameAndWhy) {
  const std::string head =
      "\x83\x47\x83\x74\x83\x46\x83\x4e\x83\x67\x82\xcc\x83\x8d\x81\x5b\x83\x68\x82\xc9"
      "\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd\n";
  const std::string why =  // パスが長すぎます (259 バイトまで)
      "\n\x83\x70\x83\x58\x82\xaa\x92\xb7\x82\xb7\x82\xac\x82\xdc\x82\xb7 (259 \x83\x6f\x83\x43\x83\x67\x82\xdc\x82\xc5)";
  char text[LONG_NAME_TEXT_SIZE];
  char name[1024] = {};
  // 260 is the shortest name that gets refused, and 1023 the longest that still leaves a zero in
  // the 1024-byte buffer.
  for (size_t len : {260u, 300u, 1023u}) {
    memset(name, 0, sizeof name);
    memset(name, 'n', len);
    EXPECT_EQ(format_long_name_refusal(text, name, sizeof name), head.size() + len + why.size());
    EXPECT_EQ(std::string(text), head + std::string(len, 'n') + why) << len;
  }
  memset(name, 'u', sizeof name);  // no zero in the whole buffer: all of it, never past it
  // The formatter fills text before the string's constructor reads it, and its return value, which
  // leaves out the final zero, is the length taken.
  EXPECT_EQ(std::string(text, format_long_name_refusal(text, name, sizeof name)),
            head + std::string(sizeof name, 'u') + why);
}

TEST(ProjectRecord, FailureMessageIsShiftJisTextThenThePath) {
  const std::string head = text_load_failure;  // its Japanese: ui_texts_tests.cpp
  EffectProjectData r{};
  char text[LOAD_FAILURE_TEXT_SIZE];
  EXPECT_EQ(format_load_failure(text, r), head.size());
  EXPECT_EQ(std::string(text), head);
  strcpy(r.effect_path, "C:\\fx\\\x83\x65\x83\x58\x83\x67.dll");
  format_load_failure(text, r);
  EXPECT_EQ(std::string(text), head + r.effect_path);
  memset(r.effect_path, 'p', EFFECT_PATH_SIZE);  // unterminated: never read past the field
  // With no zero in the field all 260 bytes are shown, so LOAD_FAILURE_TEXT_SIZE must cover the
  // head, the whole field and a final zero.
  EXPECT_EQ(format_load_failure(text, r), head.size() + EFFECT_PATH_SIZE);
}

// Other messages naming the effect: the path is cut to fit, then the head.
TEST(ProjectRecord, EffectMessageFitsItsBuffer) {
  EffectProjectData r{};
  strcpy(r.effect_path, "C:\\fx.dll");
  // size counts the final zero: 10 leaves 9 characters, 6 for "head: " and 3 for "C:\". At 4 the
  // path is gone and the head itself is cut.
  struct Case { size_t size; const char* want; } cases[] = {
      {64, "head: C:\\fx.dll"}, {10, "head: C:\\"}, {4, "hea"}, {1, ""}};
  for (const Case& c : cases) {
    char out[64];
    // Filled with 'x' so that a missing final zero cannot pass for a cut text.
    memset(out, 'x', sizeof out);
    EXPECT_EQ(format_effect_message(out, c.size, "head: ", r), strlen(c.want)) << c.size;
    EXPECT_STREQ(out, c.want) << c.size;
  }
}

}  // namespace
