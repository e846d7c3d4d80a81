/*
 * Turns the bytes of a VST 2 preset, a program (.fxp) or a bank (.fxb), into a PresetFile and
 * back, refusing with a one-line reason whatever does not fit. Reading goes from preset_from_bytes
 * to read_preset, which checks the head and gives a Cursor over the rest to take_program or
 * take_bank; they consume it in file order, and bytes left over are an error. Writing runs
 * check_shape and check_content first, then lays out the same fields with the put_ functions.
 * preset_for_effect reads and then fits the result to one effect. On failure the caller's out
 * stays as it was.
 */
#include "preset_file.h"

#include <stdio.h>
#include <string.h>

namespace {

// The array type takes exactly four characters and their terminator. "CcnK" becomes 0x43636E4B,
// the same number be32 gets from those four bytes in a file, so magics compare as plain integers.
constexpr uint32_t fourcc(const char (&s)[5]) {
  // Through uint8_t first: a signed char of 0x80 or more would otherwise sign-extend over the
  // higher bytes.
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
         uint32_t(uint8_t(s[3]));
}
constexpr uint32_t MAGIC_ROOT = fourcc("CcnK"), MAGIC_PROGRAM_PARAMS = fourcc("FxCk"),
                   MAGIC_PROGRAM_CHUNK = fourcc("FPCh"), MAGIC_BANK_PARAMS = fourcc("FxBk"),
                   MAGIC_BANK_CHUNK = fourcc("FBCh");

// chunkMagic, byteSize, fxMagic, version, fxID, fxVersion, numParams or
// numPrograms: the head every record starts with.
enum : size_t { HEAD_BYTES = 28, BANK_RESERVED_BYTES = 128, PROGRAM_RECORD_MIN = HEAD_BYTES + PRESET_NAME_BYTES };

// The format is big-endian; reading byte by byte works at any alignment and on any host byte
// order. Widening before the shift keeps a first byte of 0x80 or more out of an int's sign bit.
uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// What is left of the file; every take checks it first.
struct Cursor {
  const uint8_t* p;
  size_t left;
};

// Returns where the n bytes start and steps past them, or nullptr with the cursor unmoved, so an
// error text can still report c.left. Taking 0 bytes at the very end succeeds.
const uint8_t* take(Cursor& c, size_t n) {
  // Compared as a count, never as p + n, which could run past the buffer for a size claimed by the
  // file.
  if (c.left < n) return nullptr;
  const uint8_t* at = c.p;
  c.p += n;
  c.left -= n;
  return at;
}

// A field read from the file, shown as the int32 it is declared as.
std::string field(uint32_t v) { return std::to_string(static_cast<int32_t>(v)); }
std::string num(size_t v) { return std::to_string(v); }

// Whether all four bytes can stand between apostrophes: visible ASCII or a space, and no
// apostrophe, which would end the quotation early.
bool printable(uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    unsigned ch = (v >> shift) & 0xFF;
    if (ch < 0x20 || ch > 0x7E || ch == '\'') return false;
  }
  return true;
}

// Only for a value that printable accepts: a zero byte would end the text early. The seven chars
// are two apostrophes, four characters and the terminator.
std::string quoted(uint32_t v) {
  char s[7] = {'\'', char(v >> 24), char(v >> 16), char(v >> 8), char(v), '\'', 0};
  return s;
}

// For a magic that may be garbage: 'FxCk' when it can be read, else hex such as 0x00000001. Eleven
// chars hold "0x", eight digits and the terminator.
std::string magic_text(uint32_t v) {
  if (printable(v)) return quoted(v);
  char hex[11];
  snprintf(hex, sizeof hex, "0x%08X", unsigned(v));
  return hex;
}

// Reasons are plain here; the reader's all start "damaged: " (it adds that).
bool fail(std::string& why, const std::string& text) {
  why = text;
  return false;
}

// where is the start of the sentence and brings its own trailing space ("it ", "program 3 "), as
// it does for take_values.
bool known_version(uint32_t version, const std::string& where, std::string& why) {
  if (version == 1 || version == 2) return true;
  return fail(why, where + "has format version " + field(version) + ", not 1 or 2");
}

