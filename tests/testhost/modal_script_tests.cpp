// Modal scripts: a probe filter sits in a message box and in a dialog from
// an in-memory template; the test reads and drives them from the host
// thread, makes host calls nested in the loop, and a window nobody expected
// fails the test instead of hanging it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include "filter_host.h"
#include "host_failure.h"
#include "modal_script.h"
#include "modal_watch.h"

namespace {

const char box_caption[] = "\x8a\x6d\x94\x46";     // 確認
const char box_text[] = "\x83\x65\x83\x58\x83\x67";  // テスト
const char dialog_caption[] = "\x90\xdd\x92\xe8";  // 設定
const WPARAM show_box = 101, show_dialog = 102;

std::vector<std::string> captured;
void capture(const std::string& what) { captured.push_back(what); }

// Failures the host reports while f runs are captured, not the test's.
template <class F>
std::vector<std::string> failures_of(F f) {
  captured.clear();
  HostFailureSink old = host_failure_sink(capture);
  f();
  host_failure_sink(old);
  return captured;
}

bool has(const std::vector<std::string>& v, const std::string& part) {
  for (const std::string& s : v)
    if (s.find(part) != std::string::npos) return true;
  return false;
}

class ModalProbe : public ::testing::Test {
 protected:
  PluginDll dll;
  FilterObject obj;
  void SetUp() override {
    ASSERT_TRUE(load_plugin(dll, PROBE_MODAL, "GetFilterTable"));
    ASSERT_TRUE(create_filter_object(obj, dll));
    ASSERT_TRUE(filter_init(obj));
  }
  void TearDown() override {
    filter_exit(obj);
    destroy_filter_object(obj);
    unload_plugin(dll);
  }
  int& var(const char* name) { return *reinterpret_cast<int*>(GetProcAddress(dll.module, name)); }
  void command(WPARAM id) { filter_send_message(obj, WM_COMMAND, id, 0); }
};

TEST_F(ModalProbe, MessageBoxIsReadAndAnsweredOnTheHostThread) {
  DWORD host_thread = GetCurrentThreadId();
  modal_expect([&](HWND h) {
    EXPECT_EQ(GetCurrentThreadId(), host_thread);
    ModalWindow w = modal_read(h);
    EXPECT_EQ(w.caption, box_caption);
    EXPECT_EQ(w.cls, "#32770");
    EXPECT_NE(modal_find_text(w, box_text), nullptr);
    EXPECT_NE(modal_find_id(w, IDOK), nullptr);
    EXPECT_NE(modal_find_id(w, IDCANCEL), nullptr);
    modal_press(h, IDCANCEL);
  });
  command(show_box);
  ModalReport r = modal_finish();
  EXPECT_EQ(r.actions_run, 1);
  EXPECT_TRUE(r.failures.empty());
  EXPECT_EQ(var("probe_box_answer"), IDCANCEL);
}

TEST_F(ModalProbe, KeysReachTheBoxThroughItsOwnLoop) {
  const struct { UINT vk; int answer; } keys[] = {{VK_RETURN, IDOK}, {VK_ESCAPE, IDCANCEL}};
  for (const auto& k : keys) {
    modal_expect([&](HWND h) { modal_key(h, k.vk); });
    command(show_box);
    EXPECT_EQ(modal_finish().actions_run, 1);
    EXPECT_EQ(var("probe_box_answer"), k.answer) << k.vk;
  }
}

TEST_F(ModalProbe, DialogFromATemplateIsReadDrivenAndCallsNestInside) {
  modal_expect([&](HWND h) {
    ModalWindow w = modal_read(h);
    EXPECT_EQ(w.caption, dialog_caption);
    EXPECT_EQ(w.cls, "#32770");
    EXPECT_TRUE(w.style & WS_CAPTION);
    ASSERT_EQ(w.controls.size(), 6u);
    const struct { int id; const char* cls; const char* text; } want[] = {
        {200, "Static", "\x96\xbc\x91\x4f"}, {201, "Edit", ""}, {202, "Button", "\x97\x4c\x8c\xf8"},
        {203, "Button", "\x8c\x78\x8d\x90"}, {IDOK, "Button", "OK"}, {IDCANCEL, "Button", "Cancel"}};
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(w.controls[i].id, want[i].id) << i;
      EXPECT_EQ(w.controls[i].cls, want[i].cls) << i;
      EXPECT_EQ(w.controls[i].text, want[i].text) << i;
      const RECT& rc = w.controls[i].rect;
      EXPECT_TRUE(rc.left >= 0 && rc.top >= 0 && rc.right <= w.client.right && rc.bottom <= w.client.bottom) << i;
    }
    // The template's layout: label left of the edit, check box below it,
    // OK left of Cancel on the bottom row.
    EXPECT_LT(w.controls[0].rect.right, w.controls[1].rect.left);
    EXPECT_GT(w.controls[2].rect.top, w.controls[1].rect.bottom);
    EXPECT_LT(w.controls[4].rect.right, w.controls[5].rect.left);
    EXPECT_EQ(w.controls[4].rect.top, w.controls[5].rect.top);
    EXPECT_TRUE(w.controls[4].style & BS_DEFPUSHBUTTON);

    modal_set_text(h, 201, "\x89\xb9\x90\xba");  // 音声
    modal_set_check(h, 202, true);
    // The host goes on calling the filter while its dialog is open.
    int16_t audio[4] = {};
    EXPECT_TRUE(filter_proc_audio(obj, audio, 2, 2, 0));
    ProjectBytes saved = filter_project_save(obj);
    EXPECT_EQ(saved.data, (std::vector<uint8_t>{7, 0, 0, 0}));
    EXPECT_TRUE(filter_project_load(obj, {9, 0, 0, 0}));
    filter_send_message(obj, WM_FILTER_EXIT, 0, 0);
    modal_press(h, IDOK);
  });
  command(show_dialog);
  ModalReport r = modal_finish();
  EXPECT_EQ(r.actions_run, 1);
  EXPECT_TRUE(r.failures.empty());
  EXPECT_EQ(var("probe_dialog_answer"), IDOK);
  EXPECT_STREQ(reinterpret_cast<char*>(&var("probe_dialog_name")), "\x89\xb9\x90\xba");
  EXPECT_EQ(var("probe_dialog_checked"), 1);
  EXPECT_EQ(var("probe_proc_calls"), 1);
  EXPECT_EQ(var("probe_exit_messages"), 1);
  EXPECT_EQ(filter_project_save(obj).data, (std::vector<uint8_t>{9, 0, 0, 0}));
}

