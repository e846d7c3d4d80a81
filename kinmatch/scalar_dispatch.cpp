// Kernel choice while only the scalar kernels exist.
#include "match_span.h"

MatchSpanFn best_match_span() { return match_span_scalar; }
MeasureSpanFn best_measure_span() { return measure_span_scalar; }
