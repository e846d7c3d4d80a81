#include "modal_script.h"

#include <stdio.h>
#include <string.h>

#include <deque>
#include <iterator>
#include <map>

#include "aligned_call.h"
#include "host_failure.h"
#include "modal_watch.h"

// Module-wide, host thread only. A window is a plug-in's modal window when
// it was made (seen by the CBT hook) during the outermost plug-in call now
// running, is top-level, visible and not the host's; each such window is
// handed to one queued action or, with none queued, failed and closed.
namespace {

constexpr UINT tick_ms = 25;
constexpr DWORD overdue_ms = 3000;  // open this long after its action: stuck
constexpr DWORD force_ms = 1000;    // closed by the host and still there
const char host_prop[] = "testhost.own";

struct Handled {
  DWORD since;      // when it was handed over or closed
  bool by_action;   // false: the host closed it
  bool overdue;     // already failed for staying open
};

std::deque<std::function<void(HWND)>> queue;
std::map<HWND, unsigned> made;  // window -> creation number
std::map<HWND, Handled> handled;
unsigned made_count = 0, call_epoch = 0;
int actions_run = 0;
std::vector<std::string> failures;
UINT_PTR timer = 0;
HHOOK cbt = nullptr;
volatile LONG watching = 1;  // read by the watcher thread too
UnexpectedWindowHandler volatile unexpected_handler = nullptr;  // read by the watcher too

UnexpectedWindowHandler current_handler() {
  return reinterpret_cast<UnexpectedWindowHandler>(
      InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&unexpected_handler), nullptr, nullptr));
}

void fail(const std::string& what) {
  failures.push_back(what);
  host_fail(what);
}

// The window's text as GetWindowText gives it, but never waiting long on
// a thread that does not answer: the watcher reads other threads' windows.
std::string window_text(HWND h) {
  const UINT flags = SMTO_ABORTIFHUNG | SMTO_BLOCK, wait_ms = 250;
  DWORD_PTR n = 0;
  if (!SendMessageTimeoutA(h, WM_GETTEXTLENGTH, 0, 0, flags, wait_ms, &n)) return "";
  std::string s(static_cast<size_t>(n) + 1, '\0');
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutA(h, WM_GETTEXT, s.size(), reinterpret_cast<LPARAM>(&s[0]), flags,
                           wait_ms, &got))
    return "";
  s.resize(strnlen(s.c_str(), s.size()));
  return s;
}

std::string class_name(HWND h) {
  char c[128] = "";
  GetClassNameA(h, c, sizeof c);
  return c;
}

std::string describe(HWND h) {
  ModalWindow w = modal_read(h);
  std::string s = "\"" + w.caption + "\" (" + w.cls + ")";
  for (const ModalControl& c : w.controls)
    if (!c.text.empty()) s += " [" + c.text + "]";
  return s;
}

