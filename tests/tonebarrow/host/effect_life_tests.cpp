// The life of the effect that tonebarrow.auf holds, read from the calls the
// test effects recorded: opening, the frame-0 reset, closing and freeing in
// their orders; which entry is taken; what is refused and freed; what the
// host callback answers, also from inside the entry, inside effOpen and from
// an effect's own thread.
#include <algorithm>

#include "tonebarrow_fixture.h"

namespace {

using Texts = std::vector<std::string>;

const VstIntPtr kUniqueId = 0x54624678;  // the test effects' uniqueID through "VSTPluginMain"

int count(const Texts& t, const std::string& s) { return static_cast<int>(std::count(t.begin(), t.end(), s)); }

TEST_F(Tonebarrow, ProjectLoadOpensResetsAtFrameZeroAndExitClosesThenFrees) {
  host_script.audio_rate = 44100;
  ASSERT_TRUE(load_effect_project("stereo", 48000.0f, 1024, {0.5f, 0.25f, 0.125f}));
  EXPECT_EQ(call_texts(), (Texts{"attach", "entry VSTPluginMain", "effOpen", "effSetSampleRate o=48000",
                                 "effSetBlockSize v=1024", "effMainsChanged v=1", "setParameter 0 0.5",
                                 "setParameter 1 0.25", "setParameter 2 0.125"}));
  EXPECT_TRUE(effect_mapped("stereo"));

  effect_calls_clear();
  auto block = make_block(100, 2, [](int i, int c) { return i * 10 + c; });
  EXPECT_TRUE(proc(block, 2, 0));  // check box 0 is on by default
  EXPECT_EQ(call_texts(), (Texts{"effMainsChanged", "effSetSampleRate o=44100", "effSetBlockSize v=100",
                                 "effMainsChanged v=1", "processReplacing 100"}));
  effect_calls_clear();
  EXPECT_TRUE(proc(block, 2, 1));
  EXPECT_TRUE(proc(block, 2, 7));
  EXPECT_EQ(call_texts(), (Texts{"processReplacing 100", "processReplacing 100"}));

  effect_calls_clear();
  shut_down();
  EXPECT_EQ(call_texts(), (Texts{"effMainsChanged", "effClose", "detach"}));
  EXPECT_FALSE(effect_mapped("stereo"));
  for (const EffectCall& c : effect_calls()) EXPECT_EQ(c.thread, host_thread) << describe(c);
}

TEST_F(Tonebarrow, CheckBoxZeroOffNeverResets) {
  ASSERT_TRUE(load_effect_project("stereo"));
  obj.check[0] = 0;
  for (int status : {FILTER_UPDATE_STATUS_CHECK + 0, FILTER_UPDATE_STATUS_ALL, FILTER_UPDATE_STATUS_TRACK + 3, 12345})
    EXPECT_TRUE(filter_update(obj, status)) << status;
  effect_calls_clear();
  auto block = make_block(64, 2, [](int i, int) { return i; });
  EXPECT_TRUE(proc(block, 2, 0));
  EXPECT_TRUE(proc(block, 2, 0));
  EXPECT_EQ(call_texts(), (Texts{"processReplacing 64", "processReplacing 64"}));
  obj.check[0] = 1;
  effect_calls_clear();
  EXPECT_TRUE(proc(block, 2, 0));
  EXPECT_EQ(call_texts(), (Texts{"effMainsChanged", "effSetSampleRate o=44100", "effSetBlockSize v=64",
                                 "effMainsChanged v=1", "processReplacing 64"}));
}

TEST_F(Tonebarrow, ExitMessageThenFuncExitClosesOnce) {
  ASSERT_TRUE(load_effect_project("stereo"));
  effect_calls_clear();
  EXPECT_FALSE(filter_send_message(obj, WM_FILTER_EXIT, 0, 0));
  EXPECT_EQ(call_texts(), (Texts{"effMainsChanged", "effClose", "detach"}));
  auto block = make_block(32, 2, [](int i, int) { return i; });
  auto before = block;
  EXPECT_FALSE(proc(block, 2, 0));
  EXPECT_EQ(block, before);
  EXPECT_TRUE(filter_exit(obj));
  ended = true;
  EXPECT_EQ(call_texts(), (Texts{"effMainsChanged", "effClose", "detach"}));
}

// func_init again without func_exit (a host that makes a second object of
// the one filter, or starts it twice) ends the effect the first left open
// and frees its DLL; the filter is idle and works as after a first start.
TEST_F(Tonebarrow, SecondFuncInitClosesAndFreesWhatTheFirstHeld) {
  ASSERT_TRUE(load_effect_project("stereo"));
  effect_calls_clear();
  EXPECT_TRUE(filter_init(obj));
  EXPECT_EQ(call_texts(), (Texts{"effMainsChanged", "effClose", "detach"}));
  EXPECT_FALSE(effect_mapped("stereo"));
  auto block = make_block(32, 2, [](int i, int) { return i; });
  const auto before = block;
  EXPECT_FALSE(proc(block, 2, 1));
  EXPECT_EQ(block, before);
  EXPECT_TRUE(filter_init(obj));  // idle: nothing to end
  ASSERT_TRUE(load_effect_project("mono"));
  EXPECT_TRUE(proc(block, 2, 1));
  effect_calls_clear();
  shut_down();
  EXPECT_EQ(named_call_texts(), (Texts{"mono: effMainsChanged", "mono: effClose", "mono: detach"}));
}

TEST_F(Tonebarrow, NextProjectLoadClosesAndFreesTheOldEffectFirst) {
  ASSERT_TRUE(load_effect_project("stereo"));
  effect_calls_clear();
  ASSERT_TRUE(load_effect_project("mono", 32000.0f, 256));
  EXPECT_EQ(named_call_texts(),
            (Texts{"stereo: effMainsChanged", "stereo: effClose", "stereo: detach", "mono: attach",
                   "mono: entry VSTPluginMain", "mono: effOpen", "mono: effSetSampleRate o=32000",
                   "mono: effSetBlockSize v=256", "mono: effMainsChanged v=1"}));
  EXPECT_FALSE(effect_mapped("stereo"));
  EXPECT_TRUE(effect_mapped("mono"));
}

TEST_F(Tonebarrow, BeforeAnyEffectTheBlockPassesUntouched) {
  auto block = make_block(50, 2, [](int i, int c) { return i * 3 - c * 1000; });
  auto before = block;
  EXPECT_FALSE(proc(block, 2, 0));
  EXPECT_EQ(block, before);
  EXPECT_TRUE(call_texts().empty());
}

// How a DLL is entered, or refused. A refused DLL, and one that gave no
// effect, is freed at once: nothing of it stays mapped.
struct EntryCase {
  const char* effect;
  Texts calls;   // every call the effect's DLL saw during the load
  bool message;  // the load-failure message box
  bool running;  // func_proc processes afterwards
  std::string why = "";  // the message's line after the path
};

// "インストゥルメントには対応していません (effFlagsIsSynth)" on a line of its own.
const char kInstrumentLine[] =
    "\n\x83\x43\x83\x93\x83\x58\x83\x67\x83\x44\x83\x8b\x83\x81\x83\x93\x83\x67\x82\xc9\x82\xcd"
    "\x91\xce\x89\x9e\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb9\x82\xf1 (effFlagsIsSynth)";

const EntryCase kEntryCases[] = {
    {"main_only",
     {"attach", "entry main", "effOpen", "effSetSampleRate o=44100", "effSetBlockSize v=8192", "effMainsChanged v=1"},
     false, true},
    {"both",
     {"attach", "entry VSTPluginMain", "effOpen", "effSetSampleRate o=44100", "effSetBlockSize v=8192",
      "effMainsChanged v=1"},
     false, true},
    {"entry_null", {"attach", "entry VSTPluginMain", "detach"}, false, false},
    {"no_entry", {"attach", "detach"}, true, false},
    {"instrument", {"attach", "entry VSTPluginMain", "detach"}, true, false, kInstrumentLine},
    {"does_not_exist", {}, true, false},
};

class EntryTest : public Tonebarrow, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryTest, LoadsThroughTheRightEntryOrRefusesAndFrees) {
  const EntryCase& k = GetParam();
  std::shared_ptr<MessageSeen> seen;
  if (k.message) seen = expect_message_box();
  EXPECT_TRUE(load_effect_project(k.effect));
  EXPECT_EQ(modal_finish().actions_run, k.message ? 1 : 0);
  EXPECT_EQ(call_texts(), k.calls);
  if (k.message) {
    EXPECT_EQ(seen->caption, kLoadFailedCaption);
    EXPECT_EQ(seen->text, std::string(kLoadFailedText) + effect_path(k.effect) + k.why);
  }
  EXPECT_EQ(effect_mapped(k.effect), k.running);
  auto block = make_block(16, 2, [](int i, int c) { return 1000 * c + i; });
  auto before = block;
  EXPECT_EQ(proc(block, 2, 3), k.running ? TRUE : FALSE);
  if (k.running) {
    EXPECT_EQ(ask(held_effect(), audioMasterCurrentId), kUniqueId + (k.calls[1] == "entry main"));
  } else {
    EXPECT_EQ(block, before);
    press_editor_button();  // no effect held: no window (a window would fail modal_finish)
  }
}

