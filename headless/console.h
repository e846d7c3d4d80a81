// The terminal side of long runs (Windows): Ctrl+C turned into a flag the
// job loops poll, and a progress line redrawn at most a few times a second,
// shown only when stderr is a terminal and --quiet was not given.
#pragma once
#include <stdint.h>

// Installs the Ctrl+C handler; from then on Ctrl+C sets the flag instead
// of ending the process, so the commands can clean up.
void catch_interrupt();
bool interrupted();

struct Progress {
  const char* what = "blocks";
  bool shown = false;        // on a terminal and not quiet
  int64_t total = 0;
  uint64_t start = 0;        // GetTickCount64 at the start
  uint64_t last = 0;         // last redraw
};
void progress_start(Progress& p, const char* what, int64_t total, bool quiet);
void progress_update(Progress& p, int64_t done);
void progress_end(Progress& p);  // clears the line
