/*
 * Turns the 784-byte record into a struct and back, and resolves parameter settings given as text.
 * Bytes pass through effect_record_from_bytes before any field is used, and
 * effect_record_other_rate relies on that check too. A setting is first split by
 * parse_param_setting, and its key is then looked up by find_param among the effect's names.
 * Failures return a reason in why and print nothing.
 */
#include "effect_record.h"

#include <errno.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Only ASCII letters are folded, whatever the locale; other bytes stay as they are. A blank string
// gives an empty one.
std::string trimmed_lower(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  std::string t = a == std::string::npos ? "" : s.substr(a, b - a + 1);
  for (char& c : t)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return t;
}

// The limit of six digits keeps strtoul in find_param from overflowing; a longer run of digits is
// looked up as a name.
bool all_digits(const std::string& s) {
  if (s.empty() || s.size() > 6) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

bool effect_record_from_bytes(const std::vector<uint8_t>& bytes, EffectRecord& out, std::string& why) {
  if (bytes.size() != EFFECT_RECORD_BYTES) {
    why = std::to_string(bytes.size()) + " bytes, but an effect host's record is 784";
    return false;
  }
  // The size test must come first, since this copies sizeof out bytes. out is already overwritten
  // if a later check fails.
  memcpy(&out, bytes.data(), sizeof out);
  if (!memchr(out.effect_path, 0, sizeof out.effect_path)) {
    why = "its effect path has no end within its 260 bytes";
    return false;
  }
  if (out.param_count > EFFECT_RECORD_PARAMS) {
    why = "it claims " + std::to_string(out.param_count) + " parameters, more than the 128 it holds";
    return false;
  }
  return true;
}

std::vector<uint8_t> effect_record_bytes(const EffectRecord& r) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&r);
  return std::vector<uint8_t>(p, p + sizeof r);
}

float effect_record_other_rate(const std::vector<uint8_t>& bytes, uint32_t project_rate) {
  EffectRecord r;
  std::string why;
  if (!effect_record_from_bytes(bytes, r, why) || !r.effect_path[0]) return 0;
  // The finite test also drops NaN, which the comparisons after it would let through.
  if (!isfinite(r.sample_rate) || r.sample_rate <= 0 || r.sample_rate == static_cast<float>(project_rate)) return 0;
  return r.sample_rate;
}

void effect_record_store(EffectRecord& r, const std::vector<float>& values) {
  // 200 values store the first 128 and a count of 128, which fits the cast to uint8_t.
  const size_t most = EFFECT_RECORD_PARAMS, n = values.size() < most ? values.size() : most;
  for (size_t i = 0; i < n; ++i) r.param_values[i] = values[i];
  r.param_count = static_cast<uint8_t>(n);
}

bool parse_param_setting(const std::string& text, ParamSetting& out, std::string& why) {
  // Splitting at the last = lets a name contain one: "A=B=0.5" gives key "A=B" and value 0.5.
  size_t eq = text.rfind('=');
  if (eq == std::string::npos || eq == 0 || eq + 1 == text.size()) {
    why = "not NAME=VALUE or INDEX=VALUE";
    return false;
  }
  std::string v = text.substr(eq + 1);
  char* end = nullptr;
  errno = 0;
  double d = strtod(v.c_str(), &end);
  // The range is tested in negated form so that NaN fails; *end catches trailing text such as
  // "0.5x".
  if (errno || *end || !(d >= 0.0 && d <= 1.0)) {
    why = v + " is not a value from 0 to 1";
    return false;
  }
  out.key = text.substr(0, eq);
  out.value = static_cast<float>(d);
  return true;
}

int find_param(const std::vector<std::string>& names, const std::string& key, std::string& why) {
  if (names.empty()) {
    why = "parameter " + key + ": the effect has no parameters";
    return -1;
  }
  // Digits never fall back to a name, so a parameter named "7" is reached only by its index.
  if (all_digits(key)) {
    size_t i = strtoul(key.c_str(), nullptr, 10);
    if (i < names.size()) return static_cast<int>(i);
    why = "parameter " + key + ": the effect has " + std::to_string(names.size()) + " (0 to " +
          std::to_string(names.size() - 1) + ")";
    return -1;
  }
  int found = -1, count = 0;
  const std::string want = trimmed_lower(key);
  for (size_t i = 0; i < names.size(); ++i)
    if (trimmed_lower(names[i]) == want) {
      if (found < 0) found = static_cast<int>(i);
      ++count;
    }
  if (count == 1) return found;
  if (count > 1) {
    why = "parameter " + key + ": " + std::to_string(count) + " parameters have that name; give its index";
    return -1;
  }
  std::string list;
  for (size_t i = 0; i < names.size() && i < 8; ++i) list += (i ? ", " : "") + names[i];
  if (names.size() > 8) list += ", ...";
  why = "parameter " + key + ": the effect has none of that name (" + list + ")";
  return -1;
}
