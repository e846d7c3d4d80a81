// The progress line shown on a terminal during long runs: "frames 120/3600,
// 0:42 left". Formatting only; the program decides when and where.
#pragma once
#include <stddef.h>
#include <stdint.h>

// done of total units named what, after elapsed seconds. Fills buf (ends
// with a zero); the time left is left out until something is done.
void format_progress(char* buf, size_t size, const char* what, int64_t done, int64_t total, double elapsed);
