/*
 * Turns a frame number into text under a printf-like pattern without calling printf. Checking
 * walks the pattern once, stores the parsed conversion in a NumberPattern and works out the
 * longest text it can give, so an unfit pattern is refused before a number is written. Formatting
 * writes the literal text before the conversion, the conversion, then the literal text behind it,
 * through one bounded buffer. It parses nothing again, so it needs a pattern that passed the
 * check, its text unchanged.
 */
#include "number_pattern.h"

#include <string.h>

namespace {

const int MAX_FIELD = NUMBER_TEXT_BYTES - 1;

bool is_flag(char c, unsigned* flags) {
  switch (c) {
    case '-': *flags |= PATTERN_FLAG_LEFT; return true;
    case '+': *flags |= PATTERN_FLAG_PLUS; return true;
    case ' ': *flags |= PATTERN_FLAG_SPACE; return true;
    case '#': *flags |= PATTERN_FLAG_ALT; return true;
    case '0': *flags |= PATTERN_FLAG_ZERO; return true;
    default: return false;
  }
}

// Reads digits at *i; false when the number passes MAX_FIELD (it then
// could not fit any more, so there is no need to read on).
bool read_field(const char* text, int* i, int* value) {
  *value = 0;
  while (text[*i] >= '0' && text[*i] <= '9') {
    *value = *value * 10 + (text[*i] - '0');
    // Stopping here also keeps the multiplication small: a kept value is at most 999, so one more
    // digit gives at most 9999 and cannot overflow.
    if (*value > MAX_FIELD) return false;
    ++*i;
  }
  return true;
}

// Most digits of a 32-bit value after h/hh narrowing, by conversion.
int most_digits(char conversion, PatternLength size) {
  // Columns follow the order of PatternLength. A full 32-bit value reaches 4294967295, ffffffff or
  // 37777777777; a short 65535 or 177777, a char 255 or 377.
  static const int by_size[3][3] = {
      // int, short, char
      {10, 5, 3},  // d i u
      {8, 4, 2},   // x X
      {11, 6, 3},  // o
  };
  int row = conversion == 'x' || conversion == 'X' ? 1 : conversion == 'o' ? 2 : 0;
  return by_size[row][size];
}

// Parses the conversion whose '%' is at *i; leaves *i behind its letter.
PatternStatus parse_conversion(const char* text, int* i, NumberPattern* p) {
  int k = *i + 1;
  p->flags = 0;
  while (is_flag(text[k], &p->flags)) ++k;
  if (!read_field(text, &k, &p->width)) return PATTERN_TOO_LONG;
  p->precision = -1;
  if (text[k] == '.') {
    ++k;
    if (!read_field(text, &k, &p->precision)) return PATTERN_TOO_LONG;
  }
  p->size = LENGTH_INT;
  if (text[k] == 'h') {
    ++k;
    p->size = LENGTH_SHORT;
    if (text[k] == 'h') {
      ++k;
      p->size = LENGTH_CHAR;
    }
  } else if (text[k] == 'l') {
    ++k;  // long is 32 bits in the host's run time
  }
  char c = text[k];
  // strchr also finds the terminating NUL, so a pattern that ends inside its conversion needs the
  // separate test of c.
  if (!c || !strchr("diuxXo", c)) return PATTERN_BAD_CONVERSION;
  if ((p->flags & PATTERN_FLAG_ALT) && (c == 'd' || c == 'i' || c == 'u'))
    return PATTERN_BAD_CONVERSION;  // undefined in C: refused rather than guessed
  p->conversion = c;
  *i = k + 1;
  return PATTERN_OK;
}

// Width is a minimum, not an addition: %5d gives 10 digits and a sign, so 11, while %20d gives 20.
int longest_conversion(const NumberPattern& p) {
  int digits = most_digits(p.conversion, p.size);
  if (p.precision > digits) digits = p.precision;
  int extra = p.conversion == 'd' || p.conversion == 'i' ? 1   // sign
              : p.conversion == 'o' ? 1                         // '#' zero
              : p.conversion == 'u' ? 0
                                    : 2;                        // "0x"
  int body = digits + extra;
  return p.width > body ? p.width : body;
}

// Appends to a caller's buffer, keeping room for the NUL.
struct TextOut {
  char* p;
  size_t cap;
  size_t n;
  bool full;
};

// The last byte of cap is held back for the NUL; a character that does not fit is dropped and
// recorded in full.
void put(TextOut& o, char c) {
  if (o.n + 1 < o.cap)
    o.p[o.n++] = c;
  else
    o.full = true;
}

void put_run(TextOut& o, char c, int count) {
  for (int k = 0; k < count; ++k) put(o, c);
}

// Literal text of a checked pattern: every '%' in it is the first of "%%".
void put_literal(TextOut& o, const char* from, const char* to) {
  for (; from < to; ++from) {
    put(o, *from);
    if (*from == '%') ++from;
  }
}

void put_conversion(TextOut& o, const NumberPattern& p, int32_t value) {
  char sign = 0;
  uint32_t magnitude;
  if (p.conversion == 'd' || p.conversion == 'i') {
    // Narrowing comes before the sign is taken: 40000 under %hd becomes -25536.
    int32_t v = p.size == LENGTH_SHORT ? static_cast<int16_t>(value)
                : p.size == LENGTH_CHAR ? static_cast<int8_t>(value)
                                        : value;
    // Unsigned subtraction gives 2147483648 for the lowest value, whose negation would not fit in
    // int32_t.
    magnitude = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    sign = v < 0 ? '-' : (p.flags & PATTERN_FLAG_PLUS) ? '+' : (p.flags & PATTERN_FLAG_SPACE) ? ' ' : 0;
  } else {
    magnitude = static_cast<uint32_t>(value);
    if (p.size == LENGTH_SHORT) magnitude &= 0xFFFF;
    if (p.size == LENGTH_CHAR) magnitude &= 0xFF;
  }
  unsigned base = p.conversion == 'o' ? 8 : (p.conversion == 'x' || p.conversion == 'X') ? 16 : 10;
  const char* glyphs = p.conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  char digits[12];  // reversed; 11 octal digits at most
  int n = 0;
  for (uint32_t m = magnitude; m; m /= base) digits[n++] = glyphs[m % base];
  if (n == 0 && p.precision != 0) digits[n++] = '0';  // ".0" with 0 prints no digit

  int zeros = p.precision > n ? p.precision - n : 0;
  bool alt = (p.flags & PATTERN_FLAG_ALT) != 0;
  // With '#', octal text must start with a zero: 8 gives 010. Precision zeros already supply it,
  // as does the digit of a plain 0; under %#.0o a value of 0 gets its only digit here.
  if (p.conversion == 'o' && alt && zeros == 0 && (n == 0 || digits[n - 1] != '0')) zeros = 1;
  const char* prefix = alt && magnitude && p.conversion == 'x' ? "0x"
                       : alt && magnitude && p.conversion == 'X' ? "0X"
                                                                 : "";
  int body = (sign ? 1 : 0) + static_cast<int>(strlen(prefix)) + zeros + n;
  int pad = p.width > body ? p.width - body : 0;
  bool left = (p.flags & PATTERN_FLAG_LEFT) != 0;
  // The left flag or a given precision turns zero padding off. Padding zeros go behind the sign or
  // prefix, spaces before it: -42 is -0042 under %05d, but two spaces and -42 under %5d.
  bool zero_pad = !left && (p.flags & PATTERN_FLAG_ZERO) && p.precision < 0;

  if (!left && !zero_pad) put_run(o, ' ', pad);
  if (sign) put(o, sign);
  for (const char* c = prefix; *c; ++c) put(o, *c);
  if (zero_pad) put_run(o, '0', pad);
  put_run(o, '0', zeros);
  while (n) put(o, digits[--n]);
  if (left) put_run(o, ' ', pad);
}

}  // namespace

