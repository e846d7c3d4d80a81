// The saved effect state after the 784-byte record: its bytes against the
// published layout (built here by hand, with a bit-by-bit CRC-32), round trips, the
// writer's bounds, every refusal of the parser, and what a load applies.
#include <gtest/gtest.h>

#include <string.h>

#include <limits>
#include <string>
#include <vector>

#include "crc32.h"
#include "effect_state.h"

namespace {

using Bytes = std::vector<uint8_t>;

void put32(Bytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}
uint32_t get32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint32_t float_bits(float f) {
  uint32_t u;
  memcpy(&u, &f, 4);
  return u;
}
// CRC-32 one bit at a time from the reflected polynomial: no table to share
// a mistake with the one under test.
uint32_t slow_crc(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}
void seal(Bytes& b) {  // the last four bytes: the CRC-32 of the rest
  put32(b, b.size() - 4, slow_crc(b.data(), b.size() - 4));
}


// An extension straight from the layout table, independent of the writer.
Bytes layout_bytes(int32_t id, int32_t version, int32_t program, const std::vector<float>& params,
                   const Bytes& chunk) {
  Bytes b(28 + 4 * params.size() + chunk.size() + 4);
  memcpy(b.data(), "TBES", 4);
  put32(b, 4, 1);
  put32(b, 8, static_cast<uint32_t>(id));
  put32(b, 12, static_cast<uint32_t>(version));
  put32(b, 16, static_cast<uint32_t>(params.size()));
  put32(b, 20, static_cast<uint32_t>(program));
  put32(b, 24, static_cast<uint32_t>(chunk.size()));
  for (size_t i = 0; i < params.size(); ++i) put32(b, 28 + 4 * i, float_bits(params[i]));
  if (!chunk.empty()) memcpy(&b[28 + 4 * params.size()], chunk.data(), chunk.size());
  seal(b);
  return b;
}

std::vector<float> ramp(size_t n) {
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<float>(i) / static_cast<float>(n + 1) - 0.25f;
  return v;
}
Bytes pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
  return b;
}

TEST(EffectState, ChecksumIsCrc32) {
  const char* check = "123456789";  // the CRC-32 catalogue's check input
  EXPECT_EQ(crc32_update(0, check, 9), 0xCBF43926u);
  EXPECT_EQ(slow_crc(reinterpret_cast<const uint8_t*>(check), 9), 0xCBF43926u);
  EXPECT_EQ(crc32_update(crc32_update(0, check, 4), check + 4, 5), 0xCBF43926u) << "in pieces";
  EXPECT_EQ(crc32_update(0, check, 0), 0u);
  Bytes b = pattern(70000, 5);
  EXPECT_EQ(crc32_update(0, b.data(), b.size()), slow_crc(b.data(), b.size()));
}

EffectState state_of(int32_t id, int32_t version, int32_t program, const std::vector<float>& params,
                     const Bytes& chunk) {
  EffectState s = {id, version, program, static_cast<uint32_t>(params.size()),
                   params.empty() ? nullptr : params.data(), static_cast<uint32_t>(chunk.size()),
                   chunk.empty() ? nullptr : chunk.data()};
  return s;
}

Bytes written(const EffectState& s) {
  Bytes b(effect_state_size(s));
  EXPECT_EQ(write_effect_state(s, b.data(), b.size()), b.size());
  return b;
}

// A fixture small enough to see: 3 values, a 5-byte chunk, program 2.
const std::vector<float> small_params = {0.0f, 0.5f, 1.0f};
const Bytes small_chunk = {0xDE, 0xAD, 0xBE, 0xEF, 0x01};
Bytes small_ext() { return layout_bytes(0x476E5061, 7, 2, small_params, small_chunk); }

TEST(EffectState, WriterMakesThePublishedLayout) {
  EffectState s = state_of(0x476E5061, 7, 2, small_params, small_chunk);
  EXPECT_EQ(effect_state_size(s), 28u + 12u + 5u + 4u);
  EXPECT_EQ(written(s), small_ext());
  // And the little-endian fields where the table puts them.
  Bytes b = small_ext();
  EXPECT_EQ(b[8], 0x61);
  EXPECT_EQ(b[11], 0x47);
  EXPECT_EQ(get32(b, 28 + 4), float_bits(0.5f));
  EXPECT_EQ(b[28 + 12], 0xDE);
}