// A name that fills the whole field has no terminator, so the length is bounded by the field and
// not left to strlen.
std::string name_of(const uint8_t* p) {
  size_t n = 0;
  while (n < PRESET_NAME_BYTES && p[n]) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// numParams floats; the count is checked against the limit and the bytes
// left before anything is allocated.
bool take_values(Cursor& c, uint32_t count, const std::string& where, std::vector<float>& out, std::string& why) {
  if (count > PRESET_MAX_PARAMS)
    return fail(why, where + "claims " + field(count) + " parameters, over the " + std::to_string(PRESET_MAX_PARAMS) +
                         " read here");
  // Multiplied only after the limit check: in a 32-bit size_t, 0x40000001 times 4 would wrap to 4
  // and pass for a tiny record.
  const uint8_t* p = take(c, size_t(count) * 4);
  if (!p)
    return fail(why, where + "claims " + field(count) + " parameters, but only " + num(c.left) + " bytes follow");
  out.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    // The float's bits are moved as an integer, which puts the bytes in host order without
    // changing the value; a NaN arrives here intact and is refused later by check_content.
    uint32_t bits = be32(p + 4 * i);
    memcpy(&out[i], &bits, 4);
  }
  return true;
}

// A chunk is a 32-bit size and then that many bytes, kept unread. A size of 0 is accepted and
// gives an empty chunk. The size is checked against the limit and against the bytes left before
// out grows.
bool take_chunk(Cursor& c, std::vector<uint8_t>& out, std::string& why) {
  const uint8_t* p = take(c, 4);
  if (!p) return fail(why, "it ends before its chunk's size");
  uint32_t n = be32(p);
  if (n > PRESET_MAX_CHUNK_BYTES)
    return fail(why, "a chunk of " + field(n) + " bytes, over the 64 MB read here");
  p = take(c, n);
  if (!p) return fail(why, "a chunk of " + field(n) + " bytes, but only " + num(c.left) + " bytes follow");
  out.assign(p, p + n);
  return true;
}

// One 'FxCk' record of a bank, checked against the bank and its first program.
bool take_bank_program(Cursor& c, size_t index, PresetFile& bank, std::string& why) {
  const std::string where = "program " + num(index) + " ";
  // Head and name are taken in one step, so the fixed offsets below (8 kind, 12 version, 16 id, 24
  // count) all lie within checked bytes.
  const uint8_t* h = take(c, PROGRAM_RECORD_MIN);
  if (!h) return fail(why, where + "ends within its header");
  if (be32(h) != MAGIC_ROOT) return fail(why, where + "does not start with 'CcnK'");
  if (be32(h + 8) != MAGIC_PROGRAM_PARAMS)
    return fail(why, where + "is " + magic_text(be32(h + 8)) + ", not a program of parameters ('FxCk')");
  if (!known_version(be32(h + 12), where, why)) return false;
  if (static_cast<int32_t>(be32(h + 16)) != bank.unique_id)
    return fail(why, where + "is for uniqueID " + preset_id_text(static_cast<int32_t>(be32(h + 16))) +
                         ", the bank for " + preset_id_text(bank.unique_id));
  uint32_t count = be32(h + 24);
  // Program 0 sets the bank's parameter count, since a bank's own head counts programs instead;
  // each later record must repeat it.
  if (index > 0 && static_cast<int32_t>(count) != bank.param_count)
    return fail(why, where + "holds " + field(count) + " parameters, program 0 holds " + std::to_string(bank.param_count));
  PresetProgram prog;
  prog.name = name_of(h + HEAD_BYTES);
  if (!take_values(c, count, where, prog.values, why)) return false;
  // A record's size field leaves out the magic and itself, hence the 8: with 3 parameters it must
  // be PROGRAM_RECORD_MIN - 8 + 12. Checked after take_values, which has by then bounded count and
  // found its bytes present.
  uint32_t byte_size = be32(h + 4), want = uint32_t(PROGRAM_RECORD_MIN - 8) + 4 * count;
  if (byte_size != want)
    return fail(why, where + "says " + field(byte_size) + " bytes follow its size, its parameters take " + field(want));
  bank.param_count = static_cast<int32_t>(count);
  bank.programs.push_back(std::move(prog));
  return true;
}