INSTANTIATE_TEST_SUITE_P(Entries, EntryTest, ::testing::ValuesIn(kEntryCases),
                         [](const ::testing::TestParamInfo<EntryCase>& i) { return std::string(i.param.effect); });

// Counts no host can honour: refused like a failed load, DLL freed, never
// processed with fewer buffers than claimed.
class AbsurdChannelsTest : public Tonebarrow, public ::testing::WithParamInterface<const char*> {};

TEST_P(AbsurdChannelsTest, IsRefusedWithTheMessageAndFreed) {
  auto seen = expect_message_box();
  EXPECT_TRUE(load_effect_project(GetParam()));
  EXPECT_EQ(modal_finish().actions_run, 1);
  EXPECT_EQ(seen->text, std::string(kLoadFailedText) + effect_path(GetParam()));
  EXPECT_FALSE(effect_mapped(GetParam()));
  Texts t = call_texts();
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.back(), "detach");
  EXPECT_EQ(count(t, "effOpen"), count(t, "effClose"));
  auto block = make_block(16, 2, [](int i, int) { return i; });
  EXPECT_FALSE(proc(block, 2, 0));
  EXPECT_TRUE(call_texts_of(call_process_replacing).empty());
}

INSTANTIATE_TEST_SUITE_P(Counts, AbsurdChannelsTest, ::testing::Values("negative_channels", "absurd_channels"));

