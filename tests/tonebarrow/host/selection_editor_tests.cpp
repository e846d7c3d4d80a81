// tonebarrow.auf's two buttons: choosing an effect through the host's file
// dialog, and the effect's editor in its modal window: sizes, the 20 ms
// idle, the close paths, and the host calls that arrive nested inside the
// editor's loop (audio, project save and load, the editor quitting).
#include <algorithm>

#include "screen_reading.h"
#include "tonebarrow_fixture.h"

namespace {

using Texts = std::vector<std::string>;

// The high bytes are written as escapes so that the encoding of this source file cannot change
// them; the test compares the filter byte for byte.
const char kFilterText[] = "VST\x83\x76\x83\x89\x83\x4f\x83\x43\x83\x93 (*.dll)";

// Matches whole texts, so "effMainsChanged" does not count "effMainsChanged v=1".
int count_of(const Texts& t, const std::string& s) { return static_cast<int>(std::count(t.begin(), t.end(), s)); }

// Returns the data at the size the filter gave, without padding, so a test that indexes it relies
// on the save having worked.
std::vector<uint8_t> save_bytes(FilterObject& obj) {
  ProjectBytes p = filter_project_save(obj);
  EXPECT_TRUE(p.ok);
  return p.data;
}

// ---- selection (button 1)

TEST_F(Tonebarrow, ChoosingAnEffectAsksTheHostAndLoadsItWithItsOwnDefaults) {
  EXPECT_FALSE(choose(effect_path("stereo")));
  EXPECT_EQ(host_script.load_name_calls, 1);
  EXPECT_EQ(host_script.load_filter, kFilterText);
  EXPECT_TRUE(host_script.load_default.empty());
  EXPECT_EQ(call_texts(), (Texts{"attach", "entry VSTPluginMain", "effOpen", "effSetSampleRate o=44100",
                                 "effSetBlockSize v=8192", "effMainsChanged v=1"}));
  auto saved = save_bytes(obj);
  EXPECT_EQ(record_path(saved), effect_path("stereo"));
  EXPECT_EQ(saved.at(261), 3);
  EXPECT_EQ(record_value(saved, 0), 1.0f / 256.0f);
  // Sample 1 is 8 on the left and -16 on the right, which the effect's gains of a half and a
  // quarter turn into 4 and -4. The samples are interleaved, so these are block[2] and block[3].
  auto block = make_block(64, 2, [](int i, int c) { return (i + 1) * (c ? -8 : 4); });
  EXPECT_TRUE(proc(block, 2, 2));
  EXPECT_EQ(block[2], 4);    // left halved
  EXPECT_EQ(block[3], -4);   // right quartered
}

TEST_F(Tonebarrow, CancellingKeepsTheEffectItsParametersAndTheRecord) {
  ASSERT_TRUE(load_effect_project("stereo", 48000.0f, 1024, {0.1f, 0.2f, 0.3f}));
  host_script.audio_rate = 48000;
  auto before = save_bytes(obj);
  effect_calls_clear();
  cancel_choice();
  EXPECT_EQ(host_script.load_name_calls, 1);
  // Checked before the next save, which would log getParameter calls of its own.
  EXPECT_TRUE(call_texts().empty());
  EXPECT_EQ(save_bytes(obj), before);
}

TEST_F(Tonebarrow, ChoosingTheLoadedDllLoadsItAfreshWithItsDefaults) {
  ASSERT_TRUE(load_effect_project("stereo", 44100.0f, 8192, {0.1f, 0.2f, 0.3f}));
  effect_calls_clear();
  EXPECT_FALSE(choose(effect_path("stereo")));
  // The old copy is detached before the new one is attached, so the DLL starts from fresh state
  // and the parameters of 0.1, 0.2 and 0.3 are gone.
  EXPECT_EQ(call_texts(), (Texts{"effMainsChanged", "effClose", "detach", "attach", "entry VSTPluginMain", "effOpen",
                                 "effSetSampleRate o=44100", "effSetBlockSize v=8192", "effMainsChanged v=1"}));
  auto saved = save_bytes(obj);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(record_value(saved, i), static_cast<float>(i + 1) / 256.0f) << i;
}

// "パスが長すぎます (259 バイトまで)" on a line of its own after the name.
const std::string kTooLong =
    "\n\x83\x70\x83\x58\x82\xaa\x92\xb7\x82\xb7\x82\xac\x82\xdc\x82\xb7 (259 \x83\x6f\x83\x43\x83\x67\x82\xdc\x82\xc5)";

// A name the record cannot hold is refused, naming it: the held effect
// keeps running with the values it has, the record keeps its path.
TEST_F(Tonebarrow, NameOf300BytesIsRefusedNamingItAndTheHeldEffectKeepsItsValues) {
  ASSERT_TRUE(load_effect_project("stereo", 44100.0f, 8192, {0.9f, 0.8f, 0.7f}));
  effect_calls_clear();
  auto seen = expect_message_box();
  const std::string name(300, 'x');
  EXPECT_FALSE(choose(name));
  EXPECT_EQ(modal_finish().actions_run, 1);
  EXPECT_EQ(seen->caption, kLoadFailedCaption);
  EXPECT_EQ(seen->text, kLoadFailedText + name + kTooLong);
  EXPECT_TRUE(call_texts().empty());  // neither unloaded nor loaded again
  auto saved = save_bytes(obj);
  EXPECT_EQ(record_path(saved), effect_path("stereo"));
  EXPECT_EQ(record_value(saved, 0), 0.9f);
  EXPECT_EQ(record_value(saved, 1), 0.8f);
  EXPECT_EQ(record_value(saved, 2), 0.7f);
  auto block = make_block(16, 2, [](int i, int) { return 4 * i; });
  EXPECT_TRUE(proc(block, 2));
  EXPECT_EQ(block[2], 2);  // halved by the effect still held
}

TEST_F(Tonebarrow, NameOf259BytesIsTakenAndOf260BytesIsNot) {
  ASSERT_TRUE(load_effect_project("mono"));
  auto seen = expect_message_box();
  const std::string name259(259, 'y');
  choose(name259);  // no such DLL
  EXPECT_EQ(modal_finish().actions_run, 1);
  EXPECT_EQ(seen->text, kLoadFailedText + name259);
  EXPECT_EQ(record_path(save_bytes(obj)), name259);

  ASSERT_TRUE(load_effect_project("mono"));
  effect_calls_clear();
  seen = expect_message_box();
  const std::string name260(260, 'z');
  choose(name260);
  EXPECT_EQ(modal_finish().actions_run, 1);
  EXPECT_EQ(seen->text, kLoadFailedText + name260 + kTooLong);
  EXPECT_TRUE(call_texts().empty());
  EXPECT_EQ(record_path(save_bytes(obj)), effect_path("mono"));
}

TEST_F(Tonebarrow, NameOf300BytesWithNoPathShowsTheMessageNamingIt) {
  auto seen = expect_message_box();
  choose(std::string(300, 'x'));
  EXPECT_EQ(modal_finish().actions_run, 1);
  EXPECT_EQ(seen->caption, kLoadFailedCaption);
  EXPECT_EQ(seen->text, kLoadFailedText + std::string(300, 'x') + kTooLong);
  EXPECT_TRUE(call_texts().empty());
  EXPECT_EQ(record_path(save_bytes(obj)), "");
}

TEST_F(Tonebarrow, ChoosingADllWithoutEntryShowsTheMessageAndFreesIt) {
  ASSERT_TRUE(load_effect_project("stereo"));
  auto seen = expect_message_box();
  choose(effect_path("no_entry"));
  EXPECT_EQ(modal_finish().actions_run, 1);
  EXPECT_EQ(seen->text, std::string(kLoadFailedText) + effect_path("no_entry"));
  EXPECT_FALSE(effect_mapped("no_entry"));
  // The old effect was let go before the new one was tried, so a failed choice leaves nothing
  // loaded and audio answers FALSE.
  EXPECT_FALSE(effect_mapped("stereo"));
  auto block = make_block(16, 2, [](int i, int) { return i; });
  EXPECT_FALSE(proc(block, 2));
}

// ---- the editor window (button 2)

// What an editor action saw of the window.
struct EditorSeen {
  HWND window = nullptr;
  ModalWindow read;
  HWND owner = nullptr;
  HWND parent = nullptr;  // what the effect's editor was made in
  RECT parent_on_screen = {}, client_on_screen = {};
  HWND effect_child = nullptr;
  bool child_visible = false;
  RECT dialog_units = {0, 0, 100, 100};  // the template's size in this window's pixels
};

std::shared_ptr<EditorSeen> look_at_editor_then(std::function<void(HWND)> then) {
  auto seen = std::make_shared<EditorSeen>();
  modal_expect([seen, then](HWND h) {
    seen->window = h;
    seen->read = modal_read(h);
    seen->owner = GetWindow(h, GW_OWNER);
    seen->parent = effect_editor_parent(h);
    if (seen->parent) GetWindowRect(seen->parent, &seen->parent_on_screen);
    GetClientRect(h, &seen->client_on_screen);
    MapWindowPoints(h, nullptr, reinterpret_cast<POINT*>(&seen->client_on_screen), 2);
    seen->effect_child = FindWindowExA(seen->parent, nullptr, "Static", "tbfx editor");
    seen->child_visible = seen->effect_child && IsWindowVisible(seen->effect_child);
    MapDialogRect(h, &seen->dialog_units);
    then(h);
  });
  return seen;
}

struct EditorSizeCase {
  // Names the DLL to load and also the test case.
  const char* effect;
  int width, height;  // 0: the template's own 100 x 100 dialog units
};

// The first three sizes are in pixels. An effect that gives no rectangle leaves the window at the
// template's size, whose pixels depend on the dialog's font and so are measured at run time.
const EditorSizeCase kEditorSizes[] = {
    {"stereo", 640, 480},
    {"editor_small", 100, 100},
    {"editor_tall", 100, 300},
    {"editor_norect", 0, 0},
};

class EditorSizeTest : public Tonebarrow, public ::testing::WithParamInterface<EditorSizeCase> {};

TEST_P(EditorSizeTest, WindowHoldsTheEffectsEditorAtItsSizeAndIdlesIt) {
  const EditorSizeCase& k = GetParam();
  ASSERT_TRUE(load_effect_project(k.effect));
  effect_calls_clear();
  auto seen = look_at_editor_then([](HWND h) {
    pump_for(200);  // the 20 ms timer idles the effect meanwhile
    modal_close(h);
  });
  EXPECT_FALSE(press_editor_button());
  EXPECT_EQ(modal_finish().actions_run, 1);

  ASSERT_NE(seen->window, nullptr);
  EXPECT_EQ(seen->read.caption, "VST Editor");
  EXPECT_EQ(seen->read.cls, "#32770");
  // WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, no font, no controls.
  const DWORD want_style = 0x80C80880;
  EXPECT_EQ(seen->read.style & want_style, want_style);
  EXPECT_EQ(seen->read.style & (DS_SETFONT | WS_THICKFRAME | WS_CHILD), 0u);
  EXPECT_TRUE(seen->read.ex_style & WS_EX_DLGMODALFRAME);
#ifdef TB_BRIDGED
  // The helper's window holds the effect's editor, exactly over the client area.
  EXPECT_TRUE(seen->read.controls.empty());
  EXPECT_NE(seen->parent, seen->window);
  EXPECT_TRUE(EqualRect(&seen->parent_on_screen, &seen->client_on_screen))
      << seen->parent_on_screen.left << "," << seen->parent_on_screen.top << " " << seen->parent_on_screen.right << ","
      << seen->parent_on_screen.bottom;
#else
  ASSERT_EQ(seen->read.controls.size(), 1u);  // the effect's editor only
  EXPECT_EQ(seen->read.controls[0].hwnd, seen->effect_child);
#endif
  EXPECT_EQ(seen->owner, obj.window);
  int w = seen->read.client.right - seen->read.client.left, h = seen->read.client.bottom - seen->read.client.top;
  if (k.width) {
    EXPECT_EQ(w, k.width);
    EXPECT_EQ(h, k.height);
  } else {
    EXPECT_EQ(w, seen->dialog_units.right);
    EXPECT_EQ(h, seen->dialog_units.bottom);
  }
  EXPECT_TRUE(seen->child_visible) << "the effect's editor is not inside the window";

  std::vector<EffectCall> calls = effect_calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(describe(calls[0]), "effEditOpen p=*");
  EXPECT_EQ(calls[0].ptr, reinterpret_cast<uintptr_t>(seen->parent));
  EXPECT_EQ(describe(calls[1]), "effEditGetRect p=*");
  Texts t = call_texts(true);
  EXPECT_EQ(t.back(), "effEditClose");
  EXPECT_GE(count_of(t, "effEditIdle"), 3);
  EXPECT_EQ(count_of(t, "effEditIdle") + 3, static_cast<int>(t.size())) << "only idle between open and close";
#ifdef TB_BRIDGED
  for (const EffectCall& c : calls) EXPECT_EQ(c.thread, calls[0].thread);  // the helper's one thread
#else
  for (const EffectCall& c : calls) EXPECT_EQ(c.thread, host_thread);
#endif
  EXPECT_FALSE(IsWindow(seen->window));
  EXPECT_FALSE(IsWindow(seen->parent));
}

INSTANTIATE_TEST_SUITE_P(Sizes, EditorSizeTest, ::testing::ValuesIn(kEditorSizes),
                         [](const ::testing::TestParamInfo<EditorSizeCase>& i) { return std::string(i.param.effect); });

// The test program calls tonebarrow's callback itself here, which only an
// effect in this process can be handed.
#ifndef TB_BRIDGED
TEST_F(Tonebarrow, IdleFromTheEffectReachesTheEditorOnlyWhileItIsOpen) {
  ASSERT_TRUE(load_effect_project("stereo"));
  AEffect* fx = held_effect();
  // Starts at -1 so that an answer of 0 is known to have come from the callback.
  VstIntPtr answer = -1, null_answer = -1;
  int idles_inside = 0;
  look_at_editor_then([&](HWND h) {
    // The timer may have idled the effect already, so the difference is what counts. The action
    // pumps no messages in between, which keeps further ticks out of it.
    int before = count_of(call_texts(true), "effEditIdle");
    answer = ask(fx, audioMasterIdle);
    idles_inside = count_of(call_texts(true), "effEditIdle") - before;
    null_answer = ask(nullptr, audioMasterIdle);  // no effect to idle: nothing is called
    modal_close(h);
  });
  press_editor_button();
  EXPECT_EQ(modal_finish().actions_run, 1);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(idles_inside, 1);
  EXPECT_EQ(null_answer, 0);
  effect_calls_clear();
  // The effect is still loaded but its editor is closed: the callback answers 0 as before and
  // passes nothing on.
  EXPECT_EQ(ask(fx, audioMasterIdle), 0);
  EXPECT_TRUE(call_texts(true).empty());
}
#endif

TEST_F(Tonebarrow, EnterAndEscapeDoNotCloseTheEditor) {
  ASSERT_TRUE(load_effect_project("stereo"));
  bool open_after_keys = false;
  look_at_editor_then([&](HWND h) {
    modal_key(h, VK_ESCAPE);
    modal_key(h, VK_RETURN);
    // Gives whatever the keys set off time to happen; without it the window could still be visible
    // just because nothing had been handled yet.
    pump_for(60);
    open_after_keys = IsWindowVisible(h) != FALSE;
    modal_close(h);
  });
  press_editor_button();
  EXPECT_EQ(modal_finish().actions_run, 1);
  EXPECT_TRUE(open_after_keys);
  EXPECT_EQ(count_of(call_texts(), "effEditClose"), 1);
}

// Centred at the template's size, then resized from its top-left corner.
TEST_F(Tonebarrow, ResizedEditorKeepsTheCornerOfTheCentredTemplate) {
  RECT at[2] = {};
  int k = 0;
  // The first effect gives no size and so shows where the centred template sits; the second grows
  // to 640 x 480. Had the window been centred again after growing, its corner would have moved up
  // and to the left.
  for (const char* fx : {"editor_norect", "stereo"}) {
    ASSERT_TRUE(load_effect_project(fx));
    look_at_editor_then([&](HWND h) {
      GetWindowRect(h, &at[k]);
      modal_close(h);
    });
    press_editor_button();
    EXPECT_EQ(modal_finish().actions_run, 1);
    ++k;
  }
  EXPECT_EQ(at[1].left, at[0].left);
  EXPECT_EQ(at[1].top, at[0].top);
  // Proves that the second window did grow, as equal corners would otherwise say nothing.
  EXPECT_GT(at[1].right - at[1].left, at[0].right - at[0].left);
}

TEST_F(Tonebarrow, EffectCallingIdleInsideItsIdleDoesNotRecurse) {
  ASSERT_TRUE(load_effect_project("idle_in_idle"));
  effect_calls_clear();
  look_at_editor_then([](HWND h) {
    pump_for(120);
    modal_close(h);
  });
  press_editor_button();
  EXPECT_EQ(modal_finish().actions_run, 1);
  int idles = 0, deepest = 0, asked = 0;
  for (const EffectCall& c : effect_calls()) {
    if (c.kind == call_host && c.opcode == audioMasterIdle) {
      ++asked;
      EXPECT_EQ(c.answer, 0);
    }
    if (c.kind == call_dispatcher && c.opcode == effEditIdle) {
      ++idles;
      // Depth tells nested calls from successive ones, so many timer ticks do not raise it.
      deepest = std::max(deepest, static_cast<int>(c.depth));
    }
  }
  EXPECT_GE(idles, 2);
  // At least one audioMasterIdle for each idle, which shows that the effect really tried to
  // recurse.
  EXPECT_GE(asked, idles);
  EXPECT_LE(deepest, 2) << "audioMasterIdle inside effEditIdle called effEditIdle again, and again";
}

TEST_F(Tonebarrow, EditorButtonDoesNothingWithoutAnEditorOrEffectOrWhileOpenOrAfterTheEnd) {
  press_editor_button();  // nothing held
  ASSERT_TRUE(load_effect_project("mono"));  // no effFlagsHasEditor
  effect_calls_clear();
  press_editor_button();
  EXPECT_EQ(modal_finish().actions_run, 0);  // any window would have failed the test
  EXPECT_TRUE(call_texts(true).empty());

  ASSERT_TRUE(load_effect_project("stereo"));
  effect_calls_clear();
  look_at_editor_then([this](HWND h) {
    press_editor_button();  // the owner is disabled, but a message still gets through
    // The same button as a raw command, sent while the editor is open. It must not open a second
    // window, for which no action is armed.
    filter_send_message(obj, WM_COMMAND, MAKEWPARAM(MID_FILTER_BUTTON + 2, 1), 0);
    modal_close(h);
  });
  // The armed action runs here, not at the calls above: this message opens the editor and returns
  // once the action has closed it. The high word of 0x7777 makes no difference.
  filter_send_message(obj, WM_COMMAND, MAKEWPARAM(MID_FILTER_BUTTON + 2, 0x7777), 0);  // low word decides
  EXPECT_EQ(modal_finish().actions_run, 1);
  EXPECT_EQ(count_of(call_texts(), "effEditOpen p=*"), 1);

  filter_send_message(obj, WM_FILTER_EXIT, 0, 0);
  effect_calls_clear();
  press_editor_button();
  EXPECT_EQ(modal_finish().actions_run, 0);
  EXPECT_TRUE(call_texts(true).empty());
}

TEST_F(Tonebarrow, ProjectLoadInsideTheEditorClosesItBeforeTheEffect) {
  ASSERT_TRUE(load_effect_project("stereo"));
  bool visible_after = true;
  look_at_editor_then([&](HWND h) {
    pump_for(50);
    // Cleared after the idling, so the list below starts with what the load does. It includes
    // idles, and so also shows that none comes between the steps of closing and opening.
    effect_calls_clear();
    RecordFields f;
    f.path = effect_path("quad");
    EXPECT_TRUE(filter_project_load(obj, project_record(f)));
    // The action does not close the window itself; by the time the load returns, the window must
    // already be hidden.
    visible_after = IsWindowVisible(h);
  });
  press_editor_button();
  EXPECT_EQ(modal_finish().actions_run, 1);
  EXPECT_FALSE(visible_after);
  EXPECT_EQ(named_call_texts(true),
            (Texts{"stereo: effEditClose", "stereo: effMainsChanged", "stereo: effClose", "stereo: detach",
                   "quad: attach", "quad: entry VSTPluginMain", "quad: effOpen", "quad: effSetSampleRate o=44100",
                   "quad: effSetBlockSize v=8192", "quad: effMainsChanged v=1"}));
  auto block = make_block(32, 2, [](int i, int) { return 8 * i; });
  EXPECT_TRUE(proc(block, 2, 1));
  // Sample 1 on the left was 8, halved by the newly loaded effect.
  EXPECT_EQ(block[2], 4);
}

TEST_F(Tonebarrow, EditorOfAnEffectLoadedInsideTheOldEditorOpensAndIdles) {
  ASSERT_TRUE(load_effect_project("stereo"));
  // Replaces the effect while its editor is open, which ends that window. The second opening then
  // shows that no leftover state blocks the button or the idle timer.
  look_at_editor_then([&](HWND) { load_effect_project("editor_small"); });
  press_editor_button();
  EXPECT_EQ(modal_finish().actions_run, 1);
  effect_calls_clear();
  auto seen = look_at_editor_then([](HWND h) {
    pump_for(100);
    modal_close(h);
  });
  press_editor_button();
  EXPECT_EQ(modal_finish().actions_run, 1);
  EXPECT_EQ(seen->read.client.right, 100);
  Texts t = call_texts(true);
  ASSERT_GE(t.size(), 3u);
  EXPECT_EQ(t.front(), "effEditOpen p=*");
  EXPECT_GE(count_of(t, "effEditIdle"), 2);
  EXPECT_EQ(t.back(), "effEditClose");
}

TEST_F(Tonebarrow, FailingProjectLoadInsideTheEditorClosesItThenShowsTheMessage) {
  ASSERT_TRUE(load_effect_project("stereo"));
  std::shared_ptr<MessageSeen> seen;
  look_at_editor_then([&](HWND) {
    effect_calls_clear();
    // Armed inside the first action because the message box opens nested in it, during the load
    // below. That makes two actions in all.
    seen = expect_message_box();
    RecordFields f;
    f.path = effect_path("no_entry");
    filter_project_load(obj, project_record(f));
  });
  press_editor_button();
  EXPECT_EQ(modal_finish().actions_run, 2);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->text, std::string(kLoadFailedText) + effect_path("no_entry"));
  EXPECT_EQ(named_call_texts(true), (Texts{"stereo: effEditClose", "stereo: effMainsChanged", "stereo: effClose",
                                           "stereo: detach", "no_entry: attach", "no_entry: detach"}));
  auto block = make_block(16, 2, [](int i, int) { return i; });
  EXPECT_FALSE(proc(block, 2, 0));
  press_editor_button();  // nothing held: no window
  EXPECT_EQ(modal_finish().actions_run, 0);
}