// The body of a single program: its name, then either values or a chunk. Both kinds end with
// exactly one entry in programs, which check_shape also demands before writing; for a chunk its
// values stay empty.
bool take_program(Cursor& c, uint32_t count, PresetFile& p, std::string& why) {
  const uint8_t* name = take(c, PRESET_NAME_BYTES);
  if (!name) return fail(why, "it ends within its program name");
  p.programs.resize(1);
  p.programs[0].name = name_of(name);
  if (p.kind == PRESET_PROGRAM_CHUNK) {
    // No values follow the name in this kind, so take_values never sees the count and the limit
    // has to be applied here.
    if (count > PRESET_MAX_PARAMS)
      return fail(why, "it claims " + field(count) + " parameters, over the " + std::to_string(PRESET_MAX_PARAMS) +
                           " read here");
    p.param_count = static_cast<int32_t>(count);
    return take_chunk(c, p.chunk, why);
  }
  if (!take_values(c, count, "it ", p.programs[0].values, why)) return false;
  p.param_count = static_cast<int32_t>(count);
  return true;
}

bool take_bank(Cursor& c, uint32_t version, uint32_t count, PresetFile& p, std::string& why) {
  const uint8_t* reserved = take(c, BANK_RESERVED_BYTES);
  if (!reserved) return fail(why, "it ends within its header");
  // Version 2 keeps the current program in the first four of the reserved bytes. For version 1
  // those bytes are skipped unread and the field keeps its initial value.
  if (version >= 2) p.current_program = static_cast<int32_t>(be32(reserved));
  if (count > PRESET_MAX_PROGRAMS)
    return fail(why, "it claims " + field(count) + " programs, over the " + std::to_string(PRESET_MAX_PROGRAMS) +
                         " read here");
  p.program_count = static_cast<int32_t>(count);
  // A chunk bank has no program records: programs stays empty although program_count is set.
  if (p.kind == PRESET_BANK_CHUNK) return take_chunk(c, p.chunk, why);
  // Each program needs at least a head and a name, so a count the file has no room for is refused
  // before reserve allocates for it.
  if (size_t(count) * PROGRAM_RECORD_MIN > c.left)
    return fail(why, "it claims " + field(count) + " programs, but only " + num(c.left) + " bytes follow");
  p.programs.reserve(count);
  for (uint32_t i = 0; i < count; ++i)
    if (!take_bank_program(c, i, p, why)) return false;
  return true;
}

bool in_unit_range(float v) { return v >= 0.0f && v <= 1.0f; }  // false for NaN too

// The rules on content both directions hold: values a host may hand an
// effect, a current program the bank has.
bool check_content(const PresetFile& p, std::string& why) {
  for (size_t i = 0; i < p.programs.size(); ++i)
    for (size_t k = 0; k < p.programs[i].values.size(); ++k)
      if (!in_unit_range(p.programs[i].values[k])) {
        char v[32];
        snprintf(v, sizeof v, "%g", double(p.programs[i].values[k]));
        std::string where = preset_is_bank(p.kind) ? " of program " + num(i) : "";
        return fail(why, "parameter " + num(k) + where + " is " + v + ", outside 0 to 1");
      }
  // -1 (also as a version 2 file's field) says nothing; an empty bank's is 0.
  const int32_t programs = p.program_count > 0 ? p.program_count : 1;
  // In a bank of 16, 0 to 15 and -1 pass, 16 and -2 do not; in an empty bank only 0 and -1 pass.
  if (preset_is_bank(p.kind) && p.current_program != -1 && (p.current_program < 0 || p.current_program >= programs))
    return fail(why, "its current program is " + std::to_string(p.current_program) + " of " +
                         std::to_string(p.program_count));
  return true;
}

