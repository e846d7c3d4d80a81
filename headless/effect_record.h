// The effect host's project record, as plughost's params command edits it:
// tonebarrow's 784-byte record (the effect DLL's path, its first 128
// parameter values, the sample rate and block size), declared once in
// tonebarrow/project_record.h. This file is the one place in plughost that
// uses that layout; the names and texts of the
// parameters come from the effect itself, through VST 2. Portable core.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "../tonebarrow/project_record.h"

// The layout is the effect host's own (one declaration for both).
typedef EffectProjectData EffectRecord;
enum {
  EFFECT_RECORD_BYTES = PROJECT_RECORD_SIZE,
  EFFECT_RECORD_PATH = EFFECT_PATH_SIZE,
  EFFECT_RECORD_PARAMS = MAX_STORED_PARAMS
};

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
