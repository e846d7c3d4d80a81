// The effect host's project record, as plughost's params command edits it:
// tonebarrow's 784-byte record (the effect DLL's path, its first 128
// parameter values, the sample rate and block size). This file is the one
// place in plughost that knows that layout; the names and texts of the
// parameters come from the effect itself, through VST 2. Portable core.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

enum { EFFECT_RECORD_BYTES = 784, EFFECT_RECORD_PATH = 260, EFFECT_RECORD_PARAMS = 128 };

// Little-endian, as the filter keeps it. The reserved bytes travel as they are.
struct EffectRecord {
  char effect_path[EFFECT_RECORD_PATH];  // ANSI, zero-terminated; empty: no effect chosen
  uint8_t reserved0;
  uint8_t param_count;                   // valid entries of param_values, 0..128
  uint8_t reserved1[2];
  float param_values[EFFECT_RECORD_PARAMS];
  float sample_rate;
  int32_t block_size;
};
static_assert(offsetof(EffectRecord, effect_path) == 0, "effect_path");
static_assert(offsetof(EffectRecord, param_count) == 261, "param_count");
static_assert(offsetof(EffectRecord, param_values) == 264, "param_values");
static_assert(offsetof(EffectRecord, sample_rate) == 776, "sample_rate");
static_assert(offsetof(EffectRecord, block_size) == 780, "block_size");
static_assert(sizeof(EffectRecord) == EFFECT_RECORD_BYTES, "record size");

// The record in bytes; false with a reason for the user when it is not one
// (another size, a path without its zero, a count above 128).
bool effect_record_from_bytes(const std::vector<uint8_t>& bytes, EffectRecord& out, std::string& why);
std::vector<uint8_t> effect_record_bytes(const EffectRecord& r);

// The effect host's check 0, "reset at the start": on, it resets the
// effect at frame 0 to the project's audio rate; off, the effect keeps the
// rate its record was saved with for the whole run.
enum { EFFECT_HOST_RESET_CHECK = 0 };

// The rate the effect runs at when bytes, given to a filter whose reset
// check is off, are an effect host's record that names an effect with a
// usable rate (positive, finite) other than project_rate; 0 otherwise
// (another filter's record, no effect, the same rate).
float effect_record_other_rate(const std::vector<uint8_t>& bytes, uint32_t project_rate);

// The values a filter would save for an effect of n parameters (at most
// 128 kept): the first n entries and the count; the entries behind stay.
void effect_record_store(EffectRecord& r, const std::vector<float>& values);

// One --set: a parameter named by index (digits) or by name, and a value.
struct ParamSetting {
  std::string key;
  float value;
};
// "KEY=VALUE", VALUE a number from 0 to 1 (VST 2's normalised range).
bool parse_param_setting(const std::string& text, ParamSetting& out, std::string& why);

// The parameter key names among names (the effect's, in index order):
// digits are an index, anything else a name matched without case and
// surrounding blanks. -1 with a reason when there is none or more than one.
int find_param(const std::vector<std::string>& names, const std::string& key, std::string& why);
