// VST 2 preset files as plughost reads and writes them: a program (.fxp) or
// a bank (.fxb), each either as parameter values or as the effect's opaque
// chunk. Every field on disk is big-endian:
//
//   a program   'CcnK', byteSize (the bytes after this field), 'FxCk' |
//               'FPCh', version, fxID (the effect's uniqueID), fxVersion,
//               numParams, prgName[28] (56 bytes so far), then numParams
//               floats ('FxCk') or a chunk's size and bytes ('FPCh')
//   a bank      'CcnK', byteSize, 'FxBk' | 'FBCh', version, fxID, fxVersion,
//               numPrograms, 128 reserved bytes (from version 2 the first
//               four are the current program; 156 bytes so far), then
//               numPrograms 'FxCk' programs ('FxBk') or a chunk's size and
//               bytes ('FBCh')
//
// Parsing works on bytes in memory, never reads outside them and refuses a
// file whose sizes, counts or values do not agree (a program file of format
// version 1 or 2; within a bank, every program of the bank's effect and of
// one parameter count); writing refuses what parsing would refuse, so
// whatever is written reads back as it was. Portable core.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

enum PresetKind {
  PRESET_PROGRAM_PARAMS,  // .fxp, 'FxCk'
  PRESET_PROGRAM_CHUNK,   // .fxp, 'FPCh'
  PRESET_BANK_PARAMS,     // .fxb, 'FxBk'
  PRESET_BANK_CHUNK       // .fxb, 'FBCh'
};

enum : uint32_t {
  PRESET_NAME_BYTES = 28,
  PRESET_MAX_PARAMS = 1u << 16,
  PRESET_MAX_PROGRAMS = 1u << 16,
  PRESET_MAX_CHUNK_BYTES = 64u << 20,
  // The whole file, a bank of parameters too; the caller may refuse a
  // longer one before reading it.
  PRESET_MAX_FILE_BYTES = PRESET_MAX_CHUNK_BYTES + 160
};

struct PresetProgram {
  std::string name;           // prgName up to its first zero (at most 28 bytes, as the effect gave it)
  std::vector<float> values;  // the parameter forms' values, each from 0 to 1
};

// A file's content. Which fields mean something follows the kind.
struct PresetFile {
  PresetKind kind = PRESET_PROGRAM_PARAMS;
  int32_t unique_id = 0;                // fxID
  int32_t effect_version = 0;           // fxVersion
  int32_t param_count = 0;              // numParams of a program file (a chunk program carries one too);
                                        // a bank of parameters: each program's count
  int32_t program_count = 0;            // numPrograms of a bank
  int32_t current_program = -1;         // banks of format version 2; -1: the file does not say
  std::vector<PresetProgram> programs;  // a program file: its one; a bank of parameters: each in order
  std::vector<uint8_t> chunk;           // the chunk forms
};

bool preset_is_bank(PresetKind kind);
bool preset_is_chunk(PresetKind kind);
// What --export writes for an effect: the chunk form when it keeps chunks.
PresetKind preset_kind_for(bool bank, bool keeps_chunks);

// why says what is wrong in one line ("damaged: ...", "not a VST 2 preset
// file: ..."); out is complete only when the answer is true.
bool preset_from_bytes(const uint8_t* data, size_t size, PresetFile& out, std::string& why);

// The file's bytes (format version 2 for a bank that names its current
// program, 1 otherwise; reserved bytes zero). A name is cut at its first
// zero and at 28 bytes. False with a reason when the content breaks a rule
// of the reader (a count over its limit, parameter counts that differ in a
// bank, a value outside 0 to 1, no such current program).
bool preset_file_bytes(const PresetFile& p, std::vector<uint8_t>& out, std::string& why);

// Same content, value bits included.
bool preset_files_equal(const PresetFile& a, const PresetFile& b);

// The effect a file is about to be applied to.
struct PresetTarget {
  int32_t unique_id;
  int32_t param_count;  // numParams
  bool keeps_chunks;    // effFlagsProgramChunks
  bool bank;            // the caller asked for a bank (.fxb), not a program (.fxp)
};

// What --import applies: the file, checked against the target, each
// program's values cut to the effect's numParams (a file of fewer values
// sets those it has). A chunk goes to effSetChunk as a program (isPreset 1)
// or a bank (0) as the kind says. False with one line for the user: the file
// damaged, for another effect, the other of program and bank, or a chunk for
// an effect that keeps none.
bool preset_for_effect(const uint8_t* data, size_t size, const PresetTarget& target, PresetFile& out,
                       std::string& why);

// A uniqueID as people know it: its four characters when they are
// printable ('GnPn'), otherwise its number.
std::string preset_id_text(int32_t unique_id);