TEST_F(Tonebarrow, AudioAndProjectSaveNestedInsideTheEditorWork) {
  ASSERT_TRUE(load_effect_project("stereo", 48000.0f, 1024, {0.1f, 0.2f, 0.3f}));
  // Left 2i and right -4i come out of the gains of a half and a quarter as exactly i and -i, so
  // the samples can be compared without a tolerance.
  std::vector<int16_t> block = make_block(256, 2, [](int i, int c) { return c ? -4 * i : 2 * i; });
  BOOL proc_answer = FALSE;
  std::vector<uint8_t> saved;
  look_at_editor_then([&](HWND h) {
    // Frame 0 with the host at another rate than the record's 48000 makes the filter set the
    // effect up again while its editor stays open.
    proc_answer = proc(block, 2, 0);
    saved = save_bytes(obj);
    modal_close(h);
  });
  effect_calls_clear();
  press_editor_button();
  EXPECT_EQ(modal_finish().actions_run, 1);
  EXPECT_TRUE(proc_answer);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(block[2 * i], i) << i;
    ASSERT_EQ(block[2 * i + 1], -i) << i;
  }
  ASSERT_EQ(saved.size(), 784u);
  EXPECT_EQ(saved[261], 3);
  EXPECT_EQ(record_value(saved, 2), 0.3f);
  // Idles are left out because their number depends on timing. The order shows the audio and then
  // the save running to their end between the opening and closing of the editor.
  EXPECT_EQ(call_texts(),
            (Texts{"effEditOpen p=*", "effEditGetRect p=*", "effMainsChanged", "effSetSampleRate o=44100",
                   "effSetBlockSize v=256", "effMainsChanged v=1", "processReplacing 256", "getParameter 0",
                   "getParameter 1", "getParameter 2", "effEditClose"}));
}

