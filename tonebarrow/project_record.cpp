/*
 * Validates the project record that the host hands back and builds the messages that name its
 * effect. take_loaded_record repairs the rate, block size and path in place, then copies the
 * results into the plan, so record and plan agree. The path may arrive without a terminating zero,
 * so its length is taken with record_path_length, never strlen.
 */
#include "project_record.h"

#include <math.h>
#include <string.h>

#include "channel_buffers.h"
#include "ui_texts.h"


size_t record_path_length(const EffectProjectData& r) {
  // A result of EFFECT_PATH_SIZE means no zero was found; terminate_record_path relies on this.
  const void* zero = memchr(r.effect_path, 0, EFFECT_PATH_SIZE);
  return zero ? static_cast<size_t>(static_cast<const char*>(zero) - r.effect_path) : EFFECT_PATH_SIZE;
}

// False means the last byte was overwritten to end the path, so the name is cut and must not be
// loaded.
bool terminate_record_path(EffectProjectData& r) {
  if (record_path_length(r) < EFFECT_PATH_SIZE) return true;
  r.effect_path[EFFECT_PATH_SIZE - 1] = 0;
  return false;
}

bool set_record_path(EffectProjectData& r, const char* name, size_t buffer_size) {
  const void* zero = memchr(name, 0, buffer_size);
  if (!zero) return false;
  size_t len = static_cast<size_t>(static_cast<const char*>(zero) - name);
  // A name needs room for its zero; a refusal leaves the record untouched.
  if (len >= EFFECT_PATH_SIZE) return false;
  // Clears the whole field, so no tail of a longer earlier path stays in the saved bytes.
  memset(r.effect_path, 0, EFFECT_PATH_SIZE);
  memcpy(r.effect_path, name, len);
  return true;
}

int32_t params_to_save(int32_t num_params) {
  if (num_params < 0) return 0;
  return num_params < MAX_STORED_PARAMS ? num_params : MAX_STORED_PARAMS;
}

int32_t params_to_restore(const EffectProjectData& r, int32_t num_params) {
  // A count out of range is treated as 0, not clamped. A valid 40 against an effect with 25
  // parameters gives 25.
  int32_t n = r.param_count >= 1 && r.param_count <= MAX_STORED_PARAMS ? r.param_count : 0;
  if (num_params < 0) num_params = 0;
  return n < num_params ? n : num_params;
}

static bool rate_usable(float rate) { return isfinite(rate) && rate > 0.0f; }

static float usable_project_rate(ProjectRateFn project_rate, void* ctx) {
  float rate = project_rate ? project_rate(ctx) : 0.0f;
  return rate_usable(rate) ? rate : 44100.0f;  // a host that cannot tell: the filter's start rate
}

ProjectLoadPlan take_loaded_record(EffectProjectData& r, const void* data, int size,
                                   ProjectRateFn project_rate, void* ctx) {
  ProjectLoadPlan plan = {};
  if (size == PROJECT_RECORD_SIZE && data) {
    // memmove, because data may overlap r.
    memmove(&r, data, PROJECT_RECORD_SIZE);
    if (!rate_usable(r.sample_rate)) r.sample_rate = usable_project_rate(project_rate, ctx);
    if (r.block_size < 1 || r.block_size > MAX_BLOCK_FRAMES) r.block_size = DEFAULT_BLOCK_SIZE;
    bool terminated = terminate_record_path(r);
    plan.load = terminated && r.effect_path[0] != 0;
  } else {
    r.sample_rate = usable_project_rate(project_rate, ctx);
    r.block_size = DEFAULT_BLOCK_SIZE;
    terminate_record_path(r);  // the host may have written the record as ex_data
    plan.load = false;
  }
  // Independent of load: a path left in r after a wrong size, or one that was cut, is still
  // reported.
  plan.report = r.effect_path[0] != 0;
  plan.sample_rate = r.sample_rate;
  plan.block_size = r.block_size;
  return plan;
}

size_t format_effect_message(char* out, size_t out_size, const char* head, const EffectProjectData& r) {
  // out_size must be at least 1, or the subtraction wraps. The head gets the room first and the
  // path is cut to what remains.
  size_t room = out_size - 1, head_len = strlen(head), len = record_path_length(r);
  if (head_len > room) head_len = room;
  if (head_len + len > room) len = room - head_len;
  memcpy(out, head, head_len);
  memcpy(out + head_len, r.effect_path, len);
  out[head_len + len] = 0;
  return head_len + len;
}

size_t format_load_failure(char (&out)[LOAD_FAILURE_TEXT_SIZE], const EffectProjectData& r) {
  return format_effect_message(out, sizeof out, text_load_failure, r);
}

size_t format_long_name_refusal(char (&out)[LONG_NAME_TEXT_SIZE], const char* name, size_t buffer_size) {
  const size_t head = strlen(text_load_failure), tail = strlen(text_long_name);
  const void* zero = memchr(name, 0, buffer_size);
  size_t len = zero ? static_cast<size_t>(static_cast<const char*>(zero) - name) : buffer_size;
  // Cuts the name, not the tail, so the closing text always fits; head and tail together must stay
  // below LONG_NAME_TEXT_SIZE.
  if (len > LONG_NAME_TEXT_SIZE - 1 - head - tail) len = LONG_NAME_TEXT_SIZE - 1 - head - tail;
  memcpy(out, text_load_failure, head);
  memcpy(out + head, name, len);
  memcpy(out + head + len, text_long_name, tail);
  out[head + len + tail] = 0;
  return head + len + tail;
}
