// The progress line shown on a terminal during long runs, in the media's
// own time and in percent: "1:02 of 45:00 (2%), 0:41 left". Formatting
// only; the program decides when and where.
#pragma once
#include <stddef.h>
#include <stdint.h>

// done of total units (blocks, frames), each seconds_per of the media's
// time, after elapsed seconds of work. Fills buf (ends with a zero); the
// time left is left out until something is done. Times read m:ss, or
// h:mm:ss from an hour on.
void format_progress(char* buf, size_t size, int64_t done, int64_t total, double seconds_per, double elapsed);
