// The number pattern: the user's printf-like text that turns a frame number
// into the number text of a file name. Portable: no Win32.
//
// The pattern comes from outside (the dialog, or a record the host hands
// back), so it is never given to printf. check_number_pattern accepts only
// literal text, "%%", and at most one integer conversion
//   % [flags -+ #0] [width digits] [. precision digits] [h | hh | l] d i u x X o
// ('#' only with o, x, X), whose longest text for any 32-bit value fits in
// NUMBER_TEXT_BYTES - 1 bytes; format_number then writes what printf would
// write for that pattern and one signed 32-bit argument, where l is 32 bits
// as in the host's run time.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum { NUMBER_TEXT_BYTES = 1000 };  // number text and its NUL

enum PatternStatus {
  PATTERN_OK,
  PATTERN_UNTERMINATED,     // no NUL within the bytes given
  PATTERN_BAD_CONVERSION,   // '%' not followed by a conversion we take
  PATTERN_TWO_CONVERSIONS,  // more than one integer conversion
  PATTERN_TOO_LONG,         // some 32-bit value would pass NUMBER_TEXT_BYTES - 1
};

enum {
  PATTERN_FLAG_LEFT = 1,    // '-'
  PATTERN_FLAG_PLUS = 2,    // '+'
  PATTERN_FLAG_SPACE = 4,   // ' '
  PATTERN_FLAG_ALT = 8,     // '#'
  PATTERN_FLAG_ZERO = 16,   // '0'
};

enum PatternLength { LENGTH_INT, LENGTH_SHORT, LENGTH_CHAR };  // none or l, h, hh

// A checked pattern. text points into the caller's storage, which must stay
// unchanged while the pattern is used.
struct NumberPattern {
  const char* text;
  int length;           // bytes before the NUL
  int conversion_at;    // offset of the conversion's '%', -1 without one
  int conversion_end;   // offset behind its conversion letter
  unsigned flags;
  int width;            // 0 when not given
  int precision;        // -1 when not given
  PatternLength size;
  char conversion;      // d i u x X o, or 0
  int longest;          // longest number text over all 32-bit values
};

// Reads at most cap bytes of text; fills *out only when PATTERN_OK.
PatternStatus check_number_pattern(const char* text, size_t cap, NumberPattern* out);

// Writes the number text of value and a NUL into out; returns its length,
// or -1 (out then holds an empty text) when cap cannot hold it. A cap of
// NUMBER_TEXT_BYTES always holds it.
int format_number(const NumberPattern& pattern, int32_t value, char* out, size_t cap);
