/*
 * Turns a count of units into position, length and percent, and adds a time-left estimate from the
 * average speed so far once there is progress to measure.
 */
#include "progress_line.h"

#include <stdio.h>

namespace {

// Whole seconds as m:ss or h:mm:ss.
void clock_text(char* buf, size_t size, double seconds) {
  // Rounds to the nearest second: 61.5 becomes 62 and reads 1:02.
  long long s = seconds > 0 ? static_cast<long long>(seconds + 0.5) : 0;
  if (s >= 3600) snprintf(buf, size, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  else snprintf(buf, size, "%lld:%02lld", s / 60, s % 60);
}

}  // namespace

void format_progress(char* buf, size_t size, int64_t done, int64_t total, double seconds_per, double elapsed) {
  if (done < 0) done = 0;
  if (total > 0 && done > total) done = total;
  char at[32], whole[32], left[32];
  clock_text(at, sizeof at, static_cast<double>(done) * seconds_per);
  clock_text(whole, sizeof whole, static_cast<double>(total) * seconds_per);
  // Rounded down, so 100% means finished.
  long long percent = total > 0 ? static_cast<long long>(done * 100 / total) : 0;
  if (done <= 0 || total <= 0 || elapsed <= 0) {
    snprintf(buf, size, "%s of %s (%lld%%)", at, whole, percent);
    return;
  }
  // 10 s spent on 25 of 100 units leaves 10 * 75 / 25 = 30 s.
  clock_text(left, sizeof left, elapsed * static_cast<double>(total - done) / static_cast<double>(done));
  snprintf(buf, size, "%s of %s (%lld%%), %s left", at, whole, percent, left);
}