// The writer's view of a well-formed content: what the reader would have
// made of the file it writes.
bool check_shape(const PresetFile& p, std::string& why) {
  const bool bank = preset_is_bank(p.kind);
  if (p.param_count < 0 || uint32_t(p.param_count) > PRESET_MAX_PARAMS)
    return fail(why, "a count of " + std::to_string(p.param_count) + " parameters");
  if (bank && (p.program_count < 0 || uint32_t(p.program_count) > PRESET_MAX_PROGRAMS))
    return fail(why, "a count of " + std::to_string(p.program_count) + " programs");
  if (preset_is_chunk(p.kind) && p.chunk.size() > PRESET_MAX_CHUNK_BYTES)
    return fail(why, "a chunk of " + num(p.chunk.size()) + " bytes, over the 64 MB read here");
  // A parameter bank needs one entry per program, a chunk bank none, and a single program of
  // either kind exactly one.
  size_t want = p.kind == PRESET_BANK_PARAMS ? size_t(p.program_count) : p.kind == PRESET_BANK_CHUNK ? 0 : 1;
  if (p.programs.size() != want)
    return fail(why, num(p.programs.size()) + " programs given for " + num(want));
  // A chunk program is exempt: its param_count is only the number stated in the head, with no
  // values to match it.
  if (p.kind != PRESET_PROGRAM_CHUNK)
    for (size_t i = 0; i < p.programs.size(); ++i)
      if (p.programs[i].values.size() != size_t(p.param_count))
        return fail(why, "program " + num(i) + " holds " + num(p.programs[i].values.size()) +
                             " parameters, not " + std::to_string(p.param_count));
  return true;
}

// Has to agree with the put_ calls in preset_file_bytes, because the file's size field is derived
// from it and the reader refuses a mismatch. Two programs of 3 parameters give 28 + 128 + 2 *
// (PROGRAM_RECORD_MIN + 12). Computed in 64 bits so that large counts reach the limit check
// without wrapping.
uint64_t written_size(const PresetFile& p) {
  switch (p.kind) {
    case PRESET_PROGRAM_PARAMS: return PROGRAM_RECORD_MIN + 4ull * p.param_count;
    case PRESET_PROGRAM_CHUNK: return PROGRAM_RECORD_MIN + 4ull + p.chunk.size();
    case PRESET_BANK_PARAMS:
      return HEAD_BYTES + BANK_RESERVED_BYTES + uint64_t(p.program_count) * (PROGRAM_RECORD_MIN + 4ull * p.param_count);
    case PRESET_BANK_CHUNK: return HEAD_BYTES + BANK_RESERVED_BYTES + 4ull + p.chunk.size();
  }
  return 0;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  out.insert(out.end(), b, b + 4);
}

// count is the number of parameters for a program and of programs for a bank. The records inside a
// bank pass the same p, so they carry the bank's uniqueID, as take_bank_program requires.
void put_head(std::vector<uint8_t>& out, uint32_t byte_size, uint32_t magic, uint32_t version, const PresetFile& p,
              uint32_t count) {
  put32(out, MAGIC_ROOT);
  put32(out, byte_size);
  put32(out, magic);
  put32(out, version);
  put32(out, uint32_t(p.unique_id));
  put32(out, uint32_t(p.effect_version));
  put32(out, count);
}

// Zero-padded to the field's width and cut there without a terminator, as name_of expects. A
// longer name, or one with a zero byte inside, therefore reads back shorter than it was given.
void put_name(std::vector<uint8_t>& out, const std::string& name) {
  uint8_t field[PRESET_NAME_BYTES] = {};
  for (size_t i = 0; i < name.size() && i < PRESET_NAME_BYTES && name[i]; ++i) field[i] = uint8_t(name[i]);
  out.insert(out.end(), field, field + PRESET_NAME_BYTES);
}

void put_values(std::vector<uint8_t>& out, const std::vector<float>& values) {
  for (float v : values) {
    uint32_t bits;
    memcpy(&bits, &v, 4);
    put32(out, bits);
  }
}

void put_chunk(std::vector<uint8_t>& out, const std::vector<uint8_t>& chunk) {
  put32(out, uint32_t(chunk.size()));
  out.insert(out.end(), chunk.begin(), chunk.end());
}

}  // namespace

bool preset_is_bank(PresetKind kind) { return kind == PRESET_BANK_PARAMS || kind == PRESET_BANK_CHUNK; }
bool preset_is_chunk(PresetKind kind) { return kind == PRESET_PROGRAM_CHUNK || kind == PRESET_BANK_CHUNK; }

