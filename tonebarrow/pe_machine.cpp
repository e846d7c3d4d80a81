// The PE header's machine field (pe_machine.h).
#include "pe_machine.h"

namespace {

uint32_t little32(const uint8_t* p) {
  // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would reach
  // the sign bit.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

int64_t pe_header_offset(const uint8_t* dos, size_t n, uint64_t limit) {
  if (!dos || n < PE_DOS_HEADER_BYTES || dos[0] != 'M' || dos[1] != 'Z') return -1;
  uint64_t offset = little32(dos + 0x3C);
  // The sum is 64-bit, so a huge offset cannot wrap past the test. With limit 1000, offset 994 is
  // the last accepted.
  if (offset < 4 || offset + PE_SIGNATURE_BYTES > limit) return -1;
  return static_cast<int64_t>(offset);
}

uint16_t pe_machine_at(const uint8_t* header, size_t n) {
  if (!header || n < PE_SIGNATURE_BYTES) return 0;
  if (header[0] != 'P' || header[1] != 'E' || header[2] != 0 || header[3] != 0) return 0;
  return static_cast<uint16_t>(header[4] | header[5] << 8);
}
