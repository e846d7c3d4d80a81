#include "effect_state.h"

#include <string.h>

#include "crc32.h"

namespace {

const uint8_t magic[4] = {'T', 'B', 'E', 'S'};

void put32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t get32(const uint8_t* p) {
  return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

int32_t get_i32(const uint8_t* p) {
  uint32_t u = get32(p);
  int32_t v;
  memcpy(&v, &u, 4);
  return v;
}

uint32_t bits_of(int32_t v) {
  uint32_t u;
  memcpy(&u, &v, 4);
  return u;
}

// Bytes an extension of n values and c chunk bytes takes; 64-bit so that no
// pair of 32-bit fields can wrap it.
uint64_t extent(uint32_t n, uint32_t c) {
  return EFFECT_STATE_HEADER_SIZE + 4ull * n + c + 4;
}

bool writable(const EffectState& s) {
  return s.num_params <= MAX_SAVED_PARAMS && s.chunk_size <= MAX_EFFECT_CHUNK_SIZE && s.program >= 0 &&
         (s.num_params == 0 || s.params) && (s.chunk_size == 0 || s.chunk);
}

}  // namespace

bool effect_state_needed(const EffectIdentity& e, int32_t program) {
  return e.keeps_chunks || e.num_params > MAX_STORED_PARAMS || (e.num_programs > 1 && program != 0);
}

size_t effect_state_size(const EffectState& s) {
  return writable(s) ? static_cast<size_t>(extent(s.num_params, s.chunk_size)) : 0;
}

size_t write_effect_state(const EffectState& s, void* out, size_t out_size) {
  size_t size = effect_state_size(s);
  if (size == 0 || out_size < size) return 0;
  uint8_t* p = static_cast<uint8_t*>(out);
  memcpy(p, magic, 4);
  put32(p + 4, EFFECT_STATE_VERSION);
  put32(p + 8, bits_of(s.unique_id));
  put32(p + 12, bits_of(s.effect_version));
  put32(p + 16, s.num_params);
  put32(p + 20, bits_of(s.program));
  put32(p + 24, s.chunk_size);
  uint8_t* at = p + EFFECT_STATE_HEADER_SIZE;
  for (uint32_t i = 0; i < s.num_params; ++i, at += 4) {
    uint32_t bits;
    memcpy(&bits, &s.params[i], 4);
    put32(at, bits);
  }
  if (s.chunk_size) memcpy(at, s.chunk, s.chunk_size);
  at += s.chunk_size;
  put32(at, crc32_update(0, p, static_cast<size_t>(at - p)));
  return size;
}

const char* effect_state_status_name(EffectStateStatus s) {
  switch (s) {
    case STATE_OK: return "ok";
    case STATE_TOO_SHORT: return "too short";
    case STATE_BAD_MAGIC: return "wrong magic";
    case STATE_BAD_VERSION: return "unknown version";
    case STATE_TOO_MANY_PARAMS: return "too many parameters";
    case STATE_BAD_PROGRAM: return "negative program";
    case STATE_CHUNK_TOO_LARGE: return "chunk over the limit";
    case STATE_PAST_END: return "a length past the end";
    case STATE_TRAILING_BYTES: return "bytes after the checksum";
    case STATE_BAD_CHECKSUM: return "checksum mismatch";
  }
  return "unknown status";
}

EffectStateStatus parse_effect_state(const void* data, size_t size, EffectStateView& v) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (!p || size < EFFECT_STATE_MIN_SIZE) return STATE_TOO_SHORT;
  if (memcmp(p, magic, 4) != 0) return STATE_BAD_MAGIC;
  if (get32(p + 4) != EFFECT_STATE_VERSION) return STATE_BAD_VERSION;
  uint32_t n = get32(p + 16), c = get32(p + 24);
  int32_t program = get_i32(p + 20);
  if (n > MAX_SAVED_PARAMS) return STATE_TOO_MANY_PARAMS;
  if (program < 0) return STATE_BAD_PROGRAM;
  if (c > MAX_EFFECT_CHUNK_SIZE) return STATE_CHUNK_TOO_LARGE;
  uint64_t need = extent(n, c);
  if (need > size) return STATE_PAST_END;
  if (need < size) return STATE_TRAILING_BYTES;
  size_t body = static_cast<size_t>(need) - 4;
  if (crc32_update(0, p, body) != get32(p + body)) return STATE_BAD_CHECKSUM;
  v.unique_id = get_i32(p + 8);
  v.effect_version = get_i32(p + 12);
  v.program = program;
  v.num_params = n;
  v.params = p + EFFECT_STATE_HEADER_SIZE;
  v.chunk_size = c;
  v.chunk = c ? p + EFFECT_STATE_HEADER_SIZE + 4 * static_cast<size_t>(n) : nullptr;
  return STATE_OK;
}

float state_param(const EffectStateView& v, uint32_t i) {
  uint32_t bits = get32(v.params + 4 * static_cast<size_t>(i));
  float f;
  memcpy(&f, &bits, 4);
  return f;
}

static uint32_t settable(uint32_t saved, int32_t effect_params) {
  uint32_t has = effect_params > 0 ? static_cast<uint32_t>(effect_params) : 0;
  return saved < has ? saved : has;
}

StateRestorePlan plan_state_restore(const void* data, int size, const EffectIdentity& e) {
  StateRestorePlan plan = {};
  plan.record_params = true;
  plan.status = STATE_OK;
  if (!data || size <= PROJECT_RECORD_SIZE) return plan;
  plan.extended = true;
  const uint8_t* ext = static_cast<const uint8_t*>(data) + PROJECT_RECORD_SIZE;
  plan.status = parse_effect_state(ext, static_cast<size_t>(size - PROJECT_RECORD_SIZE), plan.view);
  if (plan.status != STATE_OK) {
    plan.report = true;
    return plan;
  }
  const EffectStateView& v = plan.view;
  uint32_t end = settable(v.num_params, e.num_params);
  if (v.unique_id != e.unique_id) {
    plan.foreign = true;
    plan.report = true;
    plan.param_begin = MAX_STORED_PARAMS;
    plan.param_end = end > MAX_STORED_PARAMS ? end : MAX_STORED_PARAMS;
    return plan;
  }
  plan.record_params = false;
  if (v.chunk_size > 0 && e.keeps_chunks) {
    plan.chunk = v.chunk;
    plan.chunk_size = v.chunk_size;
  } else {
    plan.param_end = end;
  }
  if (v.program < e.num_programs) {
    plan.set_program = true;
    plan.program = v.program;
  }
  return plan;
}