PresetKind preset_kind_for(bool bank, bool keeps_chunks) {
  if (bank) return keeps_chunks ? PRESET_BANK_CHUNK : PRESET_BANK_PARAMS;
  return keeps_chunks ? PRESET_PROGRAM_CHUNK : PRESET_PROGRAM_PARAMS;
}

// An id of 0x41424344 shows as 'ABCD', one of 5 as the signed number 5.
std::string preset_id_text(int32_t unique_id) {
  return printable(uint32_t(unique_id)) ? quoted(uint32_t(unique_id)) : std::to_string(unique_id);
}

namespace {

bool read_preset(const uint8_t* data, size_t size, PresetFile& out, std::string& why) {
  if (size < HEAD_BYTES) return fail(why, "it ends within its header (" + num(size) + " bytes)");
  uint32_t byte_size = be32(data + 4);
  // The field counts what follows it, so a 100-byte file must say 92. The check above has made
  // sure that size - 8 cannot wrap.
  if (byte_size != size - 8)
    return fail(why, "its size field says " + field(byte_size) + " bytes follow it, the file has " + num(size - 8));
  // Filled locally and moved to out only once every check has passed, so a damaged file leaves no
  // half-read preset behind.
  PresetFile p;
  switch (be32(data + 8)) {
    case MAGIC_PROGRAM_PARAMS: p.kind = PRESET_PROGRAM_PARAMS; break;
    case MAGIC_PROGRAM_CHUNK: p.kind = PRESET_PROGRAM_CHUNK; break;
    case MAGIC_BANK_PARAMS: p.kind = PRESET_BANK_PARAMS; break;
    case MAGIC_BANK_CHUNK: p.kind = PRESET_BANK_CHUNK; break;
    default:
      return fail(why, "unknown kind " + magic_text(be32(data + 8)) + " (not FxCk, FPCh, FxBk or FBCh)");
  }
  uint32_t version = be32(data + 12);
  if (!known_version(version, "it ", why)) return false;
  p.unique_id = static_cast<int32_t>(be32(data + 16));
  p.effect_version = static_cast<int32_t>(be32(data + 20));
  uint32_t count = be32(data + 24);
  Cursor c{data + HEAD_BYTES, size - HEAD_BYTES};
  bool ok = preset_is_bank(p.kind) ? take_bank(c, version, count, p, why) : take_program(c, count, p, why);
  if (!ok) return false;
  // The size field can match the file while the content ends sooner, for instance when a chunk's
  // own size is too small.
  if (c.left) return fail(why, num(c.left) + " bytes follow its content");
  if (!check_content(p, why)) return false;
  out = std::move(p);
  return true;
}

}  // namespace

bool preset_from_bytes(const uint8_t* data, size_t size, PresetFile& out, std::string& why) {
  if (size > PRESET_MAX_FILE_BYTES) {
    why = "too large: " + num(size) + " bytes, over the 64 MB a preset file may have here";
    return false;
  }
  // Files without the magic are told apart from damaged presets, so this reason goes without the
  // "damaged: " prefix. The length test comes first because be32 reads four bytes.
  if (size < 4 || be32(data) != MAGIC_ROOT) {
    why = "not a VST 2 preset file: it does not start with 'CcnK'";
    return false;
  }
  if (read_preset(data, size, out, why)) return true;
  why = "damaged: " + why;
  return false;
}