struct RoundTrip {
  const char* name;
  int32_t id, version, program;
  size_t params, chunk;
};

TEST(EffectState, RoundTripsKeepEveryField) {
  const RoundTrip cases[] = {
      {"nothing", 1, 0, 0, 0, 0},
      {"four values", -5, 3, 0, 4, 0},
      {"300 values", 0x33303050, 1200, 0, 300, 0},
      {"program 7 of many", 42, 1, 7, 16, 0},
      {"chunk only", 0x43684B31, 2, 0, 0, 1000},
      {"chunk, values, program", 0x43684B31, 2, 3, 140, 4097},
      {"most values", 9, 9, 1, MAX_SAVED_PARAMS, 3},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> params = ramp(c.params);
    Bytes chunk = pattern(c.chunk, 3);
    Bytes b = written(state_of(c.id, c.version, c.program, params, chunk));
    EXPECT_EQ(b, layout_bytes(c.id, c.version, c.program, params, chunk));
    EffectStateView v = {};
    ASSERT_EQ(parse_effect_state(b.data(), b.size(), v), STATE_OK);
    EXPECT_EQ(v.unique_id, c.id);
    EXPECT_EQ(v.effect_version, c.version);
    EXPECT_EQ(v.program, c.program);
    ASSERT_EQ(v.num_params, c.params);
    for (uint32_t i = 0; i < v.num_params; ++i) ASSERT_EQ(float_bits(state_param(v, i)), float_bits(params[i])) << i;
    ASSERT_EQ(v.chunk_size, c.chunk);
    if (c.chunk) {
      EXPECT_EQ(Bytes(v.chunk, v.chunk + v.chunk_size), chunk);
    } else {
      EXPECT_EQ(v.chunk, nullptr);
    }
  }
}

TEST(EffectState, ValuesKeepTheirBitsNaNAndSignedZeroToo) {
  std::vector<float> params = {-0.0f, 1e-40f /* subnormal */, std::numeric_limits<float>::quiet_NaN(), 3.5f};
  Bytes b = written(state_of(1, 1, 0, params, {}));
  EffectStateView v;
  ASSERT_EQ(parse_effect_state(b.data(), b.size(), v), STATE_OK);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(float_bits(state_param(v, i)), float_bits(params[i]));
}

TEST(EffectState, LargestChunkIsKeptAndOneByteMoreIsNotWritten) {
  Bytes chunk = pattern(MAX_EFFECT_CHUNK_SIZE, 11);
  Bytes b = written(state_of(1, 1, 0, {}, chunk));
  EffectStateView v;
  ASSERT_EQ(parse_effect_state(b.data(), b.size(), v), STATE_OK);
  EXPECT_EQ(v.chunk_size, MAX_EFFECT_CHUNK_SIZE);
  EXPECT_EQ(memcmp(v.chunk, chunk.data(), chunk.size()), 0);

  chunk.push_back(0);
  EXPECT_EQ(effect_state_size(state_of(1, 1, 0, {}, chunk)), 0u);
  std::vector<float> too_many(MAX_SAVED_PARAMS + 1);
  EXPECT_EQ(effect_state_size(state_of(1, 1, 0, too_many, {})), 0u);
  EXPECT_EQ(effect_state_size(state_of(1, 1, -1, {}, {})), 0u);
}

TEST(EffectState, WriterNeverPassesTheBufferItIsGiven) {
  EffectState s = state_of(5, 5, 1, small_params, small_chunk);
  size_t size = effect_state_size(s);
  for (size_t room : {size_t(0), size_t(1), size - 1}) {
    Bytes buf(size + 8, 0xCC);
    EXPECT_EQ(write_effect_state(s, buf.data(), room), 0u) << room;
    EXPECT_EQ(buf, Bytes(size + 8, 0xCC)) << "nothing written into a buffer of " << room;
  }
  Bytes buf(size + 8, 0xCC);
  EXPECT_EQ(write_effect_state(s, buf.data(), size + 8), size);
  EXPECT_EQ(Bytes(buf.begin() + size, buf.end()), Bytes(8, 0xCC)) << "a larger buffer gets exactly the size";
}

