// The effect's state beyond the 784-byte record: a chunk no parameter
// shows, every one of 300 parameters and the program come back after a save
// and a load in a fresh filter; a chunk that grows between the size query
// and the save is written as counted; damaged extensions and one saved for
// another uniqueID never reach the effect; effects that fit keep 784 bytes;
// a chunk over the limit is refused in one message. The extensions the tests
// read and write are made from the published layout with a CRC-32 of their
// own, not with tonebarrow's code.
#include <string.h>

#include <functional>

#include "aligned_call.h"
#include "guarded_buffer.h"
#include "tonebarrow_fixture.h"

namespace {

using Texts = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

const char kStateCaption[] = "\x83\x47\x83\x74\x83\x46\x83\x4e\x83\x67\x82\xcc\x8f\xf3\x91\xd4";  // エフェクトの状態
// 保存されたエフェクトの状態を復元できませんでした。\n
const char kNotRestored[] =
    "\x95\xdb\x91\xb6\x82\xb3\x82\xea\x82\xbd\x83\x47\x83\x74\x83\x46\x83\x4e\x83\x67\x82\xcc\x8f\xf3\x91\xd4\x82\xf0"
    "\x95\x9c\x8c\xb3\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81\x42\x0a";
// \n保存データが壊れています
const char kDamaged[] = "\x0a\x95\xdb\x91\xb6\x83\x66\x81\x5b\x83\x5e\x82\xaa\x89\xf3\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7";
// \n別のエフェクトのために保存されたデータです
const char kForeign[] =
    "\x0a\x95\xca\x82\xcc\x83\x47\x83\x74\x83\x46\x83\x4e\x83\x67\x82\xcc\x82\xbd\x82\xdf\x82\xc9\x95\xdb\x91\xb6\x82"
    "\xb3\x82\xea\x82\xbd\x83\x66\x81\x5b\x83\x5e\x82\xc5\x82\xb7";
// エフェクトの状態が 63 MB を超えるため保存できません。パラメータ (最初の 128 個まで) だけを保存します。\n
const char kTooLarge[] =
    "\x83\x47\x83\x74\x83\x46\x83\x4e\x83\x67\x82\xcc\x8f\xf3\x91\xd4\x82\xaa\x20\x36\x33\x20\x4d\x42\x20\x82\xf0\x92"
    "\xb4\x82\xa6\x82\xe9\x82\xbd\x82\xdf\x95\xdb\x91\xb6\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81\x42\x83\x70\x83"
    "\x89\x83\x81\x81\x5b\x83\x5e\x20\x28\x8d\xc5\x8f\x89\x82\xcc\x20\x31\x32\x38\x20\x8c\xc2\x82\xdc\x82\xc5\x29\x20"
    "\x82\xbe\x82\xaf\x82\xf0\x95\xdb\x91\xb6\x82\xb5\x82\xdc\x82\xb7\x81\x42\x0a";

const int32_t kTestEffectId = 0x54624678;  // the test effects' uniqueID
const uint32_t kChunkMagic = 0x6b436254;  // "TbCk", the test effect's chunk

uint32_t crc32_of(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

uint32_t u32_at(const Bytes& b, size_t at) {
  uint32_t v;
  memcpy(&v, &b.at(at + 3) - 3, 4);
  return v;
}

void put_u32(Bytes& b, size_t at, uint32_t v) { memcpy(&b.at(at + 3) - 3, &v, 4); }

// The extension as the layout has it.
struct Extension {
  uint32_t magic = 0x53454254;  // "TBES"
  uint32_t version = 1;
  int32_t unique_id = kTestEffectId;
  int32_t effect_version = 1;
  int32_t program = 0;
  std::vector<float> params;
  Bytes chunk;
};

Bytes extension_bytes(const Extension& x) {
  const size_t n = x.params.size(), c = x.chunk.size();
  Bytes b(28 + 4 * n + c + 4);
  put_u32(b, 0, x.magic);
  put_u32(b, 4, x.version);
  put_u32(b, 8, static_cast<uint32_t>(x.unique_id));
  put_u32(b, 12, static_cast<uint32_t>(x.effect_version));
  put_u32(b, 16, static_cast<uint32_t>(n));
  put_u32(b, 20, static_cast<uint32_t>(x.program));
  put_u32(b, 24, static_cast<uint32_t>(c));
  if (n) memcpy(&b[28], x.params.data(), 4 * n);
  if (c) memcpy(&b[28 + 4 * n], x.chunk.data(), c);
  put_u32(b, 28 + 4 * n + c, crc32_of(b.data(), 28 + 4 * n + c));
  return b;
}

// Reads back what a save wrote after byte 784, checking its checksum and
// that its lengths end exactly at the data's end.
bool read_extension(const Bytes& data, Extension& x) {
  if (data.size() < 784 + 32) return false;
  const Bytes b(data.begin() + 784, data.end());
  const uint32_t n = u32_at(b, 16), c = u32_at(b, 24);
  if (uint64_t(28) + 4ull * n + c + 4 != b.size()) return false;
  if (crc32_of(b.data(), b.size() - 4) != u32_at(b, b.size() - 4)) return false;
  x.magic = u32_at(b, 0);
  x.version = u32_at(b, 4);
  x.unique_id = static_cast<int32_t>(u32_at(b, 8));
  x.effect_version = static_cast<int32_t>(u32_at(b, 12));
  x.program = static_cast<int32_t>(u32_at(b, 20));
  x.params.resize(n);
  if (n) memcpy(x.params.data(), &b[28], 4 * n);
  x.chunk.assign(b.begin() + 28 + 4 * n, b.begin() + 28 + 4 * n + c);
  return true;
}

Bytes with_extension(Bytes record, const Bytes& ext) {
  record.insert(record.end(), ext.begin(), ext.end());
  return record;
}

// The test effect's chunk holds the blocks it has seen at offset 8.
uint32_t chunk_blocks(const Bytes& chunk) { return chunk.size() >= 16 ? u32_at(chunk, 8) : 0xFFFFFFFFu; }

float value_of(int i) { return static_cast<float>(i % 97 + 1) / 128.0f; }

Texts set_parameters(int from, int to, std::function<float(int)> v) {
  Texts t;
  for (int i = from; i < to; ++i) t.push_back("setParameter " + std::to_string(i) + " " + float_text(v(i)));
  return t;
}

// The calls after the effect was opened (effMainsChanged v=1).
Texts after_open(const Texts& t) {
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i] == "effMainsChanged v=1") return Texts(t.begin() + i + 1, t.end());
  ADD_FAILURE() << "the effect was never opened";
  return {};
}

