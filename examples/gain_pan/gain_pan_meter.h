// What the editor's meter shows: a level in dB that jumps up to a new peak
// and falls back at a steady rate, and where that level sits on the bar.
// Portable; called on the editor's thread at every idle call.
#pragma once
#include <stddef.h>

#define METER_FLOOR_DB (-60.0f)   // bottom of the bar; quieter shows as empty
#define METER_TOP_DB 6.0f         // top of the bar
#define METER_FALL_DB_PER_S 24.0f

// peak: the largest |sample| since the last call; elapsed_ms: time since it.
float meter_level(float shown_db, float peak, unsigned elapsed_ms);
// 0..1 along the bar.
float meter_fraction(float level_db);
// "-6.0 dB", "-inf dB" at the floor.
void meter_text(float level_db, char* text, size_t size);