// Region by region: flipping each byte of a field gives that field's refusal.
struct Region {
  const char* name;
  size_t begin, end;  // in small_ext(): 28 header, 12 values, 5 chunk, 4 checksum
  uint8_t mask;
  EffectStateStatus expected;
};

TEST(EffectState, EveryFlippedByteIsRefused) {
  const Region regions[] = {
      {"magic", 0, 4, 0x01, STATE_BAD_MAGIC},
      {"version", 4, 8, 0x01, STATE_BAD_VERSION},
      {"version, high", 4, 8, 0x80, STATE_BAD_VERSION},
      {"uniqueID", 8, 12, 0x01, STATE_BAD_CHECKSUM},
      {"effect version", 12, 16, 0x01, STATE_BAD_CHECKSUM},
      {"count, down", 16, 17, 0x01, STATE_TRAILING_BYTES},  // 3 -> 2 values
      {"count, up", 16, 17, 0x04, STATE_PAST_END},          // 3 -> 7 values
      {"count, second byte", 17, 18, 0x01, STATE_PAST_END},  // 259 values
      {"count, high bytes", 18, 20, 0x01, STATE_TOO_MANY_PARAMS},
      {"program, sign", 23, 24, 0x80, STATE_BAD_PROGRAM},
      {"program, low bytes", 20, 23, 0x01, STATE_BAD_CHECKSUM},
      {"chunk size, low byte", 24, 25, 0x08, STATE_PAST_END},  // 5 -> 13
      {"chunk size, up", 26, 27, 0x01, STATE_PAST_END},           // 64 KB more
      {"chunk size, top byte", 27, 28, 0x04, STATE_CHUNK_TOO_LARGE},  // 64 MB more
      {"values", 28, 40, 0x01, STATE_BAD_CHECKSUM},
      {"values, sign bit", 28, 40, 0x80, STATE_BAD_CHECKSUM},
      {"chunk", 40, 45, 0x01, STATE_BAD_CHECKSUM},
      {"checksum", 45, 49, 0x01, STATE_BAD_CHECKSUM},
  };
  const Bytes good = small_ext();
  ASSERT_EQ(good.size(), 49u);
  for (const Region& r : regions) {
    for (size_t at = r.begin; at < r.end; ++at) {
      Bytes b = good;
      b[at] ^= r.mask;
      EffectStateView v = {};
      v.unique_id = 77;
      EXPECT_EQ(parse_effect_state(b.data(), b.size(), v), r.expected) << r.name << ", byte " << at;
      EXPECT_EQ(v.unique_id, 77) << "a refusal leaves the view alone";
    }
  }
  // And any single bit anywhere.
  for (size_t at = 0; at < good.size(); ++at)
    for (int bit = 0; bit < 8; ++bit) {
      Bytes b = good;
      b[at] ^= static_cast<uint8_t>(1 << bit);
      EffectStateView v;
      EXPECT_NE(parse_effect_state(b.data(), b.size(), v), STATE_OK) << "byte " << at << " bit " << bit;
    }
}

TEST(EffectState, TruncatedOrLongerDataIsRefused) {
  const Bytes good = small_ext();
  EffectStateView v;
  for (size_t n = 0; n < good.size(); ++n) {
    Bytes b(good.begin(), good.begin() + n);  // exactly n bytes, so a read past them is caught
    EffectStateStatus want = n < EFFECT_STATE_MIN_SIZE ? STATE_TOO_SHORT : STATE_PAST_END;
    EXPECT_EQ(parse_effect_state(b.empty() ? nullptr : b.data(), n, v), want) << n << " bytes";
  }
  Bytes longer = good;
  longer.push_back(0);
  EXPECT_EQ(parse_effect_state(longer.data(), longer.size(), v), STATE_TRAILING_BYTES);
  // Trailing bytes sealed as if they were part of it are still refused.
  longer.insert(longer.end(), 3, 0);
  seal(longer);
  EXPECT_EQ(parse_effect_state(longer.data(), longer.size(), v), STATE_TRAILING_BYTES);
}