Texts calls_with(const Texts& t, const std::string& prefix) {
  Texts out;
  for (const std::string& s : t)
    if (s.compare(0, prefix.size(), prefix) == 0) out.push_back(s);
  return out;
}

class SavedState : public Tonebarrow {
 protected:
  // A new DLL load is a new filter: nothing of the one that saved is left.
  void fresh_filter() {
    filter_exit(obj);
    destroy_filter_object(obj);
    unload_plugin(dll);
    ASSERT_TRUE(load_plugin(dll, TONEBARROW_AUF, "GetFilterTable"));
    ASSERT_TRUE(create_filter_object(obj, dll));
    ASSERT_TRUE(filter_init(obj));
    effect_calls_clear();
  }

  Bytes record_of(const std::string& name, const std::vector<float>& values = {}) {
    RecordFields f;
    f.path = effect_path(name);
    f.values = values;
    f.param_count = static_cast<uint8_t>(values.size() < 128 ? values.size() : 128);
    return project_record(f);
  }

  Bytes saved() {
    ProjectBytes p = filter_project_save(obj);
    EXPECT_TRUE(p.ok);
    return p.data;
  }

  void run_blocks(int n) {
    auto block = make_block(64, 2, [](int i, int) { return i; });
    for (int k = 0; k < n; ++k) ASSERT_TRUE(proc(block, 2, k + 1));
  }
};

