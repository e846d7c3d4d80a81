// plughost params with the effect's whole state under Wine: a record of
// 784 bytes and the saved state after it (read and written here from the
// published layout, record_layout.h), with test effects that keep a chunk
// no parameter shows, 300 parameters, or eight programs.
#include <string.h>

#include <algorithm>

#include "cli_expect.h"
#include "plugin_dll.h"
#include "record_layout.h"
#include "wav_bytes.h"

namespace {

class ParamsState : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override { dir = scratch(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
  std::string file(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string p = dir + "/" + name;
    EXPECT_TRUE(write_bytes(p, bytes));
    return p;
  }
};

const int32_t test_effect_id = 0x54624678;  // the test effects' uniqueID, 'TbFx'

// The chunk test effect's own chunk: "TbCk", the form asked (0: bank), the
// blocks it has seen, its 64 bytes' count, then bytes made from blocks. It
// takes only a chunk of this form, so blocks coming back shows the chunk
// reached it.
std::vector<uint8_t> effect_chunk(uint32_t blocks) {
  std::vector<uint8_t> c;
  put32(c, 0x6b436254);
  put32(c, 0);
  put32(c, blocks);
  put32(c, 64);
  for (uint32_t i = 0; i < 64; ++i) c.push_back(static_cast<uint8_t>(blocks * 31u + i * 7u));
  return c;
}

std::vector<float> ramp(int n, float step) {
  std::vector<float> v;
  for (int i = 0; i < n; ++i) v.push_back(step * static_cast<float>(i % 200));
  return v;
}

std::vector<uint8_t> bytes_of(const std::string& path) {
  std::vector<uint8_t> b;
  EXPECT_TRUE(read_bytes(path, b)) << path;
  return b;
}

bool has(const PlughostRun& r, const std::string& text) { return r.out.find(text) != std::string::npos; }

// The chunk comes out of the record into the effect and back: a set keeps
// it. A record of 784 bytes for the same effect gets its chunk at the set.
TEST_F(ParamsState, AChunkNoParameterShowsSurvivesASet) {
  const std::string path = host_path(CHUNKS_EFFECT_DLL);
  SavedState st;
  st.unique_id = test_effect_id;
  st.values = {0.1f, 0.2f, 0.3f, 0.4f};
  st.chunk = effect_chunk(7);
  std::string rec = file("chunk.rec", record_with_state({path, {0.1f, 0.2f, 0.3f, 0.4f}, 48000, 1600}, st));
  std::string out = dir + "/out.rec";
  PlughostRun r = run_plughost({"params", rec});
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_TRUE(has(r, "4 parameters, 4 kept in the record, 48000 Hz, block 1600")) << r.out;
  EXPECT_TRUE(has(r, "keeps its state in a chunk: 80 bytes in the record")) << r.out;

  r = run_plughost({"params", rec, "--set", "P1=0.75", "--out", out});
  ASSERT_EQ(r.code, 0u) << r.err;
  std::vector<uint8_t> got = bytes_of(out);
  EXPECT_TRUE(has(r, out + ": " + std::to_string(got.size()) + " bytes")) << r.out;
  SavedState back;
  ASSERT_TRUE(state_of(got, back)) << got.size();
  EXPECT_EQ(back.chunk, effect_chunk(7));
  EXPECT_EQ(back.unique_id, test_effect_id);
  EXPECT_EQ(back.program, 0);
  // The chunk, not the saved values, gave the effect its state; the set
  // value is what it then reports.
  EXPECT_EQ(back.values, (std::vector<float>{1.0f / 256, 0.75f, 3.0f / 256, 4.0f / 256}));
  Record head = record_of(got);
  EXPECT_EQ(head.values, back.values);
  EXPECT_EQ(head.path, path);
  EXPECT_EQ(head.rate, 48000.0f);

  std::string plain = file("plain.rec", record_bytes({path, {}, 44100, 1024}));
  r = run_plughost({"params", plain, "--set", "0=0.5"});
  ASSERT_EQ(r.code, 0u) << r.err;
  ASSERT_TRUE(state_of(bytes_of(plain), back));
  EXPECT_EQ(back.chunk, effect_chunk(0));
}

// Every one of 300 parameters is listed, set by any index or name, and
// kept; the 784 bytes keep the first 128 as before.
TEST_F(ParamsState, ThreeHundredParametersAreListedSetAndKept) {
  const std::string path = host_path(PARAMS300_EFFECT_DLL);
  SavedState st;
  st.unique_id = test_effect_id;
  st.values = ramp(300, 1.0f / 256);
  std::vector<float> first128(st.values.begin(), st.values.begin() + 128);
  std::string rec = file("p300.rec", record_with_state({path, first128, 44100, 1024}, st));
  PlughostRun r = run_plughost({"params", rec});
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_TRUE(has(r, "300 parameters, 300 kept in the record")) << r.out;
  EXPECT_TRUE(has(r, " 299  P299  38 %          0.386719")) << r.out;  // 99/256, its saved value

  r = run_plughost({"params", rec, "--set", "299=0.25", "--set", "p200=0.75"});
  ASSERT_EQ(r.code, 0u) << r.err;
  std::vector<uint8_t> got = bytes_of(rec);
  SavedState back;
  ASSERT_TRUE(state_of(got, back));
  std::vector<float> want = st.values;
  want[299] = 0.25f;
  want[200] = 0.75f;
  EXPECT_EQ(back.values, want);
  EXPECT_EQ(record_of(got).values, first128);

  expect_refusal(run_plughost({"params", rec, "--set", "300=0.5", "--out", dir + "/no.rec"}), 1,
                 "parameter 300: the effect has 300 (0 to 299)", {dir + "/no.rec"});
}

// The program comes back before the values and is kept; an effect on its
// first program with few parameters keeps the 784-byte record.
TEST_F(ParamsState, TheProgramIsGivenAndKept) {
  const std::string path = host_path(PROGRAMS_EFFECT_DLL);
  std::string rec = file("first.rec", record_bytes({path, {}, 44100, 1024}));
  PlughostRun r = run_plughost({"params", rec, "--set", "0=0.5"});
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_TRUE(has(r, "program 0 (0 to 7)")) << r.out;
  EXPECT_EQ(bytes_of(rec).size(), 784u);

  SavedState st;
  st.unique_id = test_effect_id;
  st.program = 5;
  st.values = {0.5f, 0.25f, 0.125f};
  rec = file("five.rec", record_with_state({path, st.values, 44100, 1024}, st));
  r = run_plughost({"params", rec, "--set", "1=1"});
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_TRUE(has(r, "program 5 (0 to 7)")) << r.out;
  SavedState back;
  ASSERT_TRUE(state_of(bytes_of(rec), back));
  EXPECT_EQ(back.program, 5);
  EXPECT_EQ(back.values, (std::vector<float>{0.5f, 1.0f, 0.125f}));
}

// A saved state of another effect (the path now holds another one): its
// chunk never reaches the effect, a warning says so, and the values beyond
// 128 follow the record's rule.
TEST_F(ParamsState, AnotherEffectsStateIsNotGiven) {
  SavedState st;
  st.unique_id = test_effect_id + 1;
  st.values = {0.5f, 0.5f, 0.5f, 0.5f};
  st.chunk = effect_chunk(7);
  const std::string path = host_path(CHUNKS_EFFECT_DLL);
  std::string rec = file("foreign.rec", record_with_state({path, {0.25f}, 44100, 1024}, st));
  PlughostRun r = run_plughost({"params", rec, "--set", "3=1"});
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_NE(r.err.find("warning: " + rec + ": its saved state is another effect's"), std::string::npos) << r.err;
  SavedState back;
  ASSERT_TRUE(state_of(bytes_of(rec), back));
  EXPECT_EQ(back.unique_id, test_effect_id);
  EXPECT_EQ(back.chunk, effect_chunk(0));
  EXPECT_EQ(back.values, (std::vector<float>{0.25f, 2.0f / 256, 3.0f / 256, 1.0f}));

  const std::string p300 = host_path(PARAMS300_EFFECT_DLL);
  st.chunk.clear();
  st.values = std::vector<float>(300, 0.5f);
  rec = file("foreign300.rec", record_with_state({p300, {0.25f}, 44100, 1024}, st));
  r = run_plughost({"params", rec, "--set", "0=0"});
  ASSERT_EQ(r.code, 0u) << r.err;
  ASSERT_TRUE(state_of(bytes_of(rec), back));
  EXPECT_EQ(back.values[1], 2.0f / 256);  // within 128: the record's count (1) rules
  EXPECT_EQ(back.values[128], 0.5f);      // beyond: the saved values
  EXPECT_EQ(back.values[299], 0.5f);
}

// A saved state that fails any check: one line, exit 1, nothing written,
// the record itself untouched.
TEST_F(ParamsState, ADamagedSavedStateIsRefused) {
  SavedState st;
  st.unique_id = test_effect_id;
  st.values = {0.5f, 0.5f, 0.5f, 0.5f};
  st.chunk = effect_chunk(7);
  const std::vector<uint8_t> good = record_with_state({host_path(CHUNKS_EFFECT_DLL), {}, 44100, 1024}, st);
  auto changed = [&](size_t at, uint8_t v) {
    std::vector<uint8_t> b = good;
    b[at] = v;
    return b;
  };
  std::vector<uint8_t> longer = good, shorter(good.begin(), good.end() - 1), tiny(good.begin(), good.begin() + 800);
  longer.push_back(0);
  const struct {
    std::vector<uint8_t> bytes;
    const char* says;
  } cases[] = {
      {changed(784 + 40, good[784 + 40] ^ 1), "damaged (checksum mismatch)"},
      {changed(784, 'X'), "damaged (wrong magic)"},
      {changed(784 + 4, 2), "damaged (unknown version)"},
      {longer, "damaged (bytes after the checksum)"},
      {shorter, "damaged (a length past the end)"},
      {tiny, "800 bytes: the effect's saved state after the first 784 is damaged (too short)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    std::string rec = file("damaged.rec", c.bytes), out = dir + "/out.rec";
    expect_refusal(run_plughost({"params", rec, "--set", "0=1", "--out", out}), 1, c.says, {out});
    expect_refusal(run_plughost({"params", rec, "--set", "0=1"}), 1, c.says, {});
    EXPECT_EQ(bytes_of(rec), c.bytes);
  }
}

// The 64-bit builds through the effect host's helper: every one of 300
// parameters by name, the program kept, the chunk there and back.
TEST_F(ParamsState, SixtyFourBitEffectsThroughTheHelper) {
  SavedState st;
  st.unique_id = test_effect_id;
  st.values = ramp(300, 1.0f / 256);
  std::vector<float> first128(st.values.begin(), st.values.begin() + 128);
  std::string rec = file("p300.rec", record_with_state({host_path(PARAMS300_EFFECT64_DLL), first128, 44100, 1024}, st));
  PlughostRun r = run_plughost({"params", rec, "--set", "P299=0.25"});
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_TRUE(has(r, " 299  P299  25 %          0.250000")) << r.out;
  SavedState back;
  ASSERT_TRUE(state_of(bytes_of(rec), back));
  std::vector<float> want = st.values;
  want[299] = 0.25f;
  EXPECT_EQ(back.values, want);

  st.values = {0.5f, 0.25f, 0.125f};
  st.program = 6;
  rec = file("programs.rec", record_with_state({host_path(PROGRAMS_EFFECT64_DLL), st.values, 44100, 1024}, st));
  r = run_plughost({"params", rec, "--set", "p0=1"});
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_TRUE(has(r, "program 6 (0 to 7)")) << r.out;
  ASSERT_TRUE(state_of(bytes_of(rec), back));
  EXPECT_EQ(back.program, 6);
  EXPECT_EQ(back.values, (std::vector<float>{1.0f, 0.25f, 0.125f}));

  st.values = {0.5f, 0.5f, 0.5f, 0.5f};
  st.program = 0;
  st.chunk = effect_chunk(7);
  const std::vector<uint8_t> chunked = record_with_state({host_path(CHUNKS_EFFECT64_DLL), {}, 44100, 1024}, st);
  rec = file("chunk.rec", chunked);
  r = run_plughost({"params", rec, "--set", "0=1"});
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_TRUE(has(r, "keeps its state in a chunk: 80 bytes in the record")) << r.out;
  ASSERT_TRUE(state_of(bytes_of(rec), back));
  EXPECT_EQ(back.chunk, effect_chunk(7));
}

// audio hands tonebarrow the whole record and saves the whole record
// back: the chunk went into the effect (its blocks carried on from 7), and
// params rewrites that record exactly as tonebarrow saved it.
// A saved state that fails its checks is refused before the filter sees it.
TEST_F(ParamsState, AudioKeepsTheWholeRecord) {
  std::string in = file("in.wav", WavBytes().riff().fmt(2, 44100).data(std::vector<int16_t>(2 * 4410, 1000)).done());
  std::string out = dir + "/out.wav", saved = dir + "/saved.rec";
  SavedState st;
  st.unique_id = test_effect_id;
  st.values = {0.1f, 0.2f, 0.3f, 0.4f};
  st.chunk = effect_chunk(7);
  std::vector<uint8_t> whole = record_with_state({host_path(CHUNKS_EFFECT_DLL), st.values, 44100, 1024}, st);
  std::string rec = file("chunk.rec", whole);
  PlughostRun r = run_plughost({"audio", "--in", in, "--out", out, "--quiet", "--filter", TONEBARROW_AUF,
                                "--project-in", rec, "--project-out", saved});
  ASSERT_EQ(r.code, 0u) << r.err;
  SavedState back;
  ASSERT_TRUE(state_of(bytes_of(saved), back));
  ASSERT_EQ(back.chunk.size(), 80u);
  const uint32_t blocks = get32(back.chunk.data() + 8);
  EXPECT_GT(blocks, 7u);
  EXPECT_EQ(back.chunk, effect_chunk(blocks));
  // params writes what tonebarrow's own save wrote, byte for byte: the
  // chunk gave the effect its state, so its values are its defaults, and
  // setting one to what it holds changes nothing.
  ASSERT_EQ(back.values[0], 1.0f / 256);
  std::string again = dir + "/again.rec";
  r = run_plughost({"params", saved, "--set", "0=0.00390625", "--out", again});
  ASSERT_EQ(r.code, 0u) << r.err;
  EXPECT_EQ(bytes_of(again), bytes_of(saved));

  whole.back() ^= 1;
  std::string damaged = file("damaged.rec", whole);
  expect_refusal(run_plughost({"audio", "--in", in, "--out", out + "2", "--quiet", "--filter", TONEBARROW_AUF,
                               "--project-in", damaged}),
                 1, std::to_string(whole.size()) + " bytes, but", {out + "2"});
}

}  // namespace
