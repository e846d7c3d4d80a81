// The order of a frames folder: numbers by value, letters without case,
// and a total order underneath so no two names tie.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "natural_order.h"

namespace {

TEST(NaturalOrder, PairsInTheOrderPeopleExpect) {
  struct Pair {
    const char* before;
    const char* after;
  } pairs[] = {
      {"img1.png", "img2.png"},
      {"img2.png", "img10.png"},
      {"img9", "img10"},
      {"p00.jpg", "P11.PNG"},                      // case does not count
      {"Frame_2.png", "frame_10.png"},
      {"a1b2", "a1b10"},                           // every run of digits by value
      {"clip", "clip1"},                           // a prefix first
      {"img.png", "img1.png"},                     // '.' before a digit, as in ASCII
      {"x99999999999999999999", "x100000000000000000000"},  // longer than any integer
      {"img1", "img01"},                           // same value: fewer leading zeros first
      {"img01", "img001"},
      {"A.png", "a.png"},                          // same but for case: byte order decides
      {"img0", "img00"},
      {"z.png", "\xe3\x81\x82.png"},               // bytes outside ASCII after it, as they are
  };
  for (const Pair& p : pairs) {
    EXPECT_TRUE(natural_less(p.before, p.after)) << p.before << " < " << p.after;
    EXPECT_FALSE(natural_less(p.after, p.before)) << p.after << " < " << p.before;
  }
  for (const char* s : {"img10", "", "007"}) EXPECT_FALSE(natural_less(s, s)) << s;
}

TEST(NaturalOrder, SortsAFramesFolder) {
  std::vector<std::string> names = {"img10.png", "P11.PNG", "img2.png", "p00.jpg", "Img3.png", "img1.png", "img02.png"};
  std::sort(names.begin(), names.end(), natural_less);
  EXPECT_EQ(names, (std::vector<std::string>{"img1.png", "img2.png", "img02.png", "Img3.png", "img10.png", "p00.jpg",
                                             "P11.PNG"}));
}

}  // namespace
