// The vector kernels one by one, each bit-identical to its scalar twin in
// match_span.h. span_dispatch.cpp picks among them for best_match_span() and
// best_measure_span(); the kernel tests call each directly.
#pragma once
#include "match_span.h"

// SSE2: the baseline of both builds (x86-64, and i686 with -msse2).
void match_span_sse2(uint32_t* px, int32_t count, const MatchParams* p);
ColorSums measure_span_sse2(const uint32_t* px, int32_t count);

// AVX2: call only where cpu_runs_avx2() is true.
void match_span_avx2(uint32_t* px, int32_t count, const MatchParams* p);
ColorSums measure_span_avx2(const uint32_t* px, int32_t count);

// The CPU has AVX2 and the system saves the 256-bit registers on a switch.
bool cpu_runs_avx2();
