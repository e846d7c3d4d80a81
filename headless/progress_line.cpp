#include "progress_line.h"

#include <stdio.h>

void format_progress(char* buf, size_t size, const char* what, int64_t done, int64_t total, double elapsed) {
  if (done <= 0 || total <= 0 || elapsed <= 0 || done > total) {
    snprintf(buf, size, "%s %lld/%lld", what, static_cast<long long>(done), static_cast<long long>(total));
    return;
  }
  double left = elapsed * static_cast<double>(total - done) / static_cast<double>(done);
  long long s = static_cast<long long>(left + 0.5);
  if (s >= 3600)
    snprintf(buf, size, "%s %lld/%lld, %lld:%02lld:%02lld left", what, static_cast<long long>(done),
             static_cast<long long>(total), s / 3600, s / 60 % 60, s % 60);
  else
    snprintf(buf, size, "%s %lld/%lld, %lld:%02lld left", what, static_cast<long long>(done),
             static_cast<long long>(total), s / 60, s % 60);
}
