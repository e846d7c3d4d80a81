// Chooses the per-thread kernels once, at first use, from what this CPU and
// system run. The choice is fixed for the life of the module: no override.
#include <cpuid.h>

#include "kernels.h"

namespace {

// XCR0 bits 1 and 2: the system saves SSE and AVX state on a task switch.
// Without that, AVX instructions fault even on a CPU that has them.
bool os_saves_ymm() {
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  if (!(ecx & bit_OSXSAVE)) return false;  // xgetbv itself would fault
  unsigned lo, hi;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (lo & 0x6) == 0x6;
}

MatchSpanFn choose_match() { return cpu_runs_avx2() ? match_span_avx2 : match_span_sse2; }
MeasureSpanFn choose_measure() { return cpu_runs_avx2() ? measure_span_avx2 : measure_span_sse2; }
MeasureRectSpanFn choose_measure_rect() {
  return cpu_runs_avx2() ? measure_rect_span_avx2 : measure_rect_span_sse2;
}

}  // namespace

bool cpu_runs_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && os_saves_ymm();
}

MatchSpanFn best_match_span() {
  static const MatchSpanFn chosen = choose_match();
  return chosen;
}

MeasureSpanFn best_measure_span() {
  static const MeasureSpanFn chosen = choose_measure();
  return chosen;
}

MeasureRectSpanFn best_measure_rect_span() {
  static const MeasureRectSpanFn chosen = choose_measure_rect();
  return chosen;
}