TEST_F(Tonebarrow, HostCallbackAnswers) {
  host_script.audio_rate = 32000;
  ASSERT_TRUE(load_effect_project("stereo", 44100.7f, 512));
  EXPECT_EQ(call_texts_of(call_dispatcher)[1], "effSetSampleRate o=" + float_text(44100.7f));
  AEffect* fx = held_effect();
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(ask(nullptr, audioMasterVersion), 2400);
  EXPECT_EQ(ask(fx, audioMasterVersion), 2400);
  EXPECT_EQ(ask(fx, audioMasterCurrentId), kUniqueId);
  EXPECT_EQ(ask(fx, audioMasterPinConnected, 0, 0), 0);
  EXPECT_EQ(ask(fx, audioMasterPinConnected, 1, 1), 0);
  EXPECT_EQ(ask(fx, audioMasterPinConnected, 2, 0), 1);
  EXPECT_EQ(ask(fx, audioMasterPinConnected, 100, 1), 1);
  EXPECT_EQ(ask(fx, audioMasterGetSampleRate), 44100);
  EXPECT_EQ(ask(fx, audioMasterGetBlockSize), 512);
  EXPECT_EQ(ask(fx, audioMasterGetCurrentProcessLevel), 4);
  EXPECT_EQ(ask(fx, audioMasterGetLanguage), 6);
  EXPECT_EQ(ask(fx, audioMasterAutomate, 1, 0, nullptr, 0.5f), 0);
  EXPECT_EQ(ask(fx, audioMasterWantMidi), 0);
  EXPECT_EQ(ask(fx, 99), 0);
  effect_calls_clear();
  EXPECT_EQ(ask(fx, audioMasterIdle), 0);  // editor closed: no effEditIdle
  EXPECT_TRUE(call_texts(true).empty());
  // Null effects are answered without being looked at.
  ask(nullptr, audioMasterCurrentId);
  ask(nullptr, audioMasterPinConnected, 0, 0);
  EXPECT_EQ(ask(nullptr, audioMasterIdle), 0);

  // A frame-0 reset tells the effect the new rate and block size, and
  // those are what the callback answers from then on.
  auto block = make_block(128, 2, [](int i, int) { return i; });
  EXPECT_TRUE(proc(block, 2, 0));
  EXPECT_EQ(call_texts_of(call_dispatcher)[1], "effSetSampleRate o=32000");
  EXPECT_EQ(ask(fx, audioMasterGetSampleRate), 32000);
  EXPECT_EQ(ask(fx, audioMasterGetBlockSize), 128);

  shut_down();  // no effect held any more; the callback still answers
  EXPECT_EQ(ask(nullptr, audioMasterVersion), 2400);
  ask(nullptr, audioMasterPinConnected, 0, 0);
}