void force_close(HWND h) {
  std::string cls = class_name(h);
  if (cls == "#32770") EndDialog(h, IDCANCEL);
  else if (cls == "#32768") EndMenu();
  else PostMessageA(h, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK on_cbt(int code, WPARAM wp, LPARAM lp) {
  HWND h = reinterpret_cast<HWND>(wp);
  if (code == HCBT_CREATEWND) made[h] = ++made_count;
  else if (code == HCBT_DESTROYWND) {
    made.erase(h);
    handled.erase(h);
  }
  return CallNextHookEx(cbt, code, wp, lp);
}

bool is_candidate(HWND h) {
  auto m = made.find(h);
  return m != made.end() && m->second > call_epoch && !handled.count(h) && IsWindowVisible(h) &&
         !(GetWindowLongA(h, GWL_STYLE) & WS_CHILD) && !GetPropA(h, host_prop) &&
         class_name(h) != "tooltips_class32";
}

BOOL CALLBACK newest(HWND h, LPARAM lp) {
  auto* best = reinterpret_cast<HWND*>(lp);
  if (is_candidate(h) && (!*best || made[h] > made[*best])) *best = h;
  return TRUE;
}

void check_overdue(DWORD now) {
  std::vector<HWND> stuck, lingering;
  for (auto& [h, e] : handled) {
    if (!IsWindow(h) || !IsWindowVisible(h)) continue;
    if (e.by_action && !e.overdue && now - e.since > overdue_ms) stuck.push_back(h);
    else if ((!e.by_action || e.overdue) && now - e.since > force_ms) lingering.push_back(h);
  }
  for (HWND h : stuck) {
    handled[h].overdue = true;
    handled[h].since = now;
    fail("modal window " + describe(h) + " still open 3 s after its action ran; closed by the host");
    force_close(h);
  }
  for (HWND h : lingering) DestroyWindow(h);  // ignored the close
}

// Windows of the plug-ins' own threads. A message box that a plug-in's
// thread shows never runs inside the host thread's loops, and the host
// thread may be blocked in the plug-in meanwhile, waiting for that thread.
// So a watcher thread of the host's looks at all top-level windows of the
// process: a visible one that a thread other than the host's made is
// unexpected, whenever it appears. The watcher closes it at once and leaves
// the failure for the host thread, which reports it at its next tick, when
// the plug-in call ends, or in modal_finish.
DWORD host_thread = 0;
HANDLE watcher = nullptr, scan_now = nullptr;
volatile LONG scans_done = 0;
SRWLOCK remote_lock = SRWLOCK_INIT;
std::vector<std::string> remote_failures;  // under remote_lock

BOOL CALLBACK other_thread_window(HWND h, LPARAM lp) {
  DWORD pid = 0;
  const DWORD tid = GetWindowThreadProcessId(h, &pid);
  if (pid == GetCurrentProcessId() && tid != host_thread && IsWindowVisible(h) &&
      !GetPropA(h, host_prop) && class_name(h) != "tooltips_class32")
    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
  return TRUE;
}

// A message box ends on any button's command; other windows get WM_CLOSE.
void close_remote(HWND h) {
  if (class_name(h) == "#32770") PostMessageA(h, WM_COMMAND, IDCANCEL, 0);
  else PostMessageA(h, WM_CLOSE, 0, 0);
}

DWORD WINAPI watch_other_threads(void*) {
  std::map<HWND, DWORD> closing;  // window -> when the watcher last closed it
  for (;;) {
    WaitForSingleObject(scan_now, 2 * tick_ms);
    if (watching) {
      std::vector<HWND> found;
      EnumWindows(other_thread_window, reinterpret_cast<LPARAM>(&found));
      const DWORD now = GetTickCount();
      for (HWND h : found) {
        auto seen = closing.find(h);
        if (seen == closing.end() && current_handler()) {
          closing[h] = now;
          current_handler()(UnexpectedWindow{h, nullptr});
        } else if (seen == closing.end()) {
          char thread[64];
          snprintf(thread, sizeof thread, " of thread %lu, not the host's",
                   GetWindowThreadProcessId(h, nullptr));
          const std::string what =
              "unexpected window " + describe(h) + thread + "; closed by the host";
          AcquireSRWLockExclusive(&remote_lock);
          remote_failures.push_back(what);
          ReleaseSRWLockExclusive(&remote_lock);
          closing[h] = now;
          close_remote(h);
        } else if (now - seen->second > force_ms) {  // ignored the first close
          PostMessageA(h, WM_CLOSE, 0, 0);
          seen->second = now;
        }
      }
      for (auto it = closing.begin(); it != closing.end();)
        it = IsWindow(it->first) ? std::next(it) : closing.erase(it);
    }
    InterlockedIncrement(&scans_done);
  }
}

// One whole scan after this call began, so a window shown just before it
// is in the report.
void sync_with_watcher() {
  if (!watcher) return;
  const LONG before = scans_done;
  SetEvent(scan_now);
  for (int waited = 0; scans_done - before < 2 && waited < 500; waited += 5) Sleep(5);
}

void report_other_threads() {
  std::vector<std::string> got;
  AcquireSRWLockExclusive(&remote_lock);
  got.swap(remote_failures);
  ReleaseSRWLockExclusive(&remote_lock);
  for (const std::string& what : got) fail(what);
}

// The editor's own code runs inside a plug-in's message loop (this tick,
// the host's window procedures): it must find the floating-point modes it
// had when it made the call, whatever the plug-in's windows did since.
void check_modes_in_loop(const PluginCall& c, const char* where) {
  const uint32_t mxcsr_control = 0xFFC0;
  uint32_t mxcsr;
  uint16_t fpucw;
  __asm__ __volatile__("stmxcsr %0\n\tfnstcw %1" : "=m"(mxcsr), "=m"(fpucw));
  static uint32_t reported = 0;  // once a call, not at every tick
  if (((mxcsr ^ c.host_mxcsr) & mxcsr_control) == 0 && fpucw == c.host_fpucw) return;
  if (reported == c.serial) return;
  reported = c.serial;
  char msg[256];
  snprintf(msg, sizeof msg,
           "%s in the message loop of %s ran with MXCSR 0x%04x and x87 control 0x%04x "
           "(0x%04x and 0x%04x at the call)",
           where, c.what, static_cast<unsigned>(mxcsr), static_cast<unsigned>(fpucw),
           static_cast<unsigned>(c.host_mxcsr), static_cast<unsigned>(c.host_fpucw));
  fail(msg);
}

// Runs inside whichever message loop is pumping on the host thread.
void CALLBACK on_tick(HWND, UINT, UINT_PTR, DWORD) {
  report_other_threads();
  if (!current_plugin_call()) return;  // no plug-in can be in a loop of its own
  check_modes_in_loop(*current_plugin_call(), "host code");
  if (!watching) return;
  DWORD now = GetTickCount();
  check_overdue(now);
  HWND h = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), newest, reinterpret_cast<LPARAM>(&h));
  if (!h) return;
  if (queue.empty() && current_handler()) {
    handled[h] = Handled{now, true, false};  // answered by the handler, as by an action
    current_handler()(UnexpectedWindow{h, current_plugin_call()->what});
    return;
  }
  if (queue.empty()) {
    handled[h] = Handled{now, false, false};
    fail("unexpected modal window " + describe(h) + " during " + current_plugin_call()->what +
         "; closed by the host");
    force_close(h);
    return;
  }
  handled[h] = Handled{now, true, false};
  std::function<void(HWND)> action = std::move(queue.front());
  queue.pop_front();
  ++actions_run;
  action(h);  // may nest: host calls, further modal loops and ticks
}