TEST(EffectState, LengthFieldsPastTheEndCannotWrap) {
  struct Lengths {
    uint32_t n, c;
  };
  // Each claims more than the 49 bytes there are; none may wrap into a
  // size that seems to fit, even resealed.
  const Lengths cases[] = {
      {MAX_SAVED_PARAMS, 5}, {3, MAX_EFFECT_CHUNK_SIZE}, {MAX_SAVED_PARAMS, MAX_EFFECT_CHUNK_SIZE}, {4, 5}, {3, 6},
  };
  for (const Lengths& l : cases) {
    Bytes b = small_ext();
    put32(b, 16, l.n);
    put32(b, 24, l.c);
    seal(b);
    EffectStateView v;
    EXPECT_EQ(parse_effect_state(b.data(), b.size(), v), STATE_PAST_END) << l.n << ", " << l.c;
  }
  Bytes b = small_ext();
  put32(b, 16, 0xFFFFFFFFu);  // 4n would wrap a 32-bit size to 4 less
  seal(b);
  EffectStateView v;
  EXPECT_EQ(parse_effect_state(b.data(), b.size(), v), STATE_TOO_MANY_PARAMS);
  b = small_ext();
  put32(b, 24, 0xFFFFFFF0u);  // the sum would wrap to fewer bytes than there are
  seal(b);
  EXPECT_EQ(parse_effect_state(b.data(), b.size(), v), STATE_CHUNK_TOO_LARGE);
}

TEST(EffectState, OtherVersionAndMagicAreRefusedEvenWhenSealed) {
  Bytes b = small_ext();
  put32(b, 4, 2);
  seal(b);
  EffectStateView v;
  EXPECT_EQ(parse_effect_state(b.data(), b.size(), v), STATE_BAD_VERSION);
  b = small_ext();
  memcpy(b.data(), "VstW", 4);
  seal(b);
  EXPECT_EQ(parse_effect_state(b.data(), b.size(), v), STATE_BAD_MAGIC);
  EXPECT_STREQ(effect_state_status_name(STATE_BAD_MAGIC), "wrong magic");
}

struct NeedCase {
  EffectIdentity e;
  int32_t program;
  bool needed;
};

TEST(EffectState, ExtensionOnlyWhenTheRecordCannotHoldTheState) {
  const NeedCase cases[] = {
      {{1, 1, 4, 1, false}, 0, false},     // the everyday small effect: 784 bytes
      {{1, 1, 0, 0, false}, 0, false},
      {{1, 1, 128, 1, false}, 0, false},
      {{1, 1, 129, 1, false}, 0, true},
      {{1, 1, 4, 1, true}, 0, true},       // keeps chunks
      {{1, 1, 4, 8, false}, 0, false},     // first of several programs
      {{1, 1, 4, 8, false}, 5, true},
      {{1, 1, 4, 1, false}, 3, false},     // a program of one: the first
  };
  for (const NeedCase& c : cases)
    EXPECT_EQ(effect_state_needed(c.e, c.program), c.needed)
        << c.e.num_params << " params, " << c.e.num_programs << " programs, chunks " << c.e.keeps_chunks
        << ", program " << c.program;
}

// The whole of what the host hands back: a record, then the extension.
Bytes project(const Bytes& ext) {
  Bytes b(PROJECT_RECORD_SIZE, 0);
  memcpy(b.data(), "C:\\fx\\e.dll", 11);
  b.insert(b.end(), ext.begin(), ext.end());
  return b;
}

StateRestorePlan plan_for(const Bytes& data, const EffectIdentity& e) {
  return plan_state_restore(data.data(), static_cast<int>(data.size()), e);
}

TEST(EffectState, RecordAloneRestoresOnlyItsOwnValues) {
  Bytes data = project({});
  StateRestorePlan p = plan_for(data, {1, 1, 300, 4, true});
  EXPECT_FALSE(p.extended);
  EXPECT_FALSE(p.report);
  EXPECT_TRUE(p.record_params);
  EXPECT_EQ(p.chunk, nullptr);
  EXPECT_FALSE(p.set_program);
  EXPECT_EQ(p.param_begin, p.param_end);
  EXPECT_EQ(record_part_size(784), 784);
  EXPECT_EQ(record_part_size(784 + 49), 784);
  EXPECT_EQ(record_part_size(700), 700) << "a short record stays a wrong size";
}

