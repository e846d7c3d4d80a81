// The preset core for preset_layout_check.py, which reads and writes the
// files with a reader of its own:
//   preset_json write DIR   writes each sample through the writer as
//                           DIR/NAME.fxp or .fxb, with DIR/NAME.json saying
//                           what the file must hold
//   preset_json read FILE   prints what the reader makes of FILE as JSON;
//                           exit 1 with the reason on stderr when it refuses
// The JSON comes from the content record, never from the file's bytes.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "preset_file.h"

namespace {

// A value outside the four cases drops past the switch and gives "?", so json_of still gets a
// string to print.
const char* kind_tag(PresetKind k) {
  switch (k) {
    case PRESET_PROGRAM_PARAMS: return "FxCk";
    case PRESET_PROGRAM_CHUNK: return "FPCh";
    case PRESET_BANK_PARAMS: return "FxBk";
    case PRESET_BANK_CHUNK: return "FBCh";
  }
  return "?";
}

// Names and chunks go into the JSON as two lowercase digits a byte, so a quote, a NUL or a byte
// that is not UTF-8 cannot break it: 0x83 0x65 becomes "8365". With n 0 the result is empty.
std::string hex(const void* data, size_t n) {
  std::string s;
  char two[3];
  for (size_t i = 0; i < n; ++i) {
    snprintf(two, sizeof two, "%02x", static_cast<const uint8_t*>(data)[i]);
    s += two;
  }
  return s;
}

// Both write and read print through here, so equal records give equal text.
std::string json_of(const PresetFile& p) {
  // The longest piece, the two counts at eleven characters each, takes 58 characters and a NUL;
  // snprintf would silently cut a longer one.
  char buf[64];
  std::string s = std::string("{\"kind\": \"") + kind_tag(p.kind) + "\"";
  snprintf(buf, sizeof buf, ", \"unique_id\": %d, \"effect_version\": %d", p.unique_id, p.effect_version);
  s += buf;
  snprintf(buf, sizeof buf, ", \"param_count\": %d, \"program_count\": %d", p.param_count, p.program_count);
  s += buf;
  snprintf(buf, sizeof buf, ", \"current_program\": %d, \"programs\": [", p.current_program);
  s += buf;
  for (size_t i = 0; i < p.programs.size(); ++i) {
    s += (i ? ", " : "") + std::string("{\"name\": \"") + hex(p.programs[i].name.data(), p.programs[i].name.size()) +
         "\", \"values\": [";
    // Ten significant digits are one more than a float needs to read back exactly.
    for (size_t k = 0; k < p.programs[i].values.size(); ++k) {
      // %e: -0 keeps its sign in JSON.
      snprintf(buf, sizeof buf, "%s%.9e", k ? ", " : "", double(p.programs[i].values[k]));
      s += buf;
    }
    s += "]}";
  }
  return s + "], \"chunk\": \"" + hex(p.chunk.data(), p.chunk.size()) + "\"}\n";
}

bool write_file(const std::string& path, const void* data, size_t n) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(data, 1, n, f) == n;
  // fclose comes first so the file is closed even after a short write. Its result counts because
  // buffered bytes may fail only when flushed here.
  return fclose(f) == 0 && ok;
}

// Hundredths from 0 to 1 that repeat only after 101 entries: seed 1 gives 0.01, 0.38, 0.75, 0.11.
std::vector<float> ramp(size_t n, unsigned seed) {
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = float((i * 37 + seed) % 101) / 100.0f;
  return v;
}

struct Sample {
  const char* name;
  PresetFile p;
};

// One record is changed step by step and copied into each sample, so a field keeps its last value
// until it is set again; reordering the blocks changes the samples.
std::vector<Sample> samples() {
  std::vector<Sample> out;
  PresetFile p;
  p.unique_id = 0x54624368;  // 'TbCh'
  p.effect_version = 1200;

  p.kind = PRESET_PROGRAM_PARAMS;
  p.param_count = 300;
  p.programs = {{"Three hundred", ramp(300, 1)}};
  p.programs[0].values[0] = -0.0f;
  p.programs[0].values[1] = 1e-30f;
  out.push_back({"program_params", p});

  p.kind = PRESET_PROGRAM_CHUNK;
  p.param_count = 2;
  p.programs = {{"abcdefghijklmnopqrstuvwxyz01", {}}};  // a name filling its field
  p.chunk.resize(1000);
  // 7 is odd, so the 1000 bytes run through all 256 values: 0, 7, 14, and at i = 37 259 wraps to
  // 3.
  for (size_t i = 0; i < p.chunk.size(); ++i) p.chunk[i] = uint8_t(i * 7);
  out.push_back({"program_chunk", p});

  p.kind = PRESET_BANK_PARAMS;
  p.chunk.clear();
  p.param_count = 5;
  p.program_count = 4;
  p.current_program = 2;
  p.programs.clear();
  // The index is also the seed, so each program starts differently (0.00, 0.01, 0.02, 0.03) and a
  // swap would show.
  for (unsigned i = 0; i < 4; ++i) p.programs.push_back({"Prog " + std::to_string(i), ramp(5, i)});
  p.programs[3].name = "\x83\x65\x83\x58\x83\x67";  // ANSI bytes as an effect gives them
  out.push_back({"bank_params", p});
  p.current_program = -1;
  out.push_back({"bank_params_v1", p});

  p.kind = PRESET_BANK_CHUNK;
  p.param_count = 0;
  p.program_count = 128;
  p.current_program = 127;
  p.programs.clear();
  // 70000 does not fit in 16 bits and is more than read_file takes in one fread.
  p.chunk.assign(70000, 0xC3);
  out.push_back({"bank_chunk", p});

  p.kind = PRESET_PROGRAM_PARAMS;
  p.param_count = 0;
  p.program_count = 0;  // a program file has neither
  p.current_program = -1;
  p.programs = {{"", {}}};
  p.chunk.clear();
  out.push_back({"program_empty", p});
  return out;
}

// Stops at the first failure and leaves the files already written. The directory must exist, as
// fopen does not create it.
int write_samples(const std::string& dir) {
  for (const Sample& s : samples()) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!preset_file_bytes(s.p, bytes, why)) {
      fprintf(stderr, "preset_json: %s: %s\n", s.name, why.c_str());
      return 1;
    }
    std::string base = dir + "/" + s.name, json = json_of(s.p);
    if (!write_file(base + (preset_is_bank(s.p.kind) ? ".fxb" : ".fxp"), bytes.data(), bytes.size()) ||
        !write_file(base + ".json", json.data(), json.size())) {
      fprintf(stderr, "preset_json: cannot write %s\n", base.c_str());
      return 1;
    }
  }
  return 0;
}

// The result is the exit status: 2 when the file cannot be opened, 1 when its content is refused,
// with stdout left empty in both cases.
int read_file(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) {
    fprintf(stderr, "preset_json: cannot open %s\n", path);
    return 2;
  }
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  fclose(f);
  PresetFile p;
  std::string why;
  if (!preset_from_bytes(bytes.data(), bytes.size(), p, why)) {
    fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  fputs(json_of(p).c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && !strcmp(argv[1], "write")) return write_samples(argv[2]);
  if (argc == 3 && !strcmp(argv[1], "read")) return read_file(argv[2]);
  fprintf(stderr, "usage: preset_json write DIR | read FILE\n");
  return 2;
}
