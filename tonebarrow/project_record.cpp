#include "project_record.h"

#include <math.h>
#include <string.h>

#include "channel_buffers.h"

const char load_failure_caption[] = "\x83\x8d\x81\x5b\x83\x68\x8e\xb8\x94\x73";  // ロード失敗
static const char load_failure_text[] =  // エフェクトのロードに失敗しました + line feed
    "\x83\x47\x83\x74\x83\x46\x83\x4e\x83\x67\x82\xcc\x83\x8d\x81\x5b\x83\x68\x82\xc9"
    "\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd\n";
static_assert(sizeof(load_failure_text) - 1 + EFFECT_PATH_SIZE < LOAD_FAILURE_TEXT_SIZE,
              "message room");
static const char long_name_reason[] =  // line feed + パスが長すぎます (259 バイトまで)
    "\n\x83\x70\x83\x58\x82\xaa\x92\xb7\x82\xb7\x82\xac\x82\xdc\x82\xb7 (259 \x83\x6f\x83\x43\x83\x67\x82\xdc\x82\xc5)";

size_t record_path_length(const EffectProjectData& r) {
  const void* zero = memchr(r.effect_path, 0, EFFECT_PATH_SIZE);
  return zero ? static_cast<size_t>(static_cast<const char*>(zero) - r.effect_path) : EFFECT_PATH_SIZE;
}

bool terminate_record_path(EffectProjectData& r) {
  if (record_path_length(r) < EFFECT_PATH_SIZE) return true;
  r.effect_path[EFFECT_PATH_SIZE - 1] = 0;
  return false;
}

bool set_record_path(EffectProjectData& r, const char* name, size_t buffer_size) {
  const void* zero = memchr(name, 0, buffer_size);
  if (!zero) return false;
  size_t len = static_cast<size_t>(static_cast<const char*>(zero) - name);
  if (len >= EFFECT_PATH_SIZE) return false;
  memset(r.effect_path, 0, EFFECT_PATH_SIZE);
  memcpy(r.effect_path, name, len);
  return true;
}

int32_t params_to_save(int32_t num_params) {
  if (num_params < 0) return 0;
  return num_params < MAX_STORED_PARAMS ? num_params : MAX_STORED_PARAMS;
}

int32_t params_to_restore(const EffectProjectData& r, int32_t num_params) {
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
  plan.report = r.effect_path[0] != 0;
  plan.sample_rate = r.sample_rate;
  plan.block_size = r.block_size;
  return plan;
}

size_t format_load_failure(char (&out)[LOAD_FAILURE_TEXT_SIZE], const EffectProjectData& r) {
  size_t head = sizeof(load_failure_text) - 1, len = record_path_length(r);
  memcpy(out, load_failure_text, head);
  memcpy(out + head, r.effect_path, len);
  out[head + len] = 0;
  return head + len;
}

size_t format_long_name_refusal(char (&out)[LONG_NAME_TEXT_SIZE], const char* name, size_t buffer_size) {
  const size_t head = sizeof(load_failure_text) - 1, tail = sizeof(long_name_reason) - 1;
  const void* zero = memchr(name, 0, buffer_size);
  size_t len = zero ? static_cast<size_t>(static_cast<const char*>(zero) - name) : buffer_size;
  if (len > LONG_NAME_TEXT_SIZE - 1 - head - tail) len = LONG_NAME_TEXT_SIZE - 1 - head - tail;
  memcpy(out, load_failure_text, head);
  memcpy(out + head, name, len);
  memcpy(out + head + len, long_name_reason, tail);
  out[head + len + tail] = 0;
  return head + len + tail;
}
