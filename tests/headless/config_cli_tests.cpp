// plughost config under Wine: windows a person drives are left to that
// person (a box from a plug-in's own thread stays open until answered).
#include <string.h>

#include "cli_expect.h"
#include "plugin_dll.h"

namespace {

const char box_caption[] = "\x8a\x6d\x94\x46";  // 確認, probe_modal's box

// A visible top-level window of process pid with class cls and, when
// given, caption text.
struct WindowSearch {
  DWORD pid;
  const char* cls;
  const char* caption;
  HWND found;
};

BOOL CALLBACK find_window(HWND w, LPARAM lp) {
  auto* s = reinterpret_cast<WindowSearch*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  char cls[64] = {}, text[64] = {};
  GetClassNameA(w, cls, sizeof cls);
  GetWindowTextA(w, text, sizeof text);
  if (pid == s->pid && strcmp(cls, s->cls) == 0 && IsWindowVisible(w) && (!s->caption || strcmp(text, s->caption) == 0)) {
    s->found = w;
    return FALSE;
  }
  return TRUE;
}

HWND wait_for_window(const PROCESS_INFORMATION& pi, const char* cls, const char* caption = nullptr) {
  for (int i = 0; i < 200; ++i, Sleep(50)) {
    WindowSearch s{pi.dwProcessId, cls, caption, nullptr};
    EnumWindows(find_window, reinterpret_cast<LPARAM>(&s));
    if (s.found) return s.found;
  }
  return nullptr;
}

class Config : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override { dir = scratch(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
};

// The person takes a second to read the box a plug-in's own thread shows,
// then answers it and closes the filter's window: nothing is closed for
// them and the record is saved.
TEST_F(Config, ABoxFromThePlugInsOwnThreadWaitsForThePerson) {
  std::string rec = dir + "/modal.rec";
  bool box_stayed = false;
  PlughostRun r = run_plughost({"config", "--filter", PROBE_MODAL_AUF, "--out", rec}, [&](const PROCESS_INFORMATION& pi) {
    HWND w = wait_for_window(pi, "TestHostFilter");
    if (!w) return;
    PostMessageA(w, WM_COMMAND, 104, 0);  // the box from a thread the call leaves running
    HWND box = wait_for_window(pi, "#32770", box_caption);
    if (!box) return;
    Sleep(1000);
    box_stayed = IsWindow(box) && IsWindowVisible(box);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    PostMessageA(w, WM_CLOSE, 0, 0);
  });
  EXPECT_TRUE(box_stayed);
  ASSERT_EQ(r.code, 0u) << r.err;
  std::vector<uint8_t> b;
  ASSERT_TRUE(read_bytes(rec, b));
  EXPECT_EQ(b, (std::vector<uint8_t>{7, 0, 0, 0}));
}

}  // namespace
