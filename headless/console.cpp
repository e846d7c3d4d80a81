/*
 * Builds each formatted text whole, then hands it to one writer that picks the console's wide call
 * or the C stream afresh every time. The progress functions work on a record the caller owns:
 * start fills it, update redraws from it, end blanks the line. The Ctrl+C handler, once installed,
 * only raises a flag, which nothing here lowers again.
 */
#include "console.h"

#include <windows.h>
#include <io.h>
#include <stdarg.h>
#include <stdio.h>

#include "code_pages.h"
#include "progress_line.h"

namespace {

volatile LONG interrupt_flag = 0;

BOOL WINAPI on_ctrl(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
  // Windows runs this handler on a thread of its own, so the flag is set and read with interlocked
  // calls.
  InterlockedExchange(&interrupt_flag, 1);
  return TRUE;
}

HANDLE console_of(FILE* f) {
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
  DWORD mode;
  return h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) ? h : nullptr;
}

// Through the C stream for pipes and files, so the order holds with what
// Lua or the C run time write to the same stream.
void write_text(FILE* f, const std::string& text) {
  if (text.empty()) return;
  HANDLE console = console_of(f);
  if (!console) {
    fwrite(text.data(), 1, text.size(), f);
    return;
  }
  // WriteConsoleW bypasses the stream's buffer, so bytes still held there must go out first.
  fflush(f);
  std::wstring w = utf8_to_wide(text);
  // Pieces of at most 8192 units: 20000 go as 8192, 8192 and 3616. A write that puts nothing ends
  // the loop, which would otherwise spin.
  for (size_t at = 0; at < w.size();) {
    DWORD n = static_cast<DWORD>(w.size() - at < 8192 ? w.size() - at : 8192), put = 0;
    if (!WriteConsoleW(console, w.data() + at, n, &put, nullptr) || put == 0) return;
    at += put;
  }
}

std::string formatted(const char* format, va_list args) {
  // The measuring pass uses up its va_list, so it gets a copy and args stays fresh for the second
  // pass.
  va_list again;
  va_copy(again, args);
  int n = vsnprintf(nullptr, 0, format, again);
  va_end(again);
  if (n <= 0) return {};
  std::string s(static_cast<size_t>(n) + 1, '\0');
  vsnprintf(&s[0], s.size(), format, args);
  s.resize(static_cast<size_t>(n));
  return s;
}

}  // namespace

std::string plugin_text(const char* ansi) { return ansi ? ansi_to_utf8(ansi) : "<null>"; }

void print_out(const char* format, ...) {
  va_list args;
  va_start(args, format);
  write_text(stdout, formatted(format, args));
  va_end(args);
}

void print_err(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = formatted(format, args);
  va_end(args);
  fflush(stdout);  // what came before stays before on a shared terminal
  write_text(stderr, s);
}

void write_out(const std::string& text) { write_text(stdout, text); }

std::string format_text(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = formatted(format, args);
  va_end(args);
  return s;
}

int fail(const std::string& line) {
  print_err("plughost: %s\n", line.c_str());
  return 1;
}

void warn(const std::string& line) { print_err("plughost: warning: %s\n", line.c_str()); }

void catch_interrupt() { SetConsoleCtrlHandler(on_ctrl, TRUE); }
bool interrupted() { return InterlockedCompareExchange(&interrupt_flag, 0, 0) != 0; }

void progress_start(Progress& p, int64_t total, double seconds_per, bool quiet) {
  p = Progress{};
  p.total = total;
  p.seconds_per = seconds_per;
  p.shown = !quiet && console_of(stderr) != nullptr;
  p.start = p.last = GetTickCount64();
}

void progress_update(Progress& p, int64_t done) {
  if (!p.shown) return;
  uint64_t now = GetTickCount64();
  // Redraws less than 200 ms apart are dropped, except once done reaches total, so the final state
  // is drawn.
  if (now - p.last < 200 && done < p.total) return;
  p.last = now;
  char line[128];
  format_progress(line, sizeof line, done, p.total, p.seconds_per, static_cast<double>(now - p.start) / 1000.0);
  print_err("\r%-60s", line);
}

void progress_end(Progress& p) {
  if (p.shown) print_err("\r%-60s\r", "");
  p.shown = false;
}
