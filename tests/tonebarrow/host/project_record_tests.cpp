// The 784-byte project record of tonebarrow.auf through func_project_save
// and func_project_load: its bytes at their offsets, parameter counts of 0,
// 3 and 200, counts above 128, wrong sizes, effects that fail, records saved
// at another rate, records no host should believe, and the record kept as
// the filter's ex_data.
#include <math.h>
#include <string.h>

#include "aligned_call.h"
#include "tonebarrow_fixture.h"

namespace {

using Texts = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// Builds the calls a restore of n parameters should log. Each value goes through float_text, so
// the expected spelling comes from the recorder's own helper.
Texts set_parameters(int n, float (*value)(int)) {
  Texts t;
  for (int i = 0; i < n; ++i) t.push_back("setParameter " + std::to_string(i) + " " + float_text(value(i)));
  return t;
}

// What one save should ask of the effect: indexes 0 to n-1, once each and in order.
Texts get_parameters(int n) {
  Texts t;
  for (int i = 0; i < n; ++i) t.push_back("getParameter " + std::to_string(i));
  return t;
}

// Both are exact in a float, so tests may compare with ==. At the same index the stored value is a
// quarter of the default (index 0: 1/1024 against 1/256), which tells a restored parameter from an
// untouched one.
float stored(int i) { return static_cast<float>(i + 1) / 1024.0f; }
float effect_default(int i) { return static_cast<float>(i + 1) / 256.0f; }

// The expectations do not stop the test, so the data is resized to 784 bytes; a caller can then
// index byte 261 or 776 even after a short save.
Bytes save(FilterObject& obj) {
  ProjectBytes p = filter_project_save(obj);
  EXPECT_TRUE(p.ok);
  EXPECT_EQ(p.data.size(), 784u);
  p.data.resize(784);
  return p.data;
}

// Compares the whole record, so a byte changed by mistake shows up wherever it is.
TEST_F(Tonebarrow, SaveWritesEveryFieldAtItsOffsetAndKeepsTheRest) {
  RecordFields f;
  f.path = effect_path("stereo");
  f.param_count = 3;
  // Entries 3 to 127 hold 7.0, beyond the count of 3, and must come back unchanged although the
  // effect is not asked for them.
  f.values.assign(128, 7.0f);
  f.values[0] = 0.1f;
  f.values[1] = 0.2f;
  f.values[2] = 0.3f;
  f.sample_rate = 48000.0f;
  f.block_size = 2048;
  Bytes loaded = project_record(f);
  loaded[260] = 0xAB;  // reserved bytes: kept and saved again
  loaded[262] = 0xCD;
  loaded[263] = 0xEF;
  ASSERT_TRUE(filter_project_load(obj, loaded));
  effect_calls_clear();

  host_script.audio_rate = 32000;
  Bytes saved = save(obj);
  Bytes want = loaded;
  const float rate = 32000.0f;
  // The rate follows the 260-byte path, four more bytes (the count at 261 among them) and 128
  // four-byte values: 260 + 4 + 512 = 776. It is the one field expected to differ, because a save
  // takes the host's present rate.
  memcpy(&want[776], &rate, 4);
  EXPECT_EQ(saved, want);
  EXPECT_EQ(call_texts(), get_parameters(3));  // the size query asks the effect nothing
  EXPECT_EQ(record_block(saved), 2048);
  EXPECT_EQ(record_value(saved, 2), 0.3f);
}

// The record says 8192, but once a block of 1470 samples has been processed the save writes 1470.
TEST_F(Tonebarrow, SavedBlockSizeFollowsTheHostsBlocks) {
  ASSERT_TRUE(load_effect_project("stereo", 44100.0f, 8192));
  auto block = make_block(1470, 2, [](int i, int) { return i; });
  ASSERT_TRUE(proc(block, 2, 3));
  EXPECT_EQ(record_block(save(obj)), 1470);
  EXPECT_EQ(call_texts_of(call_process_replacing).back(), "processReplacing 1470");
}

// The size query takes the values the save then writes (so both calls
// agree on what the effect held), asks the host nothing and changes no
// field of the record.
TEST_F(Tonebarrow, SizeQueryReadsTheValuesAndWritesOnlyTheSize) {
  ASSERT_TRUE(load_effect_project("stereo", 44100.0f, 8192, {0.1f, 0.2f, 0.3f}));
  const std::vector<uint8_t> before(static_cast<uint8_t*>(obj.fp()->ex_data_ptr),
                                    static_cast<uint8_t*>(obj.fp()->ex_data_ptr) + 784);
  effect_calls_clear();
  const int calls = host_script.file_info_calls;
  int size = -1;
  FILTER* fp = obj.fp();
  EXPECT_TRUE(plugin_call(fp->func_project_save, fp, obj.editp, static_cast<void*>(nullptr), &size));
  EXPECT_EQ(size, 784);
  EXPECT_EQ(call_texts(), get_parameters(3));
  EXPECT_EQ(host_script.file_info_calls, calls);
  EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(fp->ex_data_ptr), static_cast<uint8_t*>(fp->ex_data_ptr) + 784),
            before);
}