TEST_F(Tonebarrow, EffectAsksWithANullEffectInsideItsEntry) {
  ASSERT_TRUE(load_effect_project("asks_in_entry"));
  Texts t;
  for (const EffectCall& c : effect_calls())
    if (c.kind == call_host) t.push_back(describe(c));
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[0], "host 1 -> 2400");
  EXPECT_EQ(t[3], "host 3 -> 0");        // idle: no editor
  EXPECT_EQ(t[4], "host 16 -> 44100");   // nothing opened yet in this DLL's life
  EXPECT_EQ(t[5], "host 17 -> 8192");
  EXPECT_EQ(call_texts()[2], "effOpen");  // and the load goes on
}

TEST_F(Tonebarrow, InsideEffOpenTheAnswersAreThoseOfThePreviousOpen) {
  ASSERT_TRUE(load_effect_project("asks_in_open", 48000.0f, 512));
  ASSERT_TRUE(load_effect_project("asks_in_open", 32000.0f, 256));
  Texts t;
  for (const EffectCall& c : effect_calls())
    if (c.kind == call_host) t.push_back(describe(c));
  // effOpen asks first; the rate and size are reported from after effSetBlockSize.
  EXPECT_EQ(t, (Texts{"host 16 -> 44100", "host 17 -> 8192", "host 16 -> 48000", "host 17 -> 512",
                      "host 16 -> 48000", "host 17 -> 512", "host 16 -> 32000", "host 17 -> 256"}));
}

TEST_F(Tonebarrow, EffectThreadCallsTheHostWhileAudioRuns) {
  ASSERT_TRUE(load_effect_project("threaded", 48000.0f, 256));
  auto block = make_block(256, 2, [](int i, int c) { return i - c; });
  int rounds = 0;
  for (; rounds < 400 && calls_off_thread(host_thread).size() < 70; ++rounds) {
    ASSERT_TRUE(proc(block, 2, rounds + 1));
    Sleep(2);
  }
  std::vector<EffectCall> off = calls_off_thread(host_thread);
  ASSERT_GE(off.size(), 70u) << "the effect's thread made too few calls";
  for (const EffectCall& c : off) {
    ASSERT_EQ(c.kind, call_host);
    VstIntPtr want = -1;
    switch (c.opcode) {
      case audioMasterGetSampleRate: want = 48000; break;
      case audioMasterGetBlockSize: want = 256; break;
      case audioMasterPinConnected: want = c.index >= 2 ? 1 : 0; break;
      case audioMasterCurrentId: want = kUniqueId; break;
      case audioMasterVersion: want = 2400; break;
      case audioMasterGetCurrentProcessLevel: want = 4; break;
    }
    EXPECT_EQ(c.answer, want) << describe(c);
  }
  effect_calls_clear();
  shut_down();  // the effect joins its thread at effMainsChanged 0
  EXPECT_EQ(call_texts(), (Texts{"effMainsChanged", "effClose", "detach"}));
  EXPECT_FALSE(effect_mapped("threaded"));
}

}  // namespace