HWND control(HWND dlg, int id, const char* what) {
  HWND c = GetDlgItem(dlg, id);
  char msg[128];
  if (!c) snprintf(msg, sizeof msg, "%s: no control %d in the window", what, id);
  else if (!IsWindowEnabled(c)) snprintf(msg, sizeof msg, "%s: control %d is disabled", what, id);
  else if (!IsWindowVisible(c)) snprintf(msg, sizeof msg, "%s: control %d is hidden", what, id);
  else return c;
  fail(msg);
  return nullptr;
}

}  // namespace

void modal_watch_arm() {
  if (!watcher) {
    host_thread = GetCurrentThreadId();
    scan_now = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    watcher = CreateThread(nullptr, 0, watch_other_threads, nullptr, 0, nullptr);
  }
  if (!cbt) cbt = SetWindowsHookExA(WH_CBT, on_cbt, nullptr, GetCurrentThreadId());
  if (!timer) timer = SetTimer(nullptr, 0, tick_ms, on_tick);
  if (!current_plugin_call()) call_epoch = made_count;  // an outermost call begins
}

void modal_check_host_modes(HWND hwnd, UINT message) {
  const PluginCall* c = current_plugin_call();
  if (!c || GetCurrentThreadId() != host_thread) return;
  char where[96];
  snprintf(where, sizeof where, "the host's window procedure (message 0x%04x to window %p)", message,
           static_cast<void*>(hwnd));
  check_modes_in_loop(*c, where);
}

void modal_watch_after_call() {
  if (GetCurrentThreadId() == host_thread) report_other_threads();
}

void modal_watch_enable(bool on) { InterlockedExchange(&watching, on ? 1 : 0); }

UnexpectedWindowHandler modal_unexpected_handler(UnexpectedWindowHandler handler) {
  return reinterpret_cast<UnexpectedWindowHandler>(InterlockedExchangePointer(
      reinterpret_cast<void* volatile*>(&unexpected_handler), reinterpret_cast<void*>(handler)));
}

void modal_mark_host_window(HWND hwnd) { SetPropA(hwnd, host_prop, reinterpret_cast<HANDLE>(1)); }

