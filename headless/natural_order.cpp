#include "natural_order.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

unsigned char folded(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// End of the run of digits starting at i.
size_t digits_end(const std::string& s, size_t i) {
  while (i < s.size() && is_digit(s[i])) ++i;
  return i;
}

// -1, 0 or 1 by value and folded letters; zeros is set (once) to the
// order of the first pair of equal numbers written with different
// numbers of leading zeros.
int compare(const std::string& a, const std::string& b, int& zeros) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (is_digit(a[i]) && is_digit(b[j])) {
      size_t za = i, zb = j;
      while (za < a.size() && a[za] == '0') ++za;
      while (zb < b.size() && b[zb] == '0') ++zb;
      size_t ea = digits_end(a, za), eb = digits_end(b, zb);
      // Without leading zeros, the longer number is the larger; of two as
      // long, the first digit that differs decides.
      if (ea - za != eb - zb) return ea - za < eb - zb ? -1 : 1;
      int c = a.compare(za, ea - za, b, zb, eb - zb);
      if (c != 0) return c < 0 ? -1 : 1;
      if (zeros == 0 && za - i != zb - j) zeros = za - i < zb - j ? -1 : 1;
      i = ea;
      j = eb;
    } else {
      unsigned char x = folded(a[i]), y = folded(b[j]);
      if (x != y) return x < y ? -1 : 1;
      ++i;
      ++j;
    }
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace

bool natural_less(const std::string& a, const std::string& b) {
  int zeros = 0;
  int c = compare(a, b, zeros);
  if (c != 0) return c < 0;
  if (zeros != 0) return zeros < 0;
  return a < b;
}