TEST_F(ModalProbe, MessageBoxInsideTheDialogGetsTheNextAction) {
  modal_expect([&](HWND dlg) {
    modal_press(dlg, 203);  // the dialog asks in a box of its own, inside this action
    EXPECT_EQ(var("probe_warn_answer"), IDYES);
    modal_press(dlg, IDCANCEL);
  });
  modal_expect([&](HWND box) {
    EXPECT_EQ(modal_read(box).caption, box_caption);
    modal_press(box, IDYES);
  });
  command(show_dialog);
  ModalReport r = modal_finish();
  EXPECT_EQ(r.actions_run, 2);
  EXPECT_TRUE(r.failures.empty());
  EXPECT_EQ(var("probe_dialog_answer"), IDCANCEL);
}

TEST_F(ModalProbe, UnexpectedMessageBoxFailsAndIsClosed) {
  std::vector<std::string> f = failures_of([&] {
    command(show_box);  // nothing queued: must come back, not hang
    EXPECT_TRUE(modal_finish().failures.size() == 1);
  });
  ASSERT_EQ(f.size(), 1u);
  EXPECT_TRUE(has(f, std::string("unexpected modal window \"") + box_caption + "\" (#32770)")) << f[0];
  EXPECT_TRUE(has(f, std::string("[") + box_text + "]")) << f[0];
  EXPECT_TRUE(has(f, "during func_WndProc")) << f[0];
  EXPECT_EQ(var("probe_box_answer"), IDCANCEL);
}

