// crossmere.auf as the editor drives it: its table, filter objects sharing
// one store, chains of filters per block, names, key forwarding, release.
// Runs under Wine through the strict test host: every call on a 4-byte
// stack and checked for cdecl, every block in a guarded buffer.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <vector>

#include "filter_host.h"

namespace {

using Block = std::vector<int16_t>;

Block tone(int n, int ch, int phase) {
  Block b(static_cast<size_t>(n) * ch);
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < ch; ++c) b[i * ch + c] = static_cast<int16_t>(((i + phase) * 37 + c * 1000) % 20000 - 10000);
  return b;
}

class Crossmere : public ::testing::Test {
 protected:
  PluginDll dll;
  std::vector<FilterObject*> objects;

  void SetUp() override { ASSERT_TRUE(load_plugin(dll, CROSSMERE_AUF, "GetFilterTable")); }
  void TearDown() override {
    for (FilterObject* o : objects) {
      filter_shutdown(*o);  // WM_FILTER_EXIT, then func_exit, as the editor quits
      destroy_filter_object(*o);
      delete o;
    }
    unload_plugin(dll);  // unloads the module: the next test starts with an empty store
  }
  FilterObject& object(int slot, int to_routing) {
    auto* o = new FilterObject;
    EXPECT_TRUE(create_filter_object(*o, dll));
    EXPECT_TRUE(filter_init(*o));
    o->track[0] = slot;
    o->check[0] = to_routing;
    objects.push_back(o);
    return *o;
  }
  const FILTER* table() const { return static_cast<const FILTER*>(dll.table); }
};

TEST_F(Crossmere, TableHoldsTheFilterAndNothingElse) {
  const FILTER* t = table();
  EXPECT_EQ(t->flag, FILTER_FLAG_AUDIO_FILTER);
  EXPECT_EQ(t->x, 0);
  EXPECT_EQ(t->y, 0);
  EXPECT_STREQ(t->name, "Crossmere");
  ASSERT_EQ(t->track_n, 1);
  EXPECT_STREQ(t->track_name[0], "Ch.");
  EXPECT_EQ(t->track_default[0], 0);
  EXPECT_EQ(t->track_s[0], 0);
  EXPECT_EQ(t->track_e[0], 16);
  ASSERT_EQ(t->check_n, 1);
  // "ルーティングへ出力" in Shift-JIS.
  EXPECT_STREQ(t->check_name[0], "\x83\x8b\x81\x5b\x83\x65\x83\x42\x83\x93\x83\x4f\x82\xd6\x8f\x6f\x97\xcd");
  EXPECT_EQ(t->check_default[0], 1);
  EXPECT_TRUE(t->func_proc && t->func_init && t->func_exit && t->func_update && t->func_WndProc);
  EXPECT_EQ(t->track, nullptr);
  EXPECT_EQ(t->check, nullptr);
  EXPECT_EQ(t->ex_data_ptr, nullptr);
  EXPECT_EQ(t->ex_data_size, 0);
  // Everything from information to the end is empty.
  const uint8_t* tail = reinterpret_cast<const uint8_t*>(t) + offsetof(FILTER, information);
  for (size_t k = 0; k < sizeof(FILTER) - offsetof(FILTER, information); ++k) EXPECT_EQ(tail[k], 0) << k;
}

TEST_F(Crossmere, DefaultObjectStoresIntoSlotZeroAndLeavesSilence) {
  FilterObject& out = object(0, 1);
  FilterObject fresh;
  ASSERT_TRUE(create_filter_object(fresh, dll));  // the defaults as the host reads them
  EXPECT_EQ(fresh.track[0], 0);
  EXPECT_EQ(fresh.check[0], 1);
  destroy_filter_object(fresh);

  FilterObject& in = object(0, 0);
  Block b = tone(1470, 2, 0);
  const Block sent = b;
  EXPECT_TRUE(filter_proc_audio(out, b.data(), 1470, 2, 0));
  EXPECT_EQ(b, Block(b.size(), 0));
  EXPECT_TRUE(filter_proc_audio(in, b.data(), 1470, 2, 0));
  EXPECT_EQ(b, sent);
}

// Per block, as the editor runs its chain: a storing object, another filter
// working on what is left, a mixing object on the same slot.
TEST_F(Crossmere, ChainCarriesAudioPastTheFilterBetween) {
  for (int slot : {0, 5, 16}) {
    FilterObject& out = object(slot, 1);
    FilterObject& in = object(slot, 0);
    for (int frame = 0; frame < 4; ++frame) {
      Block b = tone(1470, 2, frame * 1470);
      const Block sent = b;
      ASSERT_TRUE(filter_proc_audio(out, b.data(), 1470, 2, frame));
      Block between = tone(1470, 2, 333 + frame);  // the filter between writes its own signal
      for (size_t k = 0; k < b.size(); ++k) b[k] = static_cast<int16_t>(b[k] + between[k] / 2);
      ASSERT_TRUE(filter_proc_audio(in, b.data(), 1470, 2, frame));
      for (size_t k = 0; k < b.size(); ++k)
        ASSERT_EQ(b[k], sent[k] + between[k] / 2) << "slot " << slot << " frame " << frame << " sample " << k;
    }
  }
}

