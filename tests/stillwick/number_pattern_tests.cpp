// The number pattern: what it accepts, what it refuses, and that what it
// accepts formats exactly as printf does (glibc's snprintf is the oracle;
// l is given a 32-bit value as the host's run time has it).
#include <gtest/gtest.h>

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "number_pattern.h"

namespace {

// Passes the pattern itself to snprintf as the format, so it may only be called with a pattern
// that check_number_pattern accepted: a second conversion or a %s would read an argument that is
// not there.
std::string printf_text(const NumberPattern& p, int32_t v) {
  char buf[NUMBER_TEXT_BYTES + 16];
  // A negative conversion_at means the pattern has no conversion. The search covers the
  // conversion's own bytes only, so an l in the literal text, as in "l%d", does not count.
  bool is_long = p.conversion_at >= 0 &&
                 memchr(p.text + p.conversion_at, 'l', p.conversion_end - p.conversion_at);
  bool is_signed = p.conversion == 'd' || p.conversion == 'i';
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  // Where long has 64 bits, a plain cast of -1 would print sixteen f's for %lx. Going through
  // uint32_t first keeps it at ffffffff, the 32-bit result the table expects.
  if (is_long && is_signed)
    snprintf(buf, sizeof buf, p.text, static_cast<long>(v));
  else if (is_long)
    snprintf(buf, sizeof buf, p.text, static_cast<unsigned long>(static_cast<uint32_t>(v)));
  else
    snprintf(buf, sizeof buf, p.text, v);
#pragma GCC diagnostic pop
  return buf;
}

// Checks on every use that the returned count equals the length of the terminated text.
std::string formatted(const NumberPattern& p, int32_t v) {
  char buf[NUMBER_TEXT_BYTES];
  int n = format_number(p, v, buf, sizeof buf);
  EXPECT_EQ(n, static_cast<int>(strlen(buf)));
  return buf;
}

// A null text marks a result too long to spell out; such a row is still held to the length limits
// and to snprintf.
struct Accepted {
  const char* pattern;
  int32_t value;
  const char* text;
};

const Accepted accepted[] = {
    {"_%05d", 0, "_00000"},
    {"_%05d", 41, "_00041"},
    {"_%05d", 99999, "_99999"},
    {"_%05d", 100000, "_100000"},  // wider than the field: grows
    {"", 7, ""},
    {"frame", 7, "frame"},         // no conversion: every frame the same name
    {"100%%", 7, "100%"},
    {"%%d%d%%", 3, "%d3%"},
    {"%d", INT_MIN, "-2147483648"},
    {"%i", INT_MAX, "2147483647"},
    {"%u", -1, "4294967295"},
    {"%x", 255, "ff"},
    {"%#X", 255, "0XFF"},
    {"%#x", 0, "0"},
    {"%o", 8, "10"},
    {"%#o", 8, "010"},
    {"%#.0o", 0, "0"},
    {"%.0d", 0, ""},
    {"%5.0d|", 0, "     |"},
    {"%-6d|", -12, "-12   |"},
    {"%+d", 5, "+5"},
    {"% d", 5, " 5"},
    {"%+ d", 5, "+5"},
    {"%+u", 5, "5"},
    {"%08.3d", -5, "    -005"},   // precision turns the 0 flag off
    {"%-08d|", 5, "5       |"},   // '-' wins over '0'
    {"%hd", 65537, "1"},
    {"%hhu", 511, "255"},
    {"%hhd", 200, "-56"},
    {"%lx", -1, "ffffffff"},
    {"%ld", -3, "-3"},
    {"\x95\x5c%d", 1, "\x95\x5c" "1"},  // Shift-JIS text passes as bytes
    {"%.998d", INT_MIN, nullptr},        // 999 bytes: the longest allowed
    {"%0999d", 1, nullptr},
};

// Each accepted row is checked three ways: against its fixed text, against p.longest, and against
// snprintf for all the probe values. 65536 and 256 are among the probes because they become 0
// under h and hh.
TEST(NumberPattern, AcceptedPatternsFormatAsPrintfDoes) {
  const int32_t probes[] = {0, 1, -1, 7, 41, 99999, 100000, 65535, 65536, -32768, 255, 256,
                            INT_MAX, INT_MIN};
  for (const Accepted& c : accepted) {
    NumberPattern p;
    ASSERT_EQ(check_number_pattern(c.pattern, strlen(c.pattern) + 1, &p), PATTERN_OK) << c.pattern;
    std::string got = formatted(p, c.value);
    if (c.text) {
      EXPECT_EQ(got, c.text) << c.pattern;
    }
    // p.longest is a bound over all values, not the length for this one: "_%05d" gives 6 bytes for
    // 0 but 12 for INT_MIN.
    EXPECT_LE(static_cast<int>(got.size()), p.longest) << c.pattern;
    // The last byte of the buffer is kept for the NUL.
    EXPECT_LE(p.longest, NUMBER_TEXT_BYTES - 1) << c.pattern;
    for (int32_t v : probes) EXPECT_EQ(formatted(p, v), printf_text(p, v)) << c.pattern << " " << v;
  }
}

struct Refused {
  const char* pattern;
  PatternStatus status;
};

// The rows with twenty nines hold a number beyond even 64 bits, so a width or precision that
// wrapped around while being read could pass for a small one.
const Refused refused[] = {
    {"%s", PATTERN_BAD_CONVERSION},
    {"%n", PATTERN_BAD_CONVERSION},
    {"%p", PATTERN_BAD_CONVERSION},
    {"%f", PATTERN_BAD_CONVERSION},
    {"%c", PATTERN_BAD_CONVERSION},
    {"%*d", PATTERN_BAD_CONVERSION},
    {"%.*d", PATTERN_BAD_CONVERSION},
    {"%1$d", PATTERN_BAD_CONVERSION},
    {"%lld", PATTERN_BAD_CONVERSION},
    {"%I64d", PATTERN_BAD_CONVERSION},
    {"%jd", PATTERN_BAD_CONVERSION},
    {"%zd", PATTERN_BAD_CONVERSION},
    {"%hhhd", PATTERN_BAD_CONVERSION},
    {"%'d", PATTERN_BAD_CONVERSION},
    {"%#d", PATTERN_BAD_CONVERSION},
    {"%#u", PATTERN_BAD_CONVERSION},
    {"%", PATTERN_BAD_CONVERSION},
    {"_%05", PATTERN_BAD_CONVERSION},
    {"%5%", PATTERN_BAD_CONVERSION},
    {"%d%d", PATTERN_TWO_CONVERSIONS},
    {"%d_%x", PATTERN_TWO_CONVERSIONS},
    {"_%0999d", PATTERN_TOO_LONG},   // 1000 bytes with the underscore
    {"%.999d", PATTERN_TOO_LONG},    // 999 digits and a sign
    {"%99999999999999999999d", PATTERN_TOO_LONG},
    {"%.99999999999999999999d", PATTERN_TOO_LONG},
};

TEST(NumberPattern, RefusesAnythingButOneIntegerConversionThatFits) {
  for (const Refused& c : refused) {
    NumberPattern p;
    // The size handed over includes the NUL, which the check has to find within it.
    EXPECT_EQ(check_number_pattern(c.pattern, strlen(c.pattern) + 1, &p), c.status) << c.pattern;
  }
}

TEST(NumberPattern, LiteralTextCountsTowardsTheLimit) {
  std::string text(255, 'a');
  NumberPattern p;
  std::string fits = std::string(249, 'a') + "%0750d";  // 249 + 750 = 999 bytes
  ASSERT_EQ(check_number_pattern(fits.c_str(), fits.size() + 1, &p), PATTERN_OK);
  // The minus sign counts as part of the field width, so -1 still fills exactly 750 bytes after
  // the 249 letters.
  EXPECT_EQ(formatted(p, -1).size(), 999u);
  std::string wide = std::string(249, 'a') + "%0751d";  // 1000 bytes
  EXPECT_EQ(check_number_pattern(wide.c_str(), wide.size() + 1, &p), PATTERN_TOO_LONG);
  // With no conversion the text comes out unchanged whatever the frame number is.
  ASSERT_EQ(check_number_pattern(text.c_str(), text.size() + 1, &p), PATTERN_OK);
  EXPECT_EQ(formatted(p, 3), text);
}

TEST(NumberPattern, ReadsNoFurtherThanItIsAllowed) {
  // A record's 256 bytes without a NUL, in a buffer exactly that long.
  std::vector<char> full(256, 'a');
  NumberPattern p;
  // The vector is exactly as long as the bound, so reading one byte more would leave the
  // allocation.
  EXPECT_EQ(check_number_pattern(full.data(), full.size(), &p), PATTERN_UNTERMINATED);
  full.back() = 0;
  EXPECT_EQ(check_number_pattern(full.data(), full.size(), &p), PATTERN_OK);
  // A '%' that is the last byte before the bound is not a conversion's start.
  char cut[] = {'_', '%', '0', '5'};
  // The missing NUL decides the status here: the same four characters with a NUL are
  // PATTERN_BAD_CONVERSION in the table above.
  EXPECT_EQ(check_number_pattern(cut, sizeof cut, &p), PATTERN_UNTERMINATED);
}

TEST(NumberPattern, ShortBufferGetsAnEmptyTextAndMinusOne) {
  NumberPattern p;
  // 6 is the five characters of the pattern and its NUL.
  ASSERT_EQ(check_number_pattern("_%05d", 6, &p), PATTERN_OK);
  // "_00041" has six characters and needs seven bytes with its NUL, so this buffer is one short.
  char buf[6];
  EXPECT_EQ(format_number(p, 41, buf, sizeof buf), -1);
  EXPECT_STREQ(buf, "");
  char fits[7];
  EXPECT_EQ(format_number(p, 41, fits, sizeof fits), 6);
  EXPECT_STREQ(fits, "_00041");
}

}  // namespace
