// The PE header reader that chooses between loading an effect in the
// editor's process and through the 64-bit helper.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "pe_file.h"
#include "pe_machine.h"

namespace {

// A file of size bytes: "MZ", e_lfanew = at, and "PE\0\0" + machine there.
std::vector<uint8_t> pe_file(uint32_t at, uint16_t machine, size_t size = 512) {
  std::vector<uint8_t> f(size, 0);
  f[0] = 'M';
  f[1] = 'Z';
  for (int i = 0; i < 4; ++i) f[0x3C + i] = static_cast<uint8_t>(at >> (8 * i));
  if (at + 6 <= size) {
    f[at] = 'P';
    f[at + 1] = 'E';
    f[at + 4] = static_cast<uint8_t>(machine);
    f[at + 5] = static_cast<uint8_t>(machine >> 8);
  }
  return f;
}

// What the glue does: the DOS header, then six bytes at its offset.
uint16_t machine_of(const std::vector<uint8_t>& f) {
  if (f.size() < PE_DOS_HEADER_BYTES) return 0;
  int64_t at = pe_header_offset(f.data(), PE_DOS_HEADER_BYTES, f.size());
  if (at < 0) return 0;
  return pe_machine_at(f.data() + at, f.size() - static_cast<size_t>(at) < 6 ? f.size() - at : 6);
}

TEST(PeMachine, ReadsTheMachineOrRefusesBytesThatAreNoPeHeader) {
  EXPECT_EQ(machine_of(pe_file(0x80, PE_MACHINE_I386)), PE_MACHINE_I386);
  EXPECT_EQ(machine_of(pe_file(0x80, PE_MACHINE_AMD64)), PE_MACHINE_AMD64);
  EXPECT_EQ(machine_of(pe_file(0x40, 0xAA64)), 0xAA64);   // another processor: its number
  EXPECT_EQ(machine_of(pe_file(506, PE_MACHINE_AMD64)), PE_MACHINE_AMD64);  // the last place it fits
  EXPECT_EQ(machine_of(pe_file(507, PE_MACHINE_AMD64)), 0);  // its six bytes would end past the file
  EXPECT_EQ(machine_of(pe_file(0xFFFFFFF0u, PE_MACHINE_AMD64)), 0);  // an offset far past the end
  EXPECT_EQ(machine_of(pe_file(0, PE_MACHINE_AMD64)), 0);
  auto no_mz = pe_file(0x80, PE_MACHINE_AMD64);
  no_mz[1] = 'X';
  EXPECT_EQ(machine_of(no_mz), 0);
  auto no_pe = pe_file(0x80, PE_MACHINE_AMD64);
  no_pe[0x82] = 1;  // "PE\1\0"
  EXPECT_EQ(machine_of(no_pe), 0);
  EXPECT_EQ(machine_of(std::vector<uint8_t>(63, 'M')), 0);  // shorter than a DOS header
  EXPECT_EQ(pe_header_offset(nullptr, 64, 512), -1);
  EXPECT_EQ(pe_machine_at(nullptr, 6), 0);
  const uint8_t short_pe[] = {'P', 'E', 0, 0, 0x64};
  EXPECT_EQ(pe_machine_at(short_pe, sizeof short_pe), 0);
}

// The same reader over a file, as the effect host and plughost use it.
TEST(PeMachine, ReadsItFromTheFileOrAnswersZero) {
  const std::string path = testing::TempDir() + "pe_file_test.dll";
  struct Case {
    std::vector<uint8_t> bytes;
    uint16_t machine;
  } cases[] = {
      {pe_file(0x80, PE_MACHINE_AMD64), PE_MACHINE_AMD64},
      {pe_file(0x80, PE_MACHINE_I386), PE_MACHINE_I386},
      {pe_file(507, PE_MACHINE_AMD64), 0},
      {std::vector<uint8_t>(10, 'M'), 0},
      {{}, 0},
  };
  for (const Case& c : cases) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    if (!c.bytes.empty()) fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    fclose(f);
    EXPECT_EQ(pe_file_machine(path.c_str()), c.machine) << c.bytes.size() << " bytes";
  }
  remove(path.c_str());
  EXPECT_EQ(pe_file_machine(path.c_str()), 0);  // no such file
  EXPECT_EQ(pe_file_machine(nullptr), 0);
}

}  // namespace
