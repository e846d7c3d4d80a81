#include "console.h"

#include <windows.h>
#include <io.h>
#include <stdio.h>

#include "progress_line.h"

namespace {

volatile LONG interrupt_flag = 0;

BOOL WINAPI on_ctrl(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
  InterlockedExchange(&interrupt_flag, 1);
  return TRUE;
}

}  // namespace

void catch_interrupt() { SetConsoleCtrlHandler(on_ctrl, TRUE); }
bool interrupted() { return InterlockedCompareExchange(&interrupt_flag, 0, 0) != 0; }

void progress_start(Progress& p, const char* what, int64_t total, bool quiet) {
  p = Progress{};
  p.what = what;
  p.total = total;
  p.shown = !quiet && _isatty(_fileno(stderr));
  p.start = p.last = GetTickCount64();
}

void progress_update(Progress& p, int64_t done) {
  if (!p.shown) return;
  uint64_t now = GetTickCount64();
  if (now - p.last < 200 && done < p.total) return;
  p.last = now;
  char line[128];
  format_progress(line, sizeof line, p.what, done, p.total, static_cast<double>(now - p.start) / 1000.0);
  fprintf(stderr, "\r%-60s", line);
  fflush(stderr);
}

void progress_end(Progress& p) {
  if (p.shown) fprintf(stderr, "\r%-60s\r", "");
  p.shown = false;
}