bool preset_file_bytes(const PresetFile& p, std::vector<uint8_t>& out, std::string& why) {
  if (!check_shape(p, why) || !check_content(p, why)) return false;
  uint64_t size = written_size(p);
  if (size > PRESET_MAX_FILE_BYTES) {
    why = "too large: " + std::to_string(size) + " bytes, over the 64 MB a preset file may have here";
    return false;
  }
  out.clear();
  out.reserve(size_t(size));
  const uint32_t byte_size = uint32_t(size - 8);
  switch (p.kind) {
    case PRESET_PROGRAM_PARAMS:
      put_head(out, byte_size, MAGIC_PROGRAM_PARAMS, 1, p, uint32_t(p.param_count));
      put_name(out, p.programs[0].name);
      put_values(out, p.programs[0].values);
      break;
    case PRESET_PROGRAM_CHUNK:
      put_head(out, byte_size, MAGIC_PROGRAM_CHUNK, 1, p, uint32_t(p.param_count));
      put_name(out, p.programs[0].name);
      put_chunk(out, p.chunk);
      break;
    case PRESET_BANK_PARAMS:
    case PRESET_BANK_CHUNK: {
      const bool chunk = p.kind == PRESET_BANK_CHUNK;
      // The version follows from the content: 2 when there is a current program to store, else 1,
      // whose reserved bytes are all zero. A version 2 bank read with -1 is therefore written back
      // as version 1.
      put_head(out, byte_size, chunk ? MAGIC_BANK_CHUNK : MAGIC_BANK_PARAMS, p.current_program >= 0 ? 2 : 1, p,
               uint32_t(p.program_count));
      put32(out, p.current_program >= 0 ? uint32_t(p.current_program) : 0);
      // The current program took 4 of the 128 reserved bytes; the other 124 are zeros.
      out.resize(out.size() + BANK_RESERVED_BYTES - 4, 0);
      if (chunk) {
        put_chunk(out, p.chunk);
        break;
      }
      // The same sum take_bank_program checks as want. Every record has the same size, since
      // check_shape has found param_count values in each program.
      const uint32_t record_size = uint32_t(PROGRAM_RECORD_MIN - 8) + 4 * uint32_t(p.param_count);
      for (const PresetProgram& prog : p.programs) {
        put_head(out, record_size, MAGIC_PROGRAM_PARAMS, 1, p, uint32_t(p.param_count));
        put_name(out, prog.name);
        put_values(out, prog.values);
      }
      break;
    }
  }
  return true;
}

// Equal means every field and every bit of the values, which is stricter than comparing floats:
// 0.0 and -0.0 differ here, though both lie in the allowed range.
bool preset_files_equal(const PresetFile& a, const PresetFile& b) {
  if (a.kind != b.kind || a.unique_id != b.unique_id || a.effect_version != b.effect_version ||
      a.param_count != b.param_count || a.program_count != b.program_count ||
      a.current_program != b.current_program || a.chunk != b.chunk || a.programs.size() != b.programs.size())
    return false;
  for (size_t i = 0; i < a.programs.size(); ++i) {
    const PresetProgram &x = a.programs[i], &y = b.programs[i];
    if (x.name != y.name || x.values.size() != y.values.size()) return false;
    // An empty vector's data() may be null, which memcmp must not be given even for 0 bytes.
    if (!x.values.empty() && memcmp(x.values.data(), y.values.data(), x.values.size() * sizeof(float)) != 0)
      return false;
  }
  return true;
}

// Accepts a preset only for the same uniqueID and the same extent (bank or program). A chunk also
// needs an effect that keeps chunks, while a file of parameters is accepted for either sort of
// effect.
bool preset_for_effect(const uint8_t* data, size_t size, const PresetTarget& target, PresetFile& out,
                       std::string& why) {
  PresetFile p;
  if (!preset_from_bytes(data, size, p, why)) return false;
  if (p.unique_id != target.unique_id) {
    why = "for another effect (uniqueID " + preset_id_text(p.unique_id) + "; this effect's is " +
          preset_id_text(target.unique_id) + ")";
    return false;
  }
  if (preset_is_bank(p.kind) != target.bank) {
    why = preset_is_bank(p.kind) ? "a bank (.fxb), not a program (.fxp)" : "a program (.fxp), not a bank (.fxb)";
    return false;
  }
  if (preset_is_chunk(p.kind) && !target.keeps_chunks) {
    why = "a chunk, but this effect keeps its state in its parameters only";
    return false;
  }
  if (!preset_is_chunk(p.kind)) {
    // Surplus parameters are dropped, missing ones are not made up: for an effect with 8, a file
    // with 10 is cut to 8 and a file with 5 stays at 5. A negative count is taken as 0, as the
    // cast would turn it into a huge size.
    size_t n = target.param_count > 0 ? size_t(target.param_count) : 0;
    for (PresetProgram& prog : p.programs)
      if (prog.values.size() > n) prog.values.resize(n);
    // Lowered along with the values, so that each program still holds param_count of them and
    // check_shape would accept the result.
    if (size_t(p.param_count) > n) p.param_count = int32_t(n);
  }
  out = std::move(p);
  return true;
}