TEST_F(SavedState, ChunkNoParameterShowsComesBackInAFreshFilter) {
  ASSERT_TRUE(filter_project_load(obj, record_of("chunks", {0.5f, 0.25f, 0.125f, 0.0625f})));
  run_blocks(7);  // the effect's state: seven blocks seen
  const Bytes first = saved();
  Extension x;
  ASSERT_TRUE(read_extension(first, x));
  EXPECT_EQ(x.magic, 0x53454254u);
  EXPECT_EQ(x.unique_id, kTestEffectId);
  EXPECT_EQ(x.params, (std::vector<float>{0.5f, 0.25f, 0.125f, 0.0625f}));
  ASSERT_EQ(x.chunk.size(), 16u + 64u);
  EXPECT_EQ(u32_at(x.chunk, 0), kChunkMagic);
  EXPECT_EQ(u32_at(x.chunk, 4), 0u) << "the bank form";
  EXPECT_EQ(chunk_blocks(x.chunk), 7u);
  EXPECT_EQ(first[261], 4);  // the record's own part as before

  fresh_filter();
  ASSERT_TRUE(filter_project_load(obj, first));
  EXPECT_EQ(modal_finish().actions_run, 0);
  // The chunk, then the program; values only through the chunk.
  EXPECT_EQ(after_open(call_texts()), (Texts{"effSetChunk v=" + std::to_string(x.chunk.size()) + " p=*",
                                             "effSetProgram"}));
  // The effect took its seven blocks back. (Its values live in its chunk
  // for a real effect; this one's chunk holds only its blocks.)
  Extension again;
  ASSERT_TRUE(read_extension(saved(), again));
  EXPECT_EQ(again.chunk, x.chunk);
}

TEST_F(SavedState, ThreeHundredParametersComeBack) {
  Extension x;
  for (int i = 0; i < 300; ++i) x.params.push_back(value_of(i));
  std::vector<float> first128(x.params.begin(), x.params.begin() + 128);
  ASSERT_TRUE(filter_project_load(obj, with_extension(record_of("plain300", first128), extension_bytes(x))));
  EXPECT_EQ(calls_with(after_open(call_texts()), "set"), set_parameters(0, 300, value_of));
  const Bytes first = saved();
  Extension back;
  ASSERT_TRUE(read_extension(first, back));
  EXPECT_EQ(back.params, x.params);
  EXPECT_EQ(first[261], 128);
  for (int i = 0; i < 128; ++i) ASSERT_EQ(record_value(first, i), value_of(i)) << i;

  fresh_filter();
  ASSERT_TRUE(filter_project_load(obj, first));
  EXPECT_EQ(calls_with(after_open(call_texts()), "set"), set_parameters(0, 300, value_of));
  EXPECT_EQ(saved(), first);
}

TEST_F(SavedState, ProgramComesBackBeforeItsValues) {
  Extension x;
  x.program = 5;
  x.params = {0.75f, 0.5f, 0.25f};
  ASSERT_TRUE(filter_project_load(obj, with_extension(record_of("programs", {0.1f, 0.2f, 0.3f}), extension_bytes(x))));
  // The record's own values are not written into the program opened with.
  EXPECT_EQ(after_open(call_texts()), (Texts{"effSetProgram v=5", "setParameter 0 0.75", "setParameter 1 0.5",
                                             "setParameter 2 0.25"}));
  const Bytes first = saved();
  Extension back;
  ASSERT_TRUE(read_extension(first, back));
  EXPECT_EQ(back.program, 5);
  EXPECT_EQ(back.params, x.params);

  fresh_filter();
  ASSERT_TRUE(filter_project_load(obj, first));
  EXPECT_EQ(after_open(call_texts()), (Texts{"effSetProgram v=5", "setParameter 0 0.75", "setParameter 1 0.5",
                                             "setParameter 2 0.25"}));
  EXPECT_EQ(saved(), first);
}

