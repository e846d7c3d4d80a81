/*
 * Pure functions for the meter's motion, bar position and text; the caller keeps the shown level
 * and passes it back in on each call.
 */
#include "gain_pan_meter.h"

#include <math.h>
#include <stdio.h>

float meter_level(float shown_db, float peak, unsigned elapsed_ms) {
  if (!(shown_db >= METER_FLOOR_DB)) shown_db = METER_FLOOR_DB;  // also NaN
  // 250 ms lower the level by 6 dB, say from -12 to -18.
  float fallen = shown_db - METER_FALL_DB_PER_S * static_cast<float>(elapsed_ms) / 1000.0f;
  if (fallen < METER_FLOOR_DB) fallen = METER_FLOOR_DB;
  // Silence and NaN stop here, before the logarithm.
  if (!(peak > 0.0f)) return fallen;
  float peak_db = 20.0f * log10f(peak);
  if (peak_db > METER_TOP_DB) peak_db = METER_TOP_DB;
  return peak_db > fallen ? peak_db : fallen;
}

float meter_fraction(float level_db) {
  if (!(level_db > METER_FLOOR_DB)) return 0.0f;
  if (level_db >= METER_TOP_DB) return 1.0f;
  // Linear in dB: -27 dB is 33 of 66, so 0.5.
  return (level_db - METER_FLOOR_DB) / (METER_TOP_DB - METER_FLOOR_DB);
}

void meter_text(float level_db, char* text, size_t size) {
  if (!text || size == 0) return;
  if (!(level_db > METER_FLOOR_DB))
    snprintf(text, size, "-inf dB");
  else
    snprintf(text, size, "%.1f dB", static_cast<double>(level_db));
}