// A box from a thread of the plug-in's own: the host thread is blocked in
// the call (103 waits for that thread) or has gone on (104); either way the
// box is closed, not left to hang the run, and the test fails.
TEST_F(ModalProbe, MessageBoxFromThePluginsOwnThreadFailsAndIsClosed) {
  const struct {
    WPARAM command;
    const char* when;
  } cases[] = {{103, "while the call waits for the thread"}, {104, "after the call returned"}};
  for (const auto& c : cases) {
    std::vector<std::string> f = failures_of([&] {
      command(c.command);
      // The box of 104 may appear well after the call, on a loaded machine:
      // waiting for its thread first makes sure it came and went.
      reinterpret_cast<void(__cdecl*)()>(GetProcAddress(dll.module, "probe_join_thread"))();
      modal_finish();
    });
    ASSERT_EQ(f.size(), 1u) << c.when;
    EXPECT_TRUE(has(f, std::string("unexpected window \"") + box_caption + "\" (#32770) [")) << f[0];
    EXPECT_TRUE(has(f, std::string("[") + box_text + "]")) << f[0];
    EXPECT_TRUE(has(f, "not the host's; closed by the host")) << f[0];
    EXPECT_EQ(var("probe_thread_answer"), IDCANCEL) << c.when;
  }
}

FilterObject* shown_in = nullptr;
void show_box_unexpectedly() { filter_send_message(*shown_in, WM_COMMAND, show_box, 0); }

// Without a sink of the test's own the failure lands on the running test.
TEST_F(ModalProbe, UnexpectedMessageBoxFailsTheRunningTest) {
  shown_in = &obj;
  EXPECT_NONFATAL_FAILURE(show_box_unexpectedly(), "unexpected modal window");
  modal_finish();
}

TEST(ModalWatch, MessageBoxWhileLoadingFailsAndIsClosed) {
  PluginDll dll;
  std::vector<std::string> f = failures_of([&] { EXPECT_TRUE(load_plugin(dll, PROBE_LOAD_BOX, "GetFilterTable")); });
  EXPECT_TRUE(has(f, "unexpected modal window \"probe load box\" (#32770)"));
  EXPECT_TRUE(has(f, "during DllMain (loading)"));
  unload_plugin(dll);
  EXPECT_EQ(modal_finish().failures, f);  // the report since the last finish
}

// A plug-in whose dialog leaves its modes for the messages the dialog's
// loop sends the host's window (WM_ENTERIDLE, 0x0121) is caught there,
// though the host's timer tick, which that loop dispatches after the
// plug-in's hook has put the modes back, finds nothing wrong; the same
// dialog that also restores the modes before every sent message passes.
TEST(ModalWatch, ModesLeftForTheHostsWindowProceduresFail) {
  PluginDll dll;
  FilterObject obj;
  ASSERT_TRUE(load_plugin(dll, PROBE_LOOP_MODES, "GetFilterTable"));
  ASSERT_TRUE(create_filter_object(obj, dll));
  filter_init(obj);
  for (WPARAM id : {WPARAM{101}, WPARAM{102}}) {
    SCOPED_TRACE(id);
    modal_expect([](HWND) {});  // the dialog ends itself
    std::vector<std::string> f = failures_of([&] {
      filter_send_message(obj, WM_COMMAND, id, 0);
      modal_finish();
    });
    if (id == 101) {
      ASSERT_EQ(f.size(), 1u);
      EXPECT_TRUE(has(f, "the host's window procedure (message 0x0121 to window ")) << f[0];
      EXPECT_TRUE(has(f, "in the message loop of func_WndProc ran with MXCSR 0x9f")) << f[0];
    } else {
      EXPECT_EQ(f, std::vector<std::string>{});
    }
  }
  filter_exit(obj);
  destroy_filter_object(obj);
  unload_plugin(dll);
}

// A "user" of the test's own: answers the box with OK.
void CALLBACK user_answers(HWND, UINT, UINT_PTR, DWORD) {
  if (HWND box = FindWindowA("#32770", box_caption)) EndDialog(box, IDOK);
}

TEST_F(ModalProbe, WatchTurnedOffLeavesWindowsToTheUser) {
  modal_watch_enable(false);
  UINT_PTR user = SetTimer(nullptr, 0, 50, user_answers);
  std::vector<std::string> f = failures_of([&] { command(show_box); });
  KillTimer(nullptr, user);
  modal_watch_enable(true);
  EXPECT_TRUE(f.empty());
  EXPECT_EQ(var("probe_box_answer"), IDOK);
}

