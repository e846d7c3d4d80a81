// File names in the order people expect: runs of digits compare by their
// value (img2 before img10), letters without regard to case (p00.jpg
// before P11.PNG). Bytes outside ASCII compare as they are.
#pragma once
#include <string>

// A strict weak order for std::sort. Names equal by those rules (img01 and
// img1, a.png and A.png) fall back to fewer leading zeros first, then to
// plain byte order, so no two different names compare equal.
bool natural_less(const std::string& a, const std::string& b);
