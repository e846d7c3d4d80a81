// tonebarrow's project record and its saved effect state, laid out here
// from the published tables (not from tonebarrow's headers), so the tests
// check plughost's bytes against the layout itself.
#pragma once
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

// The 784 bytes.
struct Record {
  std::string path;
  std::vector<float> values;
  float rate = 0;
  int32_t block = 0;
};

inline std::vector<uint8_t> record_bytes(const Record& r) {
  std::vector<uint8_t> b(784, 0);
  memcpy(b.data(), r.path.data(), r.path.size());
  b[261] = static_cast<uint8_t>(r.values.size());
  if (!r.values.empty()) memcpy(b.data() + 264, r.values.data(), 4 * r.values.size());
  memcpy(b.data() + 776, &r.rate, 4);
  memcpy(b.data() + 780, &r.block, 4);
  return b;
}

// The first 784 bytes of b; an empty path when b is shorter.
inline Record record_of(const std::vector<uint8_t>& b) {
  Record r;
  if (b.size() < 784) return r;
  r.path = std::string(reinterpret_cast<const char*>(b.data()), strnlen(reinterpret_cast<const char*>(b.data()), 260));
  r.values.resize(b[261]);
  if (!r.values.empty()) memcpy(r.values.data(), b.data() + 264, 4 * r.values.size());
  memcpy(&r.rate, b.data() + 776, 4);
  memcpy(&r.block, b.data() + 780, 4);
  return r;
}

// The saved state after the 784 bytes: "TBES", version 1, uniqueID, the
// effect's version, n, program, chunk size, n floats, the chunk, CRC-32.
struct SavedState {
  int32_t unique_id = 0;
  int32_t effect_version = 1;
  int32_t program = 0;
  std::vector<float> values;
  std::vector<uint8_t> chunk;
};

inline uint32_t crc32_of(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

inline void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

inline std::vector<uint8_t> state_bytes(const SavedState& s) {
  std::vector<uint8_t> b = {'T', 'B', 'E', 'S'};
  put32(b, 1);
  put32(b, static_cast<uint32_t>(s.unique_id));
  put32(b, static_cast<uint32_t>(s.effect_version));
  put32(b, static_cast<uint32_t>(s.values.size()));
  put32(b, static_cast<uint32_t>(s.program));
  put32(b, static_cast<uint32_t>(s.chunk.size()));
  for (float v : s.values) {
    uint32_t u;
    memcpy(&u, &v, 4);
    put32(b, u);
  }
  b.insert(b.end(), s.chunk.begin(), s.chunk.end());
  put32(b, crc32_of(b.data(), b.size()));
  return b;
}

inline std::vector<uint8_t> record_with_state(const Record& r, const SavedState& s) {
  std::vector<uint8_t> b = record_bytes(r), e = state_bytes(s);
  b.insert(b.end(), e.begin(), e.end());
  return b;
}

// The saved state of b, checked field by field against the layout; false
// when b is 784 bytes or its state is not whole.
inline bool state_of(const std::vector<uint8_t>& b, SavedState& s) {
  if (b.size() < 784 + 32) return false;
  const uint8_t* p = b.data() + 784;
  const size_t size = b.size() - 784;
  if (memcmp(p, "TBES", 4) != 0 || get32(p + 4) != 1) return false;
  const uint32_t n = get32(p + 16), c = get32(p + 24);
  if (28ull + 4ull * n + c + 4 != size || get32(p + size - 4) != crc32_of(p, size - 4)) return false;
  s.unique_id = static_cast<int32_t>(get32(p + 8));
  s.effect_version = static_cast<int32_t>(get32(p + 12));
  s.program = static_cast<int32_t>(get32(p + 20));
  s.values.resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t u = get32(p + 28 + 4 * i);
    memcpy(&s.values[i], &u, 4);
  }
  s.chunk.assign(p + 28 + 4 * n, p + 28 + 4 * n + c);
  return true;
}