// A program's own handler for windows nobody scripted: each box is handed
// to it once (from the host thread inside the call, or from the watcher
// for the plug-in's own thread) and answered with its default button.
volatile LONG handled_boxes = 0;
volatile LONG handled_inside_call = 0;
void answer_by_default(const UnexpectedWindow& w) {
  InterlockedIncrement(&handled_boxes);
  if (w.during && strcmp(w.during, "func_WndProc") == 0) InterlockedIncrement(&handled_inside_call);
  modal_answer_default(w.hwnd);
}

TEST_F(ModalProbe, AHandlerAnswersUnscriptedBoxesWithTheirDefaultButton) {
  const struct {
    WPARAM command;
    const char* answer;
    int want;
    bool inside_call;
  } cases[] = {{101, "probe_box_answer", IDOK, true},
               {105, "probe_box_answer", IDNO, true},  // MB_DEFBUTTON2 of Yes, No, Cancel
               {104, "probe_thread_answer", IDOK, false}};
  UnexpectedWindowHandler old = modal_unexpected_handler(answer_by_default);
  for (const auto& c : cases) {
    handled_boxes = handled_inside_call = 0;
    var(c.answer) = 0;
    std::vector<std::string> f = failures_of([&] {
      command(c.command);
      reinterpret_cast<void(__cdecl*)()>(GetProcAddress(dll.module, "probe_join_thread"))();
      modal_finish();
    });
    EXPECT_TRUE(f.empty()) << c.command << ": " << (f.empty() ? "" : f[0]);
    EXPECT_EQ(var(c.answer), c.want) << c.command;
    EXPECT_EQ(handled_boxes, 1) << c.command;
    EXPECT_EQ(handled_inside_call, c.inside_call ? 1 : 0) << c.command;
  }
  modal_unexpected_handler(old);
}

TEST_F(ModalProbe, UnusedActionFails) {
  std::vector<std::string> f = failures_of([&] {
    modal_expect([](HWND) {});
    command(999);  // shows nothing
    EXPECT_EQ(modal_finish().actions_run, 0);
  });
  EXPECT_TRUE(has(f, "1 queued modal action(s) never ran"));
}

// Run only by the next test, in a program of its own.
TEST(ModalWatch, DISABLED_LeavesAnActionQueued) {
  modal_expect([](HWND) {});  // no modal_finish: the test's end does it
}

TEST(ModalWatch, ActionsLeftQueuedFailTheirOwnTest) {
  char self[MAX_PATH];
  ASSERT_TRUE(GetModuleFileNameA(nullptr, self, MAX_PATH));
  std::string command = std::string("\"\"") + self +
                        "\" --gtest_also_run_disabled_tests --gtest_filter=ModalWatch.DISABLED_LeavesAnActionQueued 2>&1\"";
  FILE* child = _popen(command.c_str(), "r");
  ASSERT_TRUE(child);
  std::string out;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, child)) out.append(buf, n);
  EXPECT_NE(_pclose(child), 0);
  EXPECT_NE(out.find("1 queued modal action(s) never ran"), std::string::npos) << out;
  EXPECT_NE(out.find("[  FAILED  ] ModalWatch.DISABLED_LeavesAnActionQueued"), std::string::npos) << out;
}

TEST_F(ModalProbe, WindowLeftOpenByItsActionIsClosedAndFails) {
  std::vector<std::string> f = failures_of([&] {
    modal_expect([](HWND) {});  // looks, does not close
    command(show_dialog);
    modal_finish();
  });
  EXPECT_TRUE(has(f, std::string("modal window \"") + dialog_caption + "\" (#32770)"));
  EXPECT_TRUE(has(f, "still open 3 s after its action ran"));
  EXPECT_EQ(var("probe_dialog_answer"), IDCANCEL);
}

TEST_F(ModalProbe, DrivingAMissingControlFails) {
  std::vector<std::string> f = failures_of([&] {
    modal_expect([](HWND h) {
      modal_press(h, 4242);
      modal_set_text(h, 4243, "x");
      modal_press(h, IDOK);
    });
    command(show_dialog);
    modal_finish();
  });
  EXPECT_TRUE(has(f, "modal_press: no control 4242"));
  EXPECT_TRUE(has(f, "modal_set_text: no control 4243"));
  EXPECT_EQ(var("probe_dialog_answer"), IDOK);
}

}  // namespace