PatternStatus check_number_pattern(const char* text, size_t cap, NumberPattern* out) {
  size_t length = 0;
  while (length < cap && text[length]) ++length;
  if (length == cap) return PATTERN_UNTERMINATED;  // from here on text[length] is the NUL

  NumberPattern p;
  memset(&p, 0, sizeof p);
  p.text = text;
  p.length = static_cast<int>(length);
  p.conversion_at = -1;
  p.precision = -1;
  int literal = 0;
  for (int i = 0; i < p.length;) {
    if (text[i] != '%') {
      ++literal;
      ++i;
    } else if (text[i + 1] == '%') {
      ++literal;
      i += 2;
    } else {
      if (p.conversion_at >= 0) return PATTERN_TWO_CONVERSIONS;
      p.conversion_at = i;
      PatternStatus s = parse_conversion(text, &i, &p);
      if (s != PATTERN_OK) return s;
      p.conversion_end = i;
    }
  }
  p.longest = literal + (p.conversion_at >= 0 ? longest_conversion(p) : 0);
  // Width and precision were each held to 999 alone; literal text, sign or prefix can still push
  // the sum past it.
  if (p.longest > MAX_FIELD) return PATTERN_TOO_LONG;
  *out = p;
  return PATTERN_OK;
}

int format_number(const NumberPattern& pattern, int32_t value, char* out, size_t cap) {
  // With a cap of 0 the buffer starts out full, so nothing is written, not even the NUL.
  TextOut o = {out, cap, 0, cap == 0};
  const char* end = pattern.text + pattern.length;
  if (pattern.conversion_at < 0) {
    put_literal(o, pattern.text, end);
  } else {
    put_literal(o, pattern.text, pattern.text + pattern.conversion_at);
    put_conversion(o, pattern, value);
    put_literal(o, pattern.text + pattern.conversion_end, end);
  }
  if (o.full) {
    if (cap) out[0] = 0;
    return -1;
  }
  out[o.n] = 0;
  return static_cast<int>(o.n);
}
