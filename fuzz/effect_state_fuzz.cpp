// The saved effect state after tonebarrow's project record: any bytes as
// the extension, once as they come and once resealed (the last four bytes
// made the CRC-32 of the rest, so the checks behind the checksum are
// reached too). Whatever parses must lie inside the bytes, be within the
// limits, and write back to exactly the same bytes; a load's plan must
// only point into the host's data and never ask for more values than both
// sides have.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "crc32.h"
#include "effect_state.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void check_view(const std::vector<uint8_t>& b, const EffectStateView& v) {
  const uint8_t* begin = b.data();
  const uint8_t* end = begin + b.size();
  check(v.num_params <= MAX_SAVED_PARAMS && v.chunk_size <= MAX_EFFECT_CHUNK_SIZE && v.program >= 0);
  check(v.params >= begin && v.params + 4 * static_cast<size_t>(v.num_params) <= end);
  check((v.chunk == nullptr) == (v.chunk_size == 0));
  if (v.chunk) check(v.chunk >= begin && v.chunk + v.chunk_size + 4 <= end);

  std::vector<float> params(v.num_params);
  for (uint32_t i = 0; i < v.num_params; ++i) params[i] = state_param(v, i);
  EffectState s = {v.unique_id, v.effect_version, v.program, v.num_params, params.data(), v.chunk_size, v.chunk};
  check(effect_state_size(s) == b.size());
  std::vector<uint8_t> again(b.size());
  check(write_effect_state(s, again.data(), again.size()) == b.size());
  check(again == b);
  check(write_effect_state(s, again.data(), again.size() - 1) == 0);
}

void check_plan(const std::vector<uint8_t>& ext, const EffectIdentity& e) {
  std::vector<uint8_t> data(PROJECT_RECORD_SIZE, 0);
  data.insert(data.end(), ext.begin(), ext.end());
  StateRestorePlan p = plan_state_restore(data.data(), static_cast<int>(data.size()), e);
  check(p.extended == !ext.empty());
  check(p.report == (p.extended && (p.status != STATE_OK || p.foreign)));
  if (p.status != STATE_OK || !p.extended) {
    check(p.record_params && !p.chunk && !p.set_program && p.param_begin == p.param_end);
    return;
  }
  check(p.param_begin <= p.param_end);
  if (p.param_end > p.param_begin) {
    check(p.param_end <= p.view.num_params);
    check(e.num_params >= 0 && p.param_end <= static_cast<uint32_t>(e.num_params));
  }
  if (p.chunk) {
    check(!p.foreign && e.keeps_chunks && p.param_begin == p.param_end);
    check(p.chunk >= data.data() && p.chunk + p.chunk_size <= data.data() + data.size());
  }
  if (p.set_program) check(!p.foreign && p.program >= 0 && p.program < e.num_programs);
}

void run(const std::vector<uint8_t>& b, size_t seed) {
  EffectStateView v;
  if (parse_effect_state(b.data(), b.size(), v) == STATE_OK) check_view(b, v);
  int32_t id = b.size() >= 12 ? static_cast<int32_t>(b[8] | b[9] << 8 | b[10] << 16 | uint32_t(b[11]) << 24) : 0;
  EffectIdentity e = {id, 1, static_cast<int32_t>(seed % 400) - 1, static_cast<int32_t>(seed % 7),
                      (seed & 1) != 0};
  check_plan(b, e);  // the same uniqueID
  e.unique_id ^= 1;
  check_plan(b, e);  // another
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The bytes in a buffer of exactly their size, so one byte too many is caught.
  std::vector<uint8_t> b(data, data + size);
  run(b, size);
  if (size >= 4) {
    uint32_t crc = crc32_update(0, b.data(), size - 4);
    for (int k = 0; k < 4; ++k) b[size - 4 + k] = static_cast<uint8_t>(crc >> (8 * k));
    run(b, size + 1);
  }
  return 0;
}