TEST_F(Tonebarrow, TwoHundredParametersInA784ByteRecordRestoreTheFirst128) {
  std::vector<float> values;
  for (int i = 0; i < 128; ++i) values.push_back(stored(i));
  ASSERT_TRUE(load_effect_project("params200", 44100.0f, 8192, values, 128));
  Texts t = call_texts();
  ASSERT_GE(t.size(), 6u);
  EXPECT_EQ(Texts(t.begin() + 6, t.end()), set_parameters(128, stored));

  // The save reads all 200 (the rest go after the 784 bytes: saved_state_tests.cpp);
  // the record's own part holds the first 128.
  effect_calls_clear();
  Bytes saved = filter_project_save(obj).data;
  EXPECT_EQ(call_texts(), get_parameters(200));
  ASSERT_EQ(saved.size(), 784u + 32u + 800u);
  EXPECT_EQ(saved[261], 128);
  for (int i = 0; i < 128; ++i) ASSERT_EQ(record_value(saved, i), stored(i)) << i;

  // Chosen afresh, the effect saves its own defaults, 128 of them in the record.
  ASSERT_TRUE(load_effect_project("params200", 44100.0f, 8192, {}, 0));
  saved = filter_project_save(obj).data;
  EXPECT_EQ(saved[261], 128);
  for (int i = 0; i < 128; ++i) ASSERT_EQ(record_value(saved, i), effect_default(i)) << i;
}

TEST_F(Tonebarrow, EffectWithoutParametersSavesCountZeroAndIsGivenNone) {
  // The last argument is the stored count. Here it is 0 although two values are in the record, so
  // neither may reach the effect.
  ASSERT_TRUE(load_effect_project("mono", 44100.0f, 8192, {0.5f, 0.25f}, 0));
  EXPECT_TRUE(call_texts_of(call_set_parameter).empty());
  effect_calls_clear();
  Bytes saved = save(obj);
  EXPECT_TRUE(call_texts().empty());
  EXPECT_EQ(saved[261], 0);
  EXPECT_EQ(record_value(saved, 0), 0.5f);  // entries past the count keep what they held
  EXPECT_EQ(record_value(saved, 1), 0.25f);
}

// A record saved by a version of the effect with more parameters (or
// edited to hold more): the effect gets only the indexes it has.
TEST_F(Tonebarrow, RecordWithMoreValuesThanTheEffectHasRestoresOnlyItsOwn) {
  ASSERT_TRUE(load_effect_project("stereo", 44100.0f, 8192, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 9));
  EXPECT_EQ(call_texts_of(call_set_parameter), (Texts{"setParameter 0 1", "setParameter 1 2", "setParameter 2 3"}));
  for (const char* fx : {"mono", "negative_params"}) {  // 0 and -5 parameters
    effect_calls_clear();
    ASSERT_TRUE(load_effect_project(fx, 44100.0f, 8192, {1, 2, 3}, 3));
    EXPECT_TRUE(call_texts_of(call_set_parameter).empty()) << fx;
  }
  Bytes saved = save(obj);  // the effect has none to save; what it could not take stays
  EXPECT_EQ(saved[261], 0);
  EXPECT_EQ(record_value(saved, 2), 3.0f);
}