TEST_F(Crossmere, MixerBeforeStorerAddsThePreviousBlock) {
  FilterObject& in = object(2, 0);  // runs first in the chain
  FilterObject& out = object(2, 1);
  Block stored;  // what the storer took on the previous block
  for (int frame = 0; frame < 3; ++frame) {
    Block b = tone(800, 1, frame * 11);
    Block want = b;
    for (size_t k = 0; k < stored.size(); ++k) want[k] = static_cast<int16_t>(std::max(-32768, std::min(32767, b[k] + stored[k])));
    ASSERT_TRUE(filter_proc_audio(in, b.data(), 800, 1, frame));
    ASSERT_EQ(b, want) << "frame " << frame;
    ASSERT_TRUE(filter_proc_audio(out, b.data(), 800, 1, frame));
    EXPECT_EQ(b, Block(800, 0));
    stored = want;
  }
}

TEST_F(Crossmere, SlotOutOfRangeAnswersFalseAndTouchesNothing) {
  FilterObject& probe = object(4, 0);
  FilterObject& out = object(4, 1);
  Block stored = tone(64, 2, 1);
  ASSERT_TRUE(filter_proc_audio(out, stored.data(), 64, 2, 0));
  for (int slot : {17, -1}) {
    for (int dir : {0, 1}) {
      FilterObject& bad = object(slot, dir);
      Block b = tone(64, 2, 9);
      const Block sent = b;
      EXPECT_FALSE(filter_proc_audio(bad, b.data(), 64, 2, 1));
      EXPECT_EQ(b, sent);
    }
  }
  // Slot 4 still holds its block.
  Block silent(128, 0);
  filter_proc_audio(probe, silent.data(), 64, 2, 1);
  EXPECT_EQ(silent, tone(64, 2, 1));
}

TEST_F(Crossmere, TwoStorersOnOneSlotTheLaterWins) {
  FilterObject& first = object(7, 1);
  FilterObject& second = object(7, 1);
  FilterObject& in = object(7, 0);
  Block a = tone(100, 2, 1), b = tone(100, 2, 2);
  const Block b_sent = b;
  filter_proc_audio(first, a.data(), 100, 2, 0);
  filter_proc_audio(second, b.data(), 100, 2, 0);
  EXPECT_EQ(a, Block(200, 0));
  EXPECT_EQ(b, Block(200, 0));
  Block mixed(200, 0);
  filter_proc_audio(in, mixed.data(), 100, 2, 0);
  EXPECT_EQ(mixed, b_sent);
}

TEST_F(Crossmere, DisplayNameFollowsTrackAndCheck) {
  FilterObject& a = object(3, 1);
  EXPECT_TRUE(filter_update(a, FILTER_UPDATE_STATUS_ALL));
  EXPECT_STREQ(a.fp()->name, "Crossmere");
  for (int status : {FILTER_UPDATE_STATUS_TRACK + 1, FILTER_UPDATE_STATUS_CHECK + 1, 1, 0x30000}) {
    filter_update(a, status);
    EXPECT_STREQ(a.fp()->name, "Crossmere") << status;
  }
  EXPECT_TRUE(filter_update(a, FILTER_UPDATE_STATUS_TRACK));
  EXPECT_STREQ(a.fp()->name, "Out to [ 3]");

  FilterObject& b = object(16, 0);
  EXPECT_TRUE(filter_update(b, FILTER_UPDATE_STATUS_CHECK));
  EXPECT_STREQ(b.fp()->name, "In from [16]");

  // Objects on one slot share the slot's text: both show the last one made.
  FilterObject& c = object(3, 0);
  filter_update(c, FILTER_UPDATE_STATUS_CHECK);
  EXPECT_EQ(a.fp()->name, c.fp()->name);
  EXPECT_STREQ(a.fp()->name, "In from [ 3]");
  // The host's part of the record beyond the 140 bytes is left alone.
  for (uint8_t byte : a.record->host_tail) EXPECT_EQ(byte, 0xA5);
}

TEST_F(Crossmere, KeyStrokesGoOnToTheMainWindowAndNothingElse) {
  FilterObject& f = object(0, 1);
  pump_owner_messages(f);
  EXPECT_FALSE(filter_send_message(f, WM_KEYDOWN, 'A', 0x001E0001));
  EXPECT_FALSE(filter_send_message(f, WM_KEYUP, 'A', static_cast<LPARAM>(0xC01E0001)));
  EXPECT_FALSE(filter_send_message(f, WM_CHAR, 'a', 0x001E0001));
  EXPECT_FALSE(filter_send_message(f, WM_SYSKEYDOWN, VK_F10, 0x20440001));
  EXPECT_FALSE(filter_send_message(f, WM_COMMAND, MID_FILTER_BUTTON, 0));
  EXPECT_FALSE(filter_send_message(f, WM_FILTER_EXIT, 0, 0));
  std::vector<OwnerMessage> got = pump_owner_messages(f);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(got[0].wparam, static_cast<WPARAM>('A'));
  EXPECT_EQ(got[0].lparam, 0x001E0001);
  EXPECT_EQ(got[1].message, static_cast<UINT>(WM_KEYUP));
  EXPECT_EQ(static_cast<uint32_t>(got[1].lparam), 0xC01E0001u);
}

TEST_F(Crossmere, ExitOfEveryObjectReleasesOnce) {
  FilterObject& a = object(1, 1);
  FilterObject& b = object(16, 1);
  Block x = tone(4096, 8, 0), y = tone(10, 1, 0);
  filter_proc_audio(a, x.data(), 4096, 8, 0);
  filter_proc_audio(b, y.data(), 10, 1, 0);
  // The host ends each object; the store is shared, so the second exit
  // finds nothing left to free. TearDown ends them again, as a host would
  // on unload: still nothing freed twice.
  EXPECT_TRUE(filter_exit(a));
  EXPECT_TRUE(filter_exit(b));
}

}  // namespace
