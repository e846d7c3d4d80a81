// The 260-byte settings record and its exchange with the host.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "sequence_config.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The settings are one global record, so it is reset before each test to keep the tests
// independent of their order.
class Config : public ::testing::Test {
 protected:
  void SetUp() override { sequence_config = default_sequence_config(); }
  Bytes record() {
    // The 0xCC fill makes any byte that config_get leaves unwritten show up in a comparison.
    Bytes r(SEQUENCE_CONFIG_BYTES, 0xCC);
    EXPECT_EQ(config_get(r.data(), static_cast<int>(r.size())), SEQUENCE_CONFIG_BYTES);
    return r;
  }
};

TEST_F(Config, FreshRecordIsTheDefaultPatternZerosAndOptionOff) {
  Bytes want(SEQUENCE_CONFIG_BYTES, 0);
  memcpy(want.data(), "_%05d", 5);
  EXPECT_EQ(record(), want);
}

// The answer is the size needed, whether or not anything was copied, so a caller can ask with a
// null buffer first.
TEST_F(Config, GetAnswers260AndWritesOnlyIntoABufferThatHoldsIt) {
  EXPECT_EQ(config_get(nullptr, 0), 260);
  Bytes small(259, 0xCC);
  EXPECT_EQ(config_get(small.data(), 259), 260);
  EXPECT_EQ(small, Bytes(259, 0xCC));
}

TEST_F(Config, SetTakesExactly260BytesAsTheyAre) {
  Bytes r(SEQUENCE_CONFIG_BYTES);
  for (size_t k = 0; k < r.size(); ++k) r[k] = static_cast<uint8_t>(k * 7 + 1);  // no NUL anywhere
  Bytes before = record();
  for (int size : {0, 259, 261, -260}) {
    Bytes bigger = r;
    // The buffer is longer than any size tried, so a refusal can only come from the size argument.
    bigger.resize(300);
    EXPECT_EQ(config_set(bigger.data(), size), 0) << size;
    EXPECT_EQ(record(), before) << size;
  }
  EXPECT_EQ(config_set(nullptr, 260), 0);
  EXPECT_EQ(config_set(r.data(), 260), 260);
  EXPECT_EQ(record(), r);
}

TEST_F(Config, PatternTextStopsAtTheNulOrAt255Bytes) {
  char text[NUMBER_PATTERN_BYTES];
  config_pattern_text(sequence_config, text);
  EXPECT_STREQ(text, "_%05d");
  memset(sequence_config.number_pattern, 'a', NUMBER_PATTERN_BYTES);  // unterminated
  // Puts non-zero bytes right behind the full pattern, so a copy that ran on past it would give a
  // text longer than 255.
  sequence_config.right_half_alpha = 0x41414141;
  config_pattern_text(sequence_config, text);
  EXPECT_EQ(strlen(text), 255u);
}

}  // namespace
