// The effect host filter's project record: whatever bytes and size the host
// hands back go through the same checks as in func_project_load, then the
// failure message and the selection's path rule. Every outcome must leave a
// record whose path is terminated, a usable rate and block size, and a
// message that fits.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "channel_buffers.h"
#include "project_record.h"

namespace {

struct Host {
  float rate;
};
float host_rate(void* ctx) { return static_cast<Host*>(ctx)->rate; }

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void check_record(const EffectProjectData& r, const ProjectLoadPlan& plan) {
  check(record_path_length(r) < EFFECT_PATH_SIZE);
  check(isfinite(plan.sample_rate) && plan.sample_rate > 0.0f);
  check(plan.block_size >= 1 && plan.block_size <= MAX_BLOCK_FRAMES);
  check(plan.sample_rate == r.sample_rate && plan.block_size == r.block_size);
  check(!plan.load || r.effect_path[0] != 0);
  check(plan.report == (r.effect_path[0] != 0));
  check(params_to_restore(r, MAX_STORED_PARAMS) >= 0 && params_to_restore(r, MAX_STORED_PARAMS) <= MAX_STORED_PARAMS);
  char text[LOAD_FAILURE_TEXT_SIZE];
  size_t len = format_load_failure(text, r);
  check(len < LOAD_FAILURE_TEXT_SIZE && text[len] == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The bytes the host gives, in a buffer of exactly their size, so reading
  // one byte too many is caught.
  std::vector<uint8_t> bytes(data, data + size);
  Host host = {0.0f};
  if (size >= 4) memcpy(&host.rate, data + size - 4, 4);  // the project's rate, any bits

  EffectProjectData r;
  memset(&r, 0, sizeof r);
  strcpy(r.effect_path, "C:\\previous.dll");
  int claimed = static_cast<int>(size);
  ProjectLoadPlan plan = take_loaded_record(r, bytes.empty() ? nullptr : bytes.data(), claimed, host_rate, &host);
  check_record(r, plan);

  if (size >= PROJECT_RECORD_SIZE) {
    // The first 784 bytes as a record of the right size.
    std::vector<uint8_t> record_bytes(data, data + PROJECT_RECORD_SIZE);
    plan = take_loaded_record(r, record_bytes.data(), PROJECT_RECORD_SIZE, host_rate, &host);
    check_record(r, plan);
    // The host may also have written the record raw as ex_data, then
    // handed another size to the load.
    memcpy(&r, bytes.data(), PROJECT_RECORD_SIZE);
    plan = take_loaded_record(r, bytes.data(), claimed - 1, host_rate, &host);
    check_record(r, plan);
  }

  // The selection's name buffer, of any content.
  if (!bytes.empty()) {
    size_t before = record_path_length(r);
    bool taken = set_record_path(r, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    check(record_path_length(r) < EFFECT_PATH_SIZE);
    if (!taken) check(record_path_length(r) == before);
  }
  return 0;
}