// Effects whose state the 784 bytes hold keep exactly 784 bytes, readable
// by builds that know no extension.
TEST_F(SavedState, EffectsThatFitKeep784Bytes) {
  for (const char* name : {"stereo", "mono", "programs", "params200"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(filter_project_load(obj, record_of(name, {0.5f})));
    const size_t want = std::string(name) == "params200" ? 784u + 32u + 800u : 784u;  // 200 do not fit
    EXPECT_EQ(saved().size(), want);
  }
}

// The host asks the size, then hands a buffer of exactly that size: what
// the effect does in between never changes what is written.
TEST_F(SavedState, ChunkThatGrowsAfterTheSizeQueryIsWrittenAsCounted) {
  ASSERT_TRUE(filter_project_load(obj, record_of("chunks_grow")));
  run_blocks(3);
  FILTER* fp = obj.fp();
  int size = 0, again = 0;
  ASSERT_TRUE(plugin_call(fp->func_project_save, fp, obj.editp, static_cast<void*>(nullptr), &size));
  ASSERT_TRUE(plugin_call(fp->func_project_save, fp, obj.editp, static_cast<void*>(nullptr), &again));
  EXPECT_EQ(again, size + 16) << "each effGetChunk answers 16 bytes more";
  run_blocks(2);  // and its state moves on before the buffer comes
  GuardedBuffer buf;  // a byte past the counted size faults
  ASSERT_TRUE(guarded_alloc(buf, static_cast<size_t>(again), "project data buffer"));
  int written = again;
  ASSERT_TRUE(plugin_call(fp->func_project_save, fp, obj.editp, static_cast<void*>(buf.data), &written));
  const Bytes data(buf.data, buf.data + buf.size);
  guarded_free(buf);
  EXPECT_EQ(written, again);
  Extension x;
  ASSERT_TRUE(read_extension(data, x));
  EXPECT_EQ(chunk_blocks(x.chunk), 3u) << "the state at the size query";
  EXPECT_EQ(Texts(call_texts_of(call_dispatcher)).back(), "effGetChunk p=*") << "the save asked for no chunk";

  // An effect unloaded between the two calls: the record alone.
  ASSERT_TRUE(plugin_call(fp->func_project_save, fp, obj.editp, static_cast<void*>(nullptr), &size));
  ASSERT_TRUE(filter_project_load(obj, record_of("stereo")));
  Bytes plain(static_cast<size_t>(size), 0xEE);
  written = size;
  ASSERT_TRUE(plugin_call(fp->func_project_save, fp, obj.editp, static_cast<void*>(plain.data()), &written));
  EXPECT_EQ(written, 784);
  EXPECT_EQ(plain[784], 0xEE);
}

TEST_F(SavedState, ChunkOverTheLimitIsRefusedInOneMessageAndTheRecordKeepsItsForm) {
  ASSERT_TRUE(filter_project_load(obj, record_of("chunks_huge")));
  auto seen = expect_message_box();
  const Bytes data = saved();
  EXPECT_EQ(modal_finish().actions_run, 1);
  EXPECT_EQ(seen->caption, kStateCaption);
  EXPECT_EQ(seen->text, std::string(kTooLarge) + effect_path("chunks_huge"));
  ASSERT_EQ(data.size(), 784u);
  EXPECT_EQ(record_path(data), effect_path("chunks_huge"));
  EXPECT_EQ(data[261], 3);  // the values still saved
}

// Extensions that fail a check: the 784 bytes still load (their values
// set), the effect never sees a chunk or a program, one message says so.
struct DamageCase {
  const char* name;
  std::function<void(Bytes&)> damage;  // on a sound extension after byte 784
};

const DamageCase kDamages[] = {
    {"one_byte", [](Bytes& d) { d.resize(785); }},
    {"short_of_header", [](Bytes& d) { d.resize(784 + 31); }},
    {"cut_in_the_chunk", [](Bytes& d) { d.resize(d.size() - 10); }},
    {"byte_after_checksum", [](Bytes& d) { d.push_back(0); }},
    {"wrong_magic", [](Bytes& d) { d[784] = 'X'; }},
    {"version_2", [](Bytes& d) { d[784 + 4] = 2; }},
    {"chunk_byte_flipped", [](Bytes& d) { d[d.size() - 20] ^= 0x01; }},
    {"checksum_flipped", [](Bytes& d) { d.back() ^= 0x80; }},
    {"uniqueid_changed_unsealed", [](Bytes& d) { d[784 + 8] ^= 1; }},
    {"chunk_length_past_end", [](Bytes& d) {
       put_u32(d, 784 + 24, u32_at(d, 784 + 24) + 4);
       put_u32(d, d.size() - 4, crc32_of(&d[784], d.size() - 784 - 4));  // resealed: the lengths alone are wrong
     }},
    {"chunk_length_over_limit", [](Bytes& d) {
       put_u32(d, 784 + 24, 0xFFFFFFF0u);
       put_u32(d, d.size() - 4, crc32_of(&d[784], d.size() - 784 - 4));
     }},
    {"param_count_huge", [](Bytes& d) {
       put_u32(d, 784 + 16, 0x40000000u);
       put_u32(d, d.size() - 4, crc32_of(&d[784], d.size() - 784 - 4));
     }},
};

class DamagedExtension : public SavedState, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedExtension, NeverReachesTheEffect) {
  Extension x;
  x.params = {0.9f, 0.8f, 0.7f, 0.6f};
  x.chunk = Bytes(16 + 8, 0);
  put_u32(x.chunk, 0, kChunkMagic);
  put_u32(x.chunk, 12, 8);
  Bytes data = with_extension(record_of("chunks", {0.1f, 0.2f}), extension_bytes(x));
  GetParam().damage(data);
  auto seen = expect_message_box();
  ASSERT_TRUE(filter_project_load(obj, data));
  EXPECT_EQ(modal_finish().actions_run, 1);
  EXPECT_EQ(seen->caption, kStateCaption);
  EXPECT_EQ(seen->text, std::string(kNotRestored) + effect_path("chunks") + kDamaged);
  EXPECT_EQ(after_open(call_texts()), set_parameters(0, 2, [](int i) { return i ? 0.2f : 0.1f; }));
  auto block = make_block(16, 2, [](int i, int) { return i; });
  EXPECT_TRUE(proc(block, 2, 1)) << "the effect runs";
}