TEST_F(Tonebarrow, CountAbove128RestoresNothing) {
  // Just past the 128 values the record holds, the effect's own 200, and the largest number the
  // count byte can hold.
  for (int n : {129, 200, 255}) {
    SCOPED_TRACE(n);
    effect_calls_clear();
    ASSERT_TRUE(load_effect_project("params200", 44100.0f, 8192, std::vector<float>(128, 0.5f), n));
    EXPECT_TRUE(call_texts_of(call_set_parameter).empty());
    EXPECT_EQ(call_texts_of(call_dispatcher).back(), "effMainsChanged v=1");  // opened all the same
  }
}

TEST_F(Tonebarrow, NegativeParameterCountIsNeverAskedFor) {
  ASSERT_TRUE(load_effect_project("negative_params", 44100.0f, 8192, {}, 0));
  effect_calls_clear();
  Bytes saved = save(obj);
  EXPECT_TRUE(call_texts_of(call_get_parameter).empty());
  // The count is one byte, so a negative number stored as it is would read back as a large one (-1
  // as 255). It is saved as 0 instead.
  EXPECT_EQ(saved[261], 0);
}

TEST_F(Tonebarrow, WrongSizeUnloadsAndNamesThePathStillInTheRecord) {
  ASSERT_TRUE(load_effect_project("stereo", 48000.0f, 2048, {0.1f}));
  // Shorter than the record (longer is the record and a saved state: saved_state_tests.cpp).
  for (size_t size : {size_t(783), size_t(1), size_t(0)}) {
    SCOPED_TRACE(size);
    effect_calls_clear();
    auto seen = expect_message_box();
    Bytes wrong(size, 0x41);
    EXPECT_TRUE(filter_project_load(obj, wrong));
    EXPECT_EQ(modal_finish().actions_run, 1);
    EXPECT_EQ(seen->caption, kLoadFailedCaption);
    EXPECT_EQ(seen->text, std::string(kLoadFailedText) + effect_path("stereo"));
    if (size == 783) EXPECT_EQ(call_texts(), (Texts{"effMainsChanged", "effClose", "detach"}));
    else EXPECT_TRUE(call_texts().empty());
    EXPECT_FALSE(effect_mapped("stereo"));
  }
  host_script.audio_rate = 22050;
  Bytes saved = save(obj);
  EXPECT_EQ(record_path(saved), effect_path("stereo"));
  EXPECT_EQ(record_block(saved), 8192);
  EXPECT_EQ(record_rate(saved), 22050.0f);
  EXPECT_EQ(saved[261], 1);
  EXPECT_EQ(record_value(saved, 0), 0.1f);
  auto block = make_block(16, 2, [](int i, int) { return i; });
  EXPECT_FALSE(proc(block, 2, 0));
}

TEST_F(Tonebarrow, WrongSizeWithNoPathEverChosenShowsNothing) {
  // A wrong size still answers TRUE, as it does when a path is known; the path decides whether
  // there is a message.
  EXPECT_TRUE(filter_project_load(obj, Bytes(100, 0x41)));
  EXPECT_EQ(modal_finish().actions_run, 0);  // a message box here would fail the test
  EXPECT_TRUE(call_texts().empty());
}

TEST_F(Tonebarrow, EmptyPathLoadsNothingAndShowsNothing) {
  EXPECT_TRUE(filter_project_load(obj, project_record(RecordFields{})));
  EXPECT_EQ(modal_finish().actions_run, 0);
  EXPECT_TRUE(call_texts().empty());
}