TEST(EffectState, ChunkEffectGetsChunkThenProgramAndNoValues) {
  Bytes data = project(small_ext());
  StateRestorePlan p = plan_for(data, {0x476E5061, 8 /* an update */, 3, 4, true});
  EXPECT_TRUE(p.extended);
  EXPECT_EQ(p.status, STATE_OK);
  EXPECT_FALSE(p.report);
  EXPECT_FALSE(p.foreign);
  EXPECT_FALSE(p.record_params);
  ASSERT_EQ(p.chunk_size, 5u);
  EXPECT_EQ(p.chunk, data.data() + 784 + 28 + 12) << "the chunk is read in place";
  EXPECT_TRUE(p.set_program);
  EXPECT_EQ(p.program, 2);
  EXPECT_EQ(p.param_begin, p.param_end);
}

TEST(EffectState, ParameterEffectGetsProgramThenEveryValueItHas) {
  std::vector<float> params = ramp(300);
  Bytes data = project(layout_bytes(7, 1, 3, params, {}));
  struct Case {
    EffectIdentity e;
    uint32_t end;
    bool program;
  };
  const Case cases[] = {
      {{7, 1, 300, 4, false}, 300, true},
      {{7, 2, 200, 4, false}, 200, true},   // the update has fewer
      {{7, 2, 400, 4, false}, 300, true},   // or more: the rest keep the effect's own
      {{7, 2, 300, 3, false}, 300, false},  // no program 3 any more
      {{7, 2, 300, 4, true}, 300, true},    // keeps chunks now, none saved: the values
  };
  for (const Case& c : cases) {
    StateRestorePlan p = plan_for(data, c.e);
    EXPECT_EQ(p.status, STATE_OK);
    EXPECT_FALSE(p.record_params) << "set after the program, not before";
    EXPECT_EQ(p.chunk, nullptr);
    EXPECT_EQ(p.param_begin, 0u);
    EXPECT_EQ(p.param_end, c.end) << c.e.num_params;
    EXPECT_EQ(p.set_program, c.program);
    if (p.set_program) {
      EXPECT_EQ(p.program, 3);
    }
    EXPECT_EQ(state_param(p.view, 299), params[299]);
  }
  // A chunk saved for an effect that no longer keeps chunks: its values.
  Bytes chunked = project(small_ext());
  StateRestorePlan p = plan_for(chunked, {0x476E5061, 7, 3, 4, false});
  EXPECT_EQ(p.chunk, nullptr);
  EXPECT_EQ(p.param_end, 3u);
}

TEST(EffectState, ForeignEffectGetsNoChunkNoProgramAndIsTold) {
  Bytes data = project(layout_bytes(0x1111, 1, 2, ramp(300), pattern(64, 1)));
  struct Case {
    int32_t num_params;
    uint32_t end;
  };
  const Case cases[] = {{300, 300}, {200, 200}, {100, 128}, {0, 128}};
  for (const Case& c : cases) {
    StateRestorePlan p = plan_for(data, {0x2222, 1, c.num_params, 8, true});
    EXPECT_EQ(p.status, STATE_OK) << "another uniqueID is no damage";
    EXPECT_TRUE(p.foreign);
    EXPECT_TRUE(p.report);
    EXPECT_TRUE(p.record_params) << "the record's own rule";
    EXPECT_EQ(p.chunk, nullptr);
    EXPECT_FALSE(p.set_program);
    EXPECT_EQ(p.param_begin, 128u);
    EXPECT_EQ(p.param_end, c.end) << c.num_params;
  }
}

TEST(EffectState, DamagedExtensionRestoresTheRecordAloneAndIsTold) {
  Bytes ext = small_ext(), cut = small_ext();
  ext[41] ^= 0x10;  // in the chunk
  cut.pop_back();
  const Bytes cases[] = {project(ext), project(Bytes(1, 0)), project(cut)};
  for (const Bytes& data : cases) {
    StateRestorePlan p = plan_for(data, {0x476E5061, 7, 3, 4, true});
    EXPECT_TRUE(p.extended);
    EXPECT_NE(p.status, STATE_OK);
    EXPECT_TRUE(p.report);
    EXPECT_TRUE(p.record_params);
    EXPECT_EQ(p.chunk, nullptr) << "the chunk never reaches the effect";
    EXPECT_FALSE(p.set_program);
    EXPECT_EQ(p.param_begin, p.param_end);
  }
}

}  // namespace
