// What a save counts at the host's size query and writes at the second
// call: exactly the counted bytes, from the state taken at the query, with
// a fake effect whose chunk and values change in between.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "counted_save.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct FakeEffect {
  EffectIdentity id;
  int32_t program = 0;
  std::vector<float> values;
  Bytes chunk;
  int reads = 0;
};

float read_value(void* ctx, int32_t index) {
  FakeEffect* e = static_cast<FakeEffect*>(ctx);
  ++e->reads;
  return e->values.at(static_cast<size_t>(index));
}

FakeEffect effect(int32_t params, int32_t programs, bool chunks, size_t chunk_size = 0) {
  FakeEffect e;
  e.id = {0x54657374, 3, params, programs, chunks};
  for (int32_t i = 0; i < params; ++i) e.values.push_back(0.001f * static_cast<float>(i));
  for (size_t i = 0; i < chunk_size; ++i) e.chunk.push_back(static_cast<uint8_t>(i * 13 + 1));
  return e;
}

CountResult count(CountedSave& s, FakeEffect& e) {
  return count_save(s, e.id, e.program, read_value, &e, e.chunk.empty() ? nullptr : e.chunk.data(),
                    static_cast<int64_t>(e.chunk.size()));
}

// The second call: the extension into a buffer of exactly the counted size
// less the record (ASan catches a byte past it), then parsed back.
Bytes write_ext(const CountedSave& s) {
  Bytes out(static_cast<size_t>(counted_size(s) - PROJECT_RECORD_SIZE));
  EXPECT_EQ(write_counted_extension(s, out.data(), out.size()), out.size());
  return out;
}

struct Holder {
  CountedSave s = {};
  ~Holder() { release_counted_save(s); }
};

TEST(CountedSave, SmallEffectKeepsTheRecordAlone) {
  FakeEffect e = effect(4, 1, false);
  Holder h;
  EXPECT_EQ(count(h.s, e), COUNT_RECORD);
  EXPECT_EQ(counted_size(h.s), 784);
  Bytes none(16, 0xCC);
  EXPECT_EQ(write_counted_extension(h.s, none.data(), none.size()), 0u);
  EXPECT_EQ(none, Bytes(16, 0xCC));
  EffectProjectData r = {};
  r.param_values[4] = 9.0f;
  counted_record_params(h.s, r);
  EXPECT_EQ(r.param_count, 4);
  EXPECT_EQ(r.param_values[3], e.values[3]);
  EXPECT_EQ(r.param_values[4], 9.0f) << "entries past the count keep what they held";
}

TEST(CountedSave, ManyValuesAllGoIntoTheExtensionAndTheFirst128IntoTheRecord) {
  FakeEffect e = effect(300, 1, false);
  Holder h;
  EXPECT_EQ(count(h.s, e), COUNT_EXTENDED);
  EXPECT_EQ(counted_size(h.s), 784 + 32 + 4 * 300);
  EXPECT_EQ(e.reads, 300);
  Bytes ext = write_ext(h.s);
  EffectStateView v;
  ASSERT_EQ(parse_effect_state(ext.data(), ext.size(), v), STATE_OK);
  EXPECT_EQ(v.unique_id, 0x54657374);
  EXPECT_EQ(v.effect_version, 3);
  ASSERT_EQ(v.num_params, 300u);
  for (uint32_t i = 0; i < 300; ++i) ASSERT_EQ(state_param(v, i), e.values[i]);
  EffectProjectData r = {};
  counted_record_params(h.s, r);
  EXPECT_EQ(r.param_count, 128);
  EXPECT_EQ(r.param_values[127], e.values[127]);
}

TEST(CountedSave, SecondCallWritesWhatTheFirstCountedThoughTheEffectChanged) {
  FakeEffect e = effect(6, 2, true, 100);
  e.program = 1;
  Holder h;
  ASSERT_EQ(count(h.s, e), COUNT_EXTENDED);
  int size = counted_size(h.s);
  EXPECT_EQ(size, 784 + 32 + 24 + 100);
  Bytes at_query = e.chunk;
  std::vector<float> values_at_query = e.values;

  // Between the calls the chunk grows (and its old memory goes), a value
  // moves, the program changes.
  e.chunk.assign(5000, 0x77);
  e.chunk.shrink_to_fit();
  e.values[2] = 0.9f;
  e.program = 0;

  Bytes ext = write_ext(h.s);
  EXPECT_EQ(ext.size() + 784, static_cast<size_t>(size));
  EffectStateView v;
  ASSERT_EQ(parse_effect_state(ext.data(), ext.size(), v), STATE_OK);
  EXPECT_EQ(Bytes(v.chunk, v.chunk + v.chunk_size), at_query);
  EXPECT_EQ(state_param(v, 2), values_at_query[2]);
  EXPECT_EQ(v.program, 1);
  EffectProjectData r = {};
  counted_record_params(h.s, r);
  EXPECT_EQ(r.param_values[2], values_at_query[2]) << "the record agrees with the extension";

  // A short buffer gets nothing.
  Bytes shorter(ext.size() - 1, 0xCC);
  EXPECT_EQ(write_counted_extension(h.s, shorter.data(), shorter.size()), 0u);
  EXPECT_EQ(shorter, Bytes(ext.size() - 1, 0xCC));
}