INSTANTIATE_TEST_SUITE_P(Extensions, DamagedExtension, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<DamageCase>& i) { return std::string(i.param.name); });

// The path now holds another effect: its chunk and program never reach
// it; the values go on past 128 as the record's would, up to its count.
TEST_F(SavedState, ExtensionOfAnotherEffectNeverReachesIt) {
  Extension x;
  x.unique_id = kTestEffectId + 7;
  x.program = 3;
  for (int i = 0; i < 310; ++i) x.params.push_back(value_of(i));
  x.chunk = Bytes(40, 0x5A);
  std::vector<float> first128(x.params.begin(), x.params.begin() + 128);
  for (const char* name : {"chunks", "plain300"}) {
    SCOPED_TRACE(name);
    effect_calls_clear();
    auto seen = expect_message_box();
    ASSERT_TRUE(filter_project_load(obj, with_extension(record_of(name, first128), extension_bytes(x))));
    EXPECT_EQ(modal_finish().actions_run, 1);
    EXPECT_EQ(seen->text, std::string(kNotRestored) + effect_path(name) + kForeign);
    const Texts t = after_open(call_texts());
    EXPECT_TRUE(calls_with(t, "effSet").empty()) << "no chunk, no program";
    // The record's first 128 (the record's rule: no more than the effect
    // has), the rest from the extension up to the effect's own count.
    const int upto = std::string(name) == "plain300" ? 300 : 4;
    EXPECT_EQ(t, set_parameters(0, upto, value_of));
  }
}

}  // namespace
