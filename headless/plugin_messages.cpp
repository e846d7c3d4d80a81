#include "plugin_messages.h"

#include <windows.h>

#include <vector>

#include "modal_script.h"
#include "modal_watch.h"
#include "code_pages.h"

namespace {

SRWLOCK lock = SRWLOCK_INIT;
std::vector<std::string> lines;  // under lock
volatile LONG spoke = 0;

// The window's text as the plug-in wrote it, read in UTF-16 (so no code
// page is lost on the way), never waiting long: the window may be another
// thread's.
std::wstring text_of(HWND h) {
  const UINT flags = SMTO_ABORTIFHUNG | SMTO_BLOCK, wait_ms = 250;
  DWORD_PTR n = 0;
  if (!SendMessageTimeoutW(h, WM_GETTEXTLENGTH, 0, 0, flags, wait_ms, &n) || n == 0) return L"";
  // WM_GETTEXT counts the terminating null in its buffer size, hence one more than the length.
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutW(h, WM_GETTEXT, s.size(), reinterpret_cast<LPARAM>(&s[0]), flags, wait_ms, &got)) return L"";
  // The text may change between the two messages, so the smaller count holds; this also drops the
  // terminator.
  s.resize(got < n ? got : n);
  return s;
}

// Line breaks of a box's text become " / ", so it stays one line.
std::wstring one_line(const std::wstring& t) {
  std::wstring s;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == L'\r' || t[i] == L'\n') {
      while (i + 1 < t.size() && (t[i + 1] == L'\r' || t[i + 1] == L'\n')) ++i;
      // Breaks at either end add nothing: "\r\nA\r\n\r\nB\n" becomes "A / B".
      if (!s.empty() && i + 1 < t.size()) s += L" / ";
    } else {
      s += t[i];
    }
  }
  return s;
}

// A button's text without its mnemonic marks ("&Yes", "&&").
std::wstring label(std::wstring t) {
  std::wstring s;
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i] != L'&' || (i + 1 < t.size() && t[++i] == L'&')) s += t[i];
  return s;
}

BOOL CALLBACK static_texts(HWND c, LPARAM lp) {
  wchar_t cls[32] = L"";
  GetClassNameW(c, cls, 32);
  std::wstring t = _wcsicmp(cls, L"Static") == 0 ? one_line(text_of(c)) : L"";
  auto* all = reinterpret_cast<std::wstring*>(lp);
  if (!t.empty()) *all += (all->empty() ? L"" : L" / ") + t;
  return TRUE;
}

BOOL CALLBACK only_texts_and_buttons(HWND c, LPARAM lp) {
  wchar_t cls[32] = L"";
  GetClassNameW(c, cls, 32);
  auto* kinds = reinterpret_cast<int*>(lp);  // [0] buttons, [1] other controls
  if (_wcsicmp(cls, L"Button") == 0) ++kinds[0];
  else if (_wcsicmp(cls, L"Static") != 0) ++kinds[1];
  return TRUE;
}

// A message box is a dialog of texts (and an icon) and buttons only; any
// other window a plug-in shows (its settings dialog, an effect's editor)
// is called a window.
bool is_message_box(HWND h) {
  wchar_t cls[32] = L"";
  GetClassNameW(h, cls, 32);
  int kinds[2] = {0, 0};
  if (wcscmp(cls, L"#32770") != 0) return false;
  EnumChildWindows(h, only_texts_and_buttons, reinterpret_cast<LPARAM>(kinds));
  return kinds[0] > 0 && kinds[1] == 0;
}

void on_window(const UnexpectedWindow& w) {
  std::wstring text;
  EnumChildWindows(w.hwnd, static_texts, reinterpret_cast<LPARAM>(&text));
  std::string line = std::string(is_message_box(w.hwnd) ? "the plug-in's message box \"" : "the plug-in's window \"") + wide_to_utf8(one_line(text_of(w.hwnd))) + "\" " +
                     (w.during ? std::string("during ") + w.during : std::string("from a thread of its own"));
  if (!text.empty()) line += ": " + wide_to_utf8(text);
  const int id = modal_default_button(w.hwnd);
  const std::wstring button = id ? label(one_line(text_of(GetDlgItem(w.hwnd, id)))) : L"";
  modal_answer_default(w.hwnd);
  line += id ? " (answered " + wide_to_utf8(button) + ")" : std::string(" (closed)");
  AcquireSRWLockExclusive(&lock);
  lines.push_back(line);
  ReleaseSRWLockExclusive(&lock);
  InterlockedExchange(&spoke, 1);
}

}  // namespace

void take_plugin_messages() { modal_unexpected_handler(on_window); }

// Exchanging 0 for 0 changes nothing; it serves as an atomic read.
bool plugin_spoke() { return InterlockedCompareExchange(&spoke, 0, 0) != 0; }

std::string plugin_message_line() {
  AcquireSRWLockExclusive(&lock);
  std::string line = lines.empty() ? "" : lines[0];
  // With three lines stored, the first is returned with " (and 2 more)"; with none, the result is
  // empty.
  if (lines.size() > 1) line += " (and " + std::to_string(lines.size() - 1) + " more)";
  ReleaseSRWLockExclusive(&lock);
  return line;
}