TEST(CountedSave, ProgramsAndChunksThatNeedTheExtension) {
  struct Case {
    const char* name;
    int32_t params, programs, program;
    bool chunks;
    int64_t chunk_size;  // what effGetChunk answered
    bool null_chunk;
    CountResult result;
    int size;
    int32_t saved_program;
  };
  const Case cases[] = {
      {"program 3 of 5", 4, 5, 3, false, 0, false, COUNT_EXTENDED, 784 + 32 + 16, 3},
      {"program 0 of 5", 4, 5, 0, false, 0, false, COUNT_RECORD, 784, 0},
      {"program past the count", 4, 5, 9, false, 0, false, COUNT_RECORD, 784, 0},
      {"negative program", 4, 5, -2, false, 0, false, COUNT_RECORD, 784, 0},
      {"chunk of 10", 2, 1, 0, true, 10, false, COUNT_EXTENDED, 784 + 32 + 8 + 10, 0},
      {"chunk effect answering 0 bytes", 2, 1, 0, true, 0, false, COUNT_EXTENDED, 784 + 32 + 8, 0},
      {"chunk effect answering a negative size", 2, 1, 0, true, -4, false, COUNT_EXTENDED, 784 + 32 + 8, 0},
      {"chunk effect answering no pointer", 2, 1, 0, true, 10, true, COUNT_EXTENDED, 784 + 32 + 8, 0},
      {"no parameters at all", 0, 1, 0, true, 3, false, COUNT_EXTENDED, 784 + 32 + 3, 0},
      {"negative parameter count", -1, 1, 0, false, 0, false, COUNT_RECORD, 784, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEffect e = effect(c.params > 0 ? c.params : 0, c.programs, c.chunks, 16);
    e.id.num_params = c.params;
    e.program = c.program;
    Holder h;
    EXPECT_EQ(count_save(h.s, e.id, e.program, read_value, &e, c.null_chunk ? nullptr : e.chunk.data(), c.chunk_size),
              c.result);
    EXPECT_EQ(counted_size(h.s), c.size);
    if (c.result != COUNT_EXTENDED) continue;
    Bytes ext = write_ext(h.s);
    EffectStateView v;
    ASSERT_EQ(parse_effect_state(ext.data(), ext.size(), v), STATE_OK);
    EXPECT_EQ(v.program, c.saved_program);
    if (v.chunk_size) {
      EXPECT_EQ(Bytes(v.chunk, v.chunk + v.chunk_size), Bytes(e.chunk.begin(), e.chunk.begin() + v.chunk_size));
    }
  }
}

TEST(CountedSave, ChunkOverTheLimitKeepsTheRecordFormAndItsValues) {
  FakeEffect e = effect(300, 1, true, 8);
  Holder h;
  // The size is refused before a byte of the chunk is read (the fake holds
  // only 8: ASan would see a read).
  EXPECT_EQ(count_save(h.s, e.id, 0, read_value, &e, e.chunk.data(), int64_t(MAX_EFFECT_CHUNK_SIZE) + 1),
            COUNT_CHUNK_REFUSED);
  EXPECT_EQ(counted_size(h.s), 784);
  EffectProjectData r = {};
  counted_record_params(h.s, r);
  EXPECT_EQ(r.param_count, 128) << "the record still gets the counted values";
  EXPECT_EQ(count_save(h.s, e.id, 0, read_value, &e, e.chunk.data(), int64_t(1) << 40), COUNT_CHUNK_REFUSED);
  // The helper of a 64-bit effect tells the length of a chunk over the
  // limit and hands no bytes: still refused, not taken as no chunk.
  EXPECT_EQ(count_save(h.s, e.id, 0, read_value, &e, nullptr, int64_t(MAX_EFFECT_CHUNK_SIZE) + 1),
            COUNT_CHUNK_REFUSED);
  EXPECT_EQ(counted_size(h.s), 784);
}

int allocs_left;
void* failing_alloc(size_t bytes) { return allocs_left-- > 0 ? malloc(bytes) : nullptr; }

TEST(CountedSave, NoMemoryFallsBackToTheRecord) {
  FakeEffect e = effect(300, 1, true, 64);
  save_alloc = failing_alloc;
  Holder h;
  allocs_left = 0;  // not even the values: nothing held, the save reads the effect itself
  EXPECT_EQ(count(h.s, e), COUNT_NO_MEMORY);
  EXPECT_FALSE(h.s.held);
  EXPECT_EQ(counted_size(h.s), 784);
  EffectProjectData r = {};
  counted_record_params(h.s, r);
  EXPECT_EQ(r.param_count, 0);

  allocs_left = 1;  // the values but not the chunk
  EXPECT_EQ(count(h.s, e), COUNT_NO_MEMORY);
  EXPECT_TRUE(h.s.held);
  EXPECT_EQ(counted_size(h.s), 784);
  counted_record_params(h.s, r);
  EXPECT_EQ(r.param_count, 128);
  save_alloc = malloc;
}

TEST(CountedSave, ReleaseForgetsAndACountReplacesTheLast) {
  FakeEffect big = effect(2, 1, true, 4000), small = effect(4, 1, false);
  Holder h;
  ASSERT_EQ(count(h.s, big), COUNT_EXTENDED);
  ASSERT_EQ(count(h.s, small), COUNT_RECORD);  // the chunk copy freed (LeakSanitizer)
  EXPECT_EQ(counted_size(h.s), 784);
  ASSERT_EQ(count(h.s, big), COUNT_EXTENDED);
  release_counted_save(h.s);
  EXPECT_FALSE(h.s.held);
  EXPECT_EQ(counted_size(h.s), 784);
  EXPECT_EQ(h.s.chunk, nullptr);
  Bytes out(64);
  EXPECT_EQ(write_counted_extension(h.s, out.data(), out.size()), 0u);
  release_counted_save(h.s);  // twice frees nothing
}

}  // namespace
