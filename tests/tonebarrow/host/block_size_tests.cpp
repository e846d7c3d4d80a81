// An effect never gets more samples in one processReplacing than the last
// effSetBlockSize told it, whatever the host's blocks are: the editor's
// blocks at 29.97 fps alternate 1601 and 1602 samples at 48 kHz, and with
// check box 0 off an effect told 8192 gets blocks of 8820 at 5 fps. The
// test effects size their scratch by the size told, or by the size the host
// callback answers, with a no-access page right after it, and carry one
// sample from call to call, so a piece out of order, twice or missing
// shows in the sound, and a piece too long faults.
#include "tonebarrow_fixture.h"

namespace {

struct StreamCase {
  const char* name;
  const char* effect;
  int rate;
  int fps_num, fps_den;
  int32_t record_block;  // the block size the project record gives the open
  bool reset;            // check box 0
  int frames;
};

const StreamCase kStreams[] = {
    {"told_48k_2997", "scratch_told", 48000, 30000, 1001, 8192, true, 12},
    {"told_48k_5994", "scratch_told", 48000, 60000, 1001, 8192, true, 12},
    {"told_44k_2997", "scratch_told", 44100, 30000, 1001, 8192, true, 12},
    {"told_8192_blocks_8820", "scratch_told", 44100, 5, 1, 8192, false, 4},
    {"told_1601_no_reset_48k_2997", "scratch_told", 48000, 30000, 1001, 1601, false, 12},
    {"asked_48k_2997", "scratch_asked", 48000, 30000, 1001, 8192, true, 12},
    {"asked_8192_blocks_8820", "scratch_asked", 44100, 5, 1, 8192, false, 4},
    // Opened with 1601 from the record, reset to 8820 at frame 0: what the
    // callback answers must follow the reset.
    {"asked_1601_reset_8820", "scratch_asked", 44100, 5, 1, 1601, true, 4},
};

class StreamTest : public Tonebarrow, public ::testing::WithParamInterface<StreamCase> {};

int16_t in_sample(int64_t k, int c) { return static_cast<int16_t>((k * 37 + c * 1000) % 60001 - 30000); }

TEST_P(StreamTest, EveryPieceFitsWhatTheEffectWasToldAndEverySampleRunsOnceInOrder) {
  const StreamCase& k = GetParam();
  host_script.audio_rate = k.rate;
  ASSERT_TRUE(load_effect_project(k.effect, static_cast<float>(k.rate), k.record_block));
  obj.check[0] = k.reset ? 1 : 0;
  std::vector<int16_t> out;
  int64_t start = 0;
  for (int f = 0; f < k.frames; ++f) {
    const int64_t end = (f + 1) * static_cast<int64_t>(k.rate) * k.fps_den / k.fps_num;
    const int n = static_cast<int>(end - start);
    auto block = make_block(n, 2, [&](int i, int c) { return in_sample(start + i, c); });
    ASSERT_TRUE(proc(block, 2, f));
    out.insert(out.end(), block.begin(), block.end());
    start = end;
  }
  // The effect delays by one sample and halves the left, quarters the right.
  for (int64_t s = 0; s < start; ++s) {
    ASSERT_EQ(out[2 * s], s ? in_sample(s - 1, 0) / 2 : 0) << "sample " << s;
    ASSERT_EQ(out[2 * s + 1], s ? in_sample(s - 1, 1) / 4 : 0) << "sample " << s;
  }
  // Each piece within the size last told, which the callback also answers.
  int64_t told = -1, processed = 0, pieces = 0;
  for (const EffectCall& c : effect_calls()) {
    if (c.kind == call_dispatcher && c.opcode == effSetBlockSize) told = c.value;
    if (c.kind == call_process_replacing) {
      ASSERT_LE(c.value, told) << "piece " << pieces;
      ASSERT_GT(c.value, 0) << "piece " << pieces;
      processed += c.value;
      ++pieces;
    }
    if (c.kind == call_host && c.opcode == audioMasterGetBlockSize && c.depth > 0) {
      EXPECT_EQ(c.answer, told);
    }
  }
  EXPECT_EQ(processed, start);
  EXPECT_LE(pieces, 2 * k.frames);
}

INSTANTIATE_TEST_SUITE_P(Rates, StreamTest, ::testing::ValuesIn(kStreams),
                         [](const ::testing::TestParamInfo<StreamCase>& i) { return std::string(i.param.name); });

// A block no longer than the size told goes in one call, as before; one
// longer goes in pieces of the size told and a rest.
TEST_F(Tonebarrow, BlocksArePiecesOfTheSizeToldAndARest) {
  ASSERT_TRUE(load_effect_project("stereo", 48000.0f, 1024));
  obj.check[0] = 0;
  for (int n : {1024, 1000, 1025, 3000, 0}) {
    auto block = make_block(n, 2, [](int i, int c) { return i - c; });
    block.reserve(1);  // a real pointer for the empty block
    ASSERT_TRUE(filter_proc_audio(obj, block.data(), n, 2, 1)) << n;
  }
  EXPECT_EQ(call_texts_of(call_process_replacing),
            (std::vector<std::string>{"processReplacing 1024", "processReplacing 1000", "processReplacing 1024",
                                      "processReplacing 1", "processReplacing 1024", "processReplacing 1024",
                                      "processReplacing 952", "processReplacing 0"}));
  // An empty block at frame 0 tells 1, never 0: the next block still fits in pieces.
  obj.check[0] = 1;
  effect_calls_clear();
  std::vector<int16_t> none(2);
  ASSERT_TRUE(filter_proc_audio(obj, none.data(), 0, 2, 0));
  auto two = make_block(2, 2, [](int i, int) { return 100 * i; });
  ASSERT_TRUE(proc(two, 2, 1));
  EXPECT_EQ(call_texts(), (std::vector<std::string>{"effMainsChanged", "effSetSampleRate o=44100",
                                                   "effSetBlockSize v=1", "effMainsChanged v=1",
                                                   "processReplacing 0", "processReplacing 1",
                                                   "processReplacing 1"}));
  EXPECT_EQ(two, (std::vector<int16_t>{0, 0, 50, 25}));
}

}  // namespace