void modal_expect(std::function<void(HWND)> action) {
  modal_watch_arm();
  queue.push_back(std::move(action));
}

ModalReport modal_finish() {
  sync_with_watcher();
  report_other_threads();
  if (!queue.empty()) {
    char msg[96];
    snprintf(msg, sizeof msg, "%u queued modal action(s) never ran: no modal window appeared",
             static_cast<unsigned>(queue.size()));
    fail(msg);
    queue.clear();
  }
  ModalReport r;
  r.actions_run = actions_run;
  r.failures.swap(failures);
  actions_run = 0;
  return r;
}

ModalWindow modal_read(HWND hwnd) {
  ModalWindow w;
  w.hwnd = hwnd;
  w.caption = window_text(hwnd);
  w.cls = class_name(hwnd);
  w.style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  w.ex_style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE));
  GetWindowRect(hwnd, &w.window);
  GetClientRect(hwnd, &w.client);
  for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    ModalControl mc;
    mc.hwnd = c;
    mc.id = GetDlgCtrlID(c);
    mc.cls = class_name(c);
    mc.text = window_text(c);
    mc.style = static_cast<DWORD>(GetWindowLongA(c, GWL_STYLE));
    mc.ex_style = static_cast<DWORD>(GetWindowLongA(c, GWL_EXSTYLE));
    GetWindowRect(c, &mc.rect);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&mc.rect), 2);
    w.controls.push_back(mc);
  }
  return w;
}

const ModalControl* modal_find_text(const ModalWindow& w, const std::string& text) {
  for (const ModalControl& c : w.controls)
    if (c.text == text) return &c;
  return nullptr;
}

const ModalControl* modal_find_id(const ModalWindow& w, int id) {
  for (const ModalControl& c : w.controls)
    if (c.id == id) return &c;
  return nullptr;
}

void modal_set_text(HWND dlg, int id, const std::string& bytes) {
  if (HWND c = control(dlg, id, "modal_set_text")) SetWindowTextA(c, bytes.c_str());
}

void modal_press(HWND dlg, int id) {
  if (HWND c = control(dlg, id, "modal_press")) SendMessageA(c, BM_CLICK, 0, 0);
}

void modal_set_check(HWND dlg, int id, bool on) {
  HWND c = control(dlg, id, "modal_set_check");
  if (!c) return;
  if ((SendMessageA(c, BM_GETCHECK, 0, 0) == BST_CHECKED) != on) SendMessageA(c, BM_CLICK, 0, 0);
  if ((SendMessageA(c, BM_GETCHECK, 0, 0) == BST_CHECKED) != on) {
    char msg[96];
    snprintf(msg, sizeof msg, "modal_set_check: control %d did not change when clicked", id);
    fail(msg);
  }
}

void modal_close(HWND dlg) { SendMessageA(dlg, WM_CLOSE, 0, 0); }

// Posted to the focus, so the window's own loop (IsDialogMessage) sees it
// after the action returns, as it would a key the user pressed.
void modal_key(HWND dlg, UINT vk) {
  HWND to = GetFocus();
  if (!to || (to != dlg && !IsChild(dlg, to))) to = dlg;
  PostMessageA(to, WM_KEYDOWN, vk, 1);
  PostMessageA(to, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
}

namespace {

BOOL CALLBACK default_styled(HWND c, LPARAM lp) {
  if (class_name(c) == "Button" && (GetWindowLongA(c, GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON) {
    *reinterpret_cast<int*>(lp) = GetDlgCtrlID(c);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

int modal_default_button(HWND dlg) {
  DWORD_PTR def = 0;
  if (class_name(dlg) == "#32770" &&
      SendMessageTimeoutA(dlg, DM_GETDEFID, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, 250, &def) &&
      HIWORD(def) == DC_HASDEFID && GetDlgItem(dlg, LOWORD(def)))
    return LOWORD(def);
  int id = 0;
  EnumChildWindows(dlg, default_styled, reinterpret_cast<LPARAM>(&id));
  return id;
}

int modal_answer_default(HWND dlg) {
  const int id = modal_default_button(dlg);
  if (id) PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
  else PostMessageA(dlg, WM_CLOSE, 0, 0);
  return id;
}
