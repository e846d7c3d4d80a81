// What the settings dialog tells the user when OK would store a number
// pattern that the output refuses (check_number_pattern), so the pattern
// is mended there instead of the export failing later: one line saying
// so, a line feed, and why, in Shift-JIS. Portable: no Win32.
#pragma once
#include "number_pattern.h"

// The message for a refused pattern; null for PATTERN_OK.
const char* pattern_refusal_text(PatternStatus status);