TEST_F(Tonebarrow, EditorQuittingInsideTheEditorClosesWindowThenEffect) {
  ASSERT_TRUE(load_effect_project("stereo"));
  bool visible_after = true;
  look_at_editor_then([&](HWND h) {
    effect_calls_clear();
    filter_send_message(obj, WM_FILTER_EXIT, 0, 0);
    // The filter is told to end from inside its own modal loop; the window must be hidden before
    // the message returns, while the button press is still on the stack.
    visible_after = IsWindowVisible(h);
  });
  press_editor_button();
  EXPECT_EQ(modal_finish().actions_run, 1);
  EXPECT_FALSE(visible_after);
  EXPECT_EQ(call_texts(true), (Texts{"effEditClose", "effMainsChanged", "effClose", "detach"}));
  auto block = make_block(16, 2, [](int i, int) { return i; });
  EXPECT_FALSE(proc(block, 2, 0));
  effect_calls_clear();
  press_editor_button();
  EXPECT_EQ(modal_finish().actions_run, 0);
  // The effect is already closed, so this call must find nothing to do and log nothing.
  EXPECT_TRUE(filter_exit(obj));  // the editor's func_exit after its WM_FILTER_EXIT
  ended = true;
  EXPECT_TRUE(call_texts(true).empty());
}

// ---- keys

TEST_F(Tonebarrow, OnlyKeyDownAndUpReachTheMainWindow) {
  // Empties the queue first, so that what is read later comes from the four messages below.
  pump_owner_messages(obj);
  filter_send_message(obj, WM_KEYDOWN, 'A', 0x1E0001);
  filter_send_message(obj, WM_CHAR, 'a', 0x1E0001);
  filter_send_message(obj, WM_SYSKEYDOWN, VK_F10, 0x440001);
  // The two top bits mark a key that was down and is now released. They must reach the main window
  // unchanged, as the check of lparam shows.
  filter_send_message(obj, WM_KEYUP, 'A', static_cast<LPARAM>(0xC01E0001u));
  std::vector<OwnerMessage> got = pump_owner_messages(obj);
  // WM_CHAR and WM_SYSKEYDOWN are not passed on; the two that are keep their order.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(got[0].wparam, static_cast<WPARAM>('A'));
  EXPECT_EQ(got[0].lparam, 0x1E0001);
  EXPECT_EQ(got[1].message, static_cast<UINT>(WM_KEYUP));
  EXPECT_EQ(got[1].lparam, static_cast<LPARAM>(0xC01E0001u));
}

}  // namespace