TEST_F(Tonebarrow, FailedEffectKeepsTheRecordForTheNextSave) {
  auto seen = expect_message_box();
  ASSERT_TRUE(load_effect_project("no_entry", 48000.0f, 1024, {0.1f, 0.2f}));
  EXPECT_EQ(modal_finish().actions_run, 1);
  EXPECT_EQ(seen->text, std::string(kLoadFailedText) + effect_path("no_entry"));
  auto block = make_block(16, 2, [](int i, int) { return i; });
  EXPECT_FALSE(proc(block, 2, 0));
  host_script.audio_rate = 96000;
  Bytes saved = save(obj);
  EXPECT_EQ(record_path(saved), effect_path("no_entry"));
  EXPECT_EQ(saved[261], 2);
  EXPECT_EQ(record_value(saved, 1), 0.2f);
  EXPECT_EQ(record_rate(saved), 96000.0f);
  // Unlike a record of the wrong size, a well-formed record whose effect fails to load keeps its
  // block size.
  EXPECT_EQ(record_block(saved), 1024);
}

// With no effect to ask, the count and values come from the record as loaded, and the rate alone
// is refreshed from the host.
TEST_F(Tonebarrow, SavingWithNoEffectOpenKeepsPathAndParameters) {
  ASSERT_TRUE(load_effect_project("entry_null", 48000.0f, 1024, {0.1f, 0.2f, 0.3f}));  // no effect, no message
  EXPECT_EQ(modal_finish().actions_run, 0);
  host_script.audio_rate = 11025;
  Bytes saved = save(obj);
  EXPECT_EQ(record_path(saved), effect_path("entry_null"));
  EXPECT_EQ(saved[261], 3);
  EXPECT_EQ(record_value(saved, 2), 0.3f);
  EXPECT_EQ(record_rate(saved), 11025.0f);
  EXPECT_EQ(record_block(saved), 1024);
}

TEST_F(Tonebarrow, SavedAtOneRateLoadedAtAnotherOpensWithTheSavedRateUntilFrameZero) {
  host_script.audio_rate = 44100;
  ASSERT_TRUE(load_effect_project("stereo", 48000.0f, 4096));
  // Index 0 is effOpen, so index 1 is the rate the effect was opened with: the record's 48000, not
  // the host's 44100.
  EXPECT_EQ(call_texts_of(call_dispatcher)[1], "effSetSampleRate o=48000");
  effect_calls_clear();
  auto block = make_block(256, 2, [](int i, int) { return i; });
  ASSERT_TRUE(proc(block, 2, 0));
  // Frame 0 stops the effect and sets it up again, so index 0 is now effMainsChanged and index 1
  // the host's rate.
  EXPECT_EQ(call_texts_of(call_dispatcher)[1], "effSetSampleRate o=44100");
}

// Records that no host should believe.
struct OddRecordCase {
  // Becomes the end of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  float rate;
  int32_t block;
  Texts opening;  // the effect's sample rate and block size as opened
};

// The two fields are judged separately. A block size of 0, -5 or 1073741824 becomes 8192 and the
// rate is kept; a rate that is not a positive finite number becomes the host's 22050 and the 512
// is kept.
const OddRecordCase kOddRecords[] = {
    {"block_zero", 48000.0f, 0, {"effSetSampleRate o=48000", "effSetBlockSize v=8192"}},
    {"block_negative", 48000.0f, -5, {"effSetSampleRate o=48000", "effSetBlockSize v=8192"}},
    {"block_huge", 48000.0f, 1 << 30, {"effSetSampleRate o=48000", "effSetBlockSize v=8192"}},
    {"rate_nan", NAN, 512, {"effSetSampleRate o=22050", "effSetBlockSize v=512"}},
    {"rate_negative", -48000.0f, 512, {"effSetSampleRate o=22050", "effSetBlockSize v=512"}},
    {"rate_zero", 0.0f, 512, {"effSetSampleRate o=22050", "effSetBlockSize v=512"}},
    {"rate_infinite", INFINITY, 512, {"effSetSampleRate o=22050", "effSetBlockSize v=512"}},
};

class OddRecordTest : public Tonebarrow, public ::testing::WithParamInterface<OddRecordCase> {};

