// plughost's VST 2 preset reader over arbitrary bytes: it must answer
// without reading outside them, in one line; what it accepts must keep the
// rules it promises, be written again to a file of the same size that reads
// back the same, and the import check must agree with it.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "headless/preset_file.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

bool starts(const std::string& s, const char* prefix) { return s.compare(0, strlen(prefix), prefix) == 0; }

void check_content(const PresetFile& p) {
  const bool bank = preset_is_bank(p.kind), chunk = preset_is_chunk(p.kind);
  check(p.param_count >= 0 && uint32_t(p.param_count) <= PRESET_MAX_PARAMS);
  check(p.chunk.size() <= PRESET_MAX_CHUNK_BYTES && (chunk || p.chunk.empty()));
  if (bank) {
    check(p.program_count >= 0 && uint32_t(p.program_count) <= PRESET_MAX_PROGRAMS);
    check(p.current_program >= -1 && p.current_program < (p.program_count > 0 ? p.program_count : 1));
  } else {
    check(p.program_count == 0 && p.current_program == -1);
  }
  size_t programs = p.kind == PRESET_BANK_PARAMS ? size_t(p.program_count) : p.kind == PRESET_BANK_CHUNK ? 0 : 1;
  check(p.programs.size() == programs);
  for (const PresetProgram& prog : p.programs) {
    check(prog.name.size() <= PRESET_NAME_BYTES && prog.name.find('\0') == std::string::npos);
    check(chunk ? prog.values.empty() : prog.values.size() == size_t(p.param_count));
    for (float v : prog.values) check(v >= 0.0f && v <= 1.0f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A buffer of exactly the input's size, so one byte too many is caught.
  std::vector<uint8_t> bytes(data, data + size);
  const uint8_t* at = bytes.empty() ? nullptr : bytes.data();
  PresetFile p;
  std::string why;
  bool ok = preset_from_bytes(at, size, p, why);

  // The import check: a target made from the input's last bytes, sometimes
  // the file's own effect.
  uint8_t t = size ? data[size - 1] : 0;
  PresetTarget target = {t & 1 ? p.unique_id : int32_t(0x41424344), t >> 3, (t & 2) != 0, (t & 4) != 0};
  PresetFile taken;
  std::string taken_why;
  bool took = preset_for_effect(at, size, target, taken, taken_why);

  if (!ok) {
    check(!why.empty() && why.find('\n') == std::string::npos);
    check(starts(why, "damaged: ") || starts(why, "not a VST 2 preset file") || starts(why, "too large: "));
    check(!took && taken_why == why);
    return 0;
  }
  check_content(p);

  std::vector<uint8_t> again;
  std::string write_why;
  check(preset_file_bytes(p, again, write_why));
  check(again.size() == size);  // sizes follow from the content alone
  PresetFile back;
  check(preset_from_bytes(again.data(), again.size(), back, why));
  check(preset_files_equal(p, back));

  if (took) {
    check(taken.unique_id == target.unique_id && preset_is_bank(taken.kind) == target.bank);
    check(target.keeps_chunks || !preset_is_chunk(taken.kind));
    for (const PresetProgram& prog : taken.programs) check(prog.values.size() <= size_t(target.param_count));
  } else {
    check(!taken_why.empty() && taken_why.find('\n') == std::string::npos);
  }
  return 0;
}
