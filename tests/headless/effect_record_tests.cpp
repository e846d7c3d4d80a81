// The effect host's record as plughost's params command reads and writes
// it, and the --set words: byte offsets against the layout written out
// here, each refusal, and how a key finds its parameter.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include "effect_record.h"

namespace {

// Builds the 784 bytes by hand, so the tests don't lean on the code they check. The path copy
// leaves out the terminator; the zero fill supplies it, so path must stay under 260 characters.
// count is written unchecked, which lets a case claim more values than fit, and whatever it is
// only value 1 is non-zero.
std::vector<uint8_t> record(const char* path, uint8_t count) {
  std::vector<uint8_t> b(784, 0);
  memcpy(b.data(), path, strlen(path));
  b[260] = 0xAB;  // reserved: kept
  b[261] = count;
  const float v = 0.25f, rate = 48000;
  const int32_t block = 1600;
  memcpy(b.data() + 264 + 4, &v, 4);  // value 1
  memcpy(b.data() + 776, &rate, 4);
  memcpy(b.data() + 780, &block, 4);
  return b;
}

TEST(EffectRecord, ReadsTheLayoutAndWritesBackOnlyTheValuesStored) {
  EffectRecord r;
  std::string why;
  ASSERT_TRUE(effect_record_from_bytes(record("C:\\fx\\a.dll", 2), r, why)) << why;
  EXPECT_STREQ(r.effect_path, "C:\\fx\\a.dll");
  EXPECT_EQ(r.param_count, 2);
  EXPECT_EQ(r.param_values[1], 0.25f);
  EXPECT_EQ(r.sample_rate, 48000.0f);
  EXPECT_EQ(r.block_size, 1600);
  effect_record_store(r, {0.5f, 1.0f, 0.0f});
  // The same helper with count 3 gives the expected bytes, so the reserved byte, rate and block
  // must come through the store unchanged. Its 0.25 at offset 268 is overwritten below by the new
  // value 1.
  std::vector<uint8_t> want = record("C:\\fx\\a.dll", 3);
  const float half = 0.5f, one = 1.0f, zero = 0.0f;
  memcpy(want.data() + 264, &half, 4);
  memcpy(want.data() + 268, &one, 4);
  memcpy(want.data() + 272, &zero, 4);
  EXPECT_EQ(effect_record_bytes(r), want);
  // 128 floats from offset 264 end at 264 + 512 = 776, where the rate begins, so a 129th value
  // would land on the rate.
  effect_record_store(r, std::vector<float>(200, 0.75f));  // an effect of 200: 128 kept
  EXPECT_EQ(r.param_count, 128);
  EXPECT_EQ(r.param_values[127], 0.75f);
}

TEST(EffectRecord, RefusesWhatIsNotOne) {
  std::vector<uint8_t> no_end = record("", 0);
  // Fills the path field to its last byte, leaving no terminator in it; the count at 261 stays 0,
  // so the path is the one thing wrong.
  memset(no_end.data(), 'p', 260);
  const struct {
    std::vector<uint8_t> bytes;
    const char* why;
  } cases[] = {{std::vector<uint8_t>(16), "16 bytes, but an effect host's record is 784"},
               {std::vector<uint8_t>(785), "785 bytes"},
               {no_end, "no end within its 260 bytes"},
               {record("a.dll", 129), "claims 129 parameters"}};
  for (const auto& c : cases) {
    EffectRecord r;
    std::string why;
    EXPECT_FALSE(effect_record_from_bytes(c.bytes, r, why)) << c.why;
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}

// "a=b=0" must give key "a=b" and value 0, so the split falls at the last equals sign and a
// parameter name may hold one itself. In refused rows the key and value are fillers and are not
// compared.
TEST(EffectRecord, SettingsAreKeyEqualsANormalisedValue) {
  const struct {
    const char* text;
    bool ok;
    const char* key;
    float value;
  } cases[] = {{"Gain=0.75", true, "Gain", 0.75f}, {"2=1", true, "2", 1.0f},       {"a=b=0", true, "a=b", 0.0f},
               {"Gain=1.5", false, "", 0},       {"Gain=-0.1", false, "", 0},     {"Gain=", false, "", 0},
               {"=0.5", false, "", 0},           {"Gain", false, "", 0},          {"Gain=nan", false, "", 0},
               {"Gain=0.5x", false, "", 0}};
  for (const auto& c : cases) {
    ParamSetting s;
    std::string why;
    EXPECT_EQ(parse_param_setting(c.text, s, why), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(s.key, c.key);
      EXPECT_EQ(s.value, c.value);
    } else {
      EXPECT_FALSE(why.empty()) << c.text;
    }
  }
}

TEST(EffectRecord, AKeyIsAnIndexOrOneNameWithoutCase) {
  // Padding and case are ignored in matching, so "PAN" finds " Pan " and the last two names
  // collide. The refusal text still shows names as given, hence the double space before Pan.
  const std::vector<std::string> names = {"Gain", " Pan ", "Width", "Mix", "mix"};
  const struct {
    const char* key;
    int index;
    const char* why;
  } cases[] = {{"0", 0, ""},          {"4", 4, ""},     {"gain", 0, ""},   {"PAN", 1, ""},
               {" width ", 2, ""},    {"5", -1, "the effect has 5 (0 to 4)"},
               {"Mix", -1, "2 parameters have that name"}, {"Drive", -1, "none of that name (Gain,  Pan , Width, Mix, mix)"}};
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(find_param(names, c.key, why), c.index) << c.key;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.key << ": " << why;
  }
  std::string why;
  // With an empty list even index 0 is out of range, and there is no range to quote, so the
  // message differs.
  EXPECT_EQ(find_param({}, "0", why), -1);
  EXPECT_NE(why.find("no parameters"), std::string::npos) << why;
}

}  // namespace

// The rate a record makes the effect run at when the reset is off: only
// an effect host's record naming an effect, with a usable rate of its own.
namespace {

TEST(EffectRecord, OtherRateIsTheRecordsWhenItDiffersFromTheProjects) {
  // Takes the bytes by value, so the shared at48k record keeps its 48000 for the other rows.
  auto with_rate = [](std::vector<uint8_t> b, float rate) {
    memcpy(b.data() + 776, &rate, 4);
    return b;
  };
  const std::vector<uint8_t> at48k = record("C:\\fx\\a.dll", 0);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    // A runs_at of 0 means the record asks for no rate of its own. The NAN row matters because NaN
    // compares unequal to every project rate, so a bare "differs" test would accept it.
    uint32_t project;
    float runs_at;
  } cases[] = {
      {"differs", at48k, 44100, 48000.0f},
      {"the same", at48k, 48000, 0.0f},
      {"no effect named", record("", 0), 44100, 0.0f},
      {"rate 0: the project's", with_rate(at48k, 0.0f), 44100, 0.0f},
      {"negative", with_rate(at48k, -1.0f), 44100, 0.0f},
      {"not a number", with_rate(at48k, NAN), 44100, 0.0f},
      {"another filter's record", std::vector<uint8_t>(16, 1), 44100, 0.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(effect_record_other_rate(c.bytes, c.project), c.runs_at) << c.what;
}

}  // namespace