TEST_P(OddRecordTest, OpensWithASaneRateAndBlockSize) {
  const OddRecordCase& k = GetParam();
  host_script.audio_rate = 22050;
  ASSERT_TRUE(load_effect_project("stereo", k.rate, k.block));
  Texts d = call_texts_of(call_dispatcher);
  ASSERT_EQ(d.size(), 4u);
  // Of the four opening calls, takes the middle two, between effOpen and effMainsChanged.
  EXPECT_EQ(Texts(d.begin() + 1, d.begin() + 3), k.opening);
  auto block = make_block(128, 2, [](int i, int) { return i; });
  EXPECT_TRUE(proc(block, 2, 3));
}

INSTANTIATE_TEST_SUITE_P(Records, OddRecordTest, ::testing::ValuesIn(kOddRecords),
                         [](const ::testing::TestParamInfo<OddRecordCase>& i) { return std::string(i.param.name); });

TEST_F(Tonebarrow, PathWithoutTerminatingZeroIsRefusedLikeAFailedLoad) {
  RecordFields f;
  // Fills all 260 bytes of the path field, so no zero ends it there.
  f.path = std::string(260, 'A');
  Bytes r = project_record(f);
  r[260] = 'B';  // the reserved bytes that follow are not zero either
  r[262] = 'C';
  r[263] = 'D';
  auto seen = expect_message_box();
  EXPECT_TRUE(filter_project_load(obj, r));
  EXPECT_EQ(modal_finish().actions_run, 1);
  EXPECT_EQ(seen->caption, kLoadFailedCaption);
  EXPECT_EQ(seen->text.compare(0, strlen(kLoadFailedText), kLoadFailedText), 0);
  // The message may show the path cut short, but no longer than its field. A 'B' in it would mean
  // the reading ran on into byte 260.
  EXPECT_LE(seen->text.size(), strlen(kLoadFailedText) + 260);
  EXPECT_EQ(seen->text.find('B'), std::string::npos);
  EXPECT_TRUE(call_texts().empty());
}

// The record is also the filter's ex_data: the editor may write it back
// before or after func_project_load, and either way the effect comes back.
class ExDataOrderTest : public Tonebarrow, public ::testing::WithParamInterface<ExDataOrder> {};

TEST_P(ExDataOrderTest, ProjectKeptByTheEditorRestoresTheEffect) {
  ASSERT_TRUE(load_effect_project("stereo", 48000.0f, 1024, {0.1f, 0.2f, 0.3f}));
  // The same rate as in the record, so the save at the end can match this one byte for byte.
  host_script.audio_rate = 48000;
  HostProject project = host_project_save(obj);
  ASSERT_TRUE(project.project.ok);
  ASSERT_EQ(project.project.data.size(), 784u);
  EXPECT_EQ(project.ex_data, project.project.data);

  // Replaces stereo, so that finding it again afterwards proves that it was reloaded.
  ASSERT_TRUE(load_effect_project("mono"));  // something else in between
  effect_calls_clear();
  EXPECT_TRUE(host_project_load(obj, project, GetParam()));
  // One list serves both orders: stereo is opened once and given its parameters once, whether
  // ex_data arrives before or after the load.
  EXPECT_EQ(named_call_texts(),
            (Texts{"mono: effMainsChanged", "mono: effClose", "mono: detach", "stereo: attach",
                   "stereo: entry VSTPluginMain", "stereo: effOpen", "stereo: effSetSampleRate o=48000",
                   "stereo: effSetBlockSize v=1024", "stereo: effMainsChanged v=1",
                   "stereo: setParameter 0 " + float_text(0.1f), "stereo: setParameter 1 " + float_text(0.2f),
                   "stereo: setParameter 2 " + float_text(0.3f)}));
  EXPECT_EQ(save(obj), project.project.data);
}

INSTANTIATE_TEST_SUITE_P(Orders, ExDataOrderTest, ::testing::Values(ExDataOrder::before_load, ExDataOrder::after_load),
                         [](const ::testing::TestParamInfo<ExDataOrder>& i) {
                           return std::string(i.param == ExDataOrder::before_load ? "before_load" : "after_load");
                         });

}  // namespace
