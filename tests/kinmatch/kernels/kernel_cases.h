// What the kernel tests share: the kernels under test, and word-by-word
// comparison that names the first differing pixel.
#pragma once
#include <gtest/gtest.h>
#include <stdint.h>

#include <sstream>
#include <string>
#include <vector>

#include "kernels.h"

// One instruction set's three kernels. Test fixtures read needs_avx2 in SetUp and skip the row on
// machines that can't run it.
struct VectorKernel {
  const char* name;
  MatchSpanFn match;
  MeasureSpanFn measure;
  MeasureRectSpanFn measure_rect;
  bool needs_avx2;
};

// The names become test name suffixes through kernel_name, so they must be unique and use only
// letters, digits and underscores.
inline const VectorKernel kVectorKernels[] = {
    {"sse2", match_span_sse2, measure_span_sse2, measure_rect_span_sse2, false},
    {"avx2", match_span_avx2, measure_span_avx2, measure_rect_span_avx2, true},
};

// Names the kernel in test listings instead of dumping its bytes.
inline void PrintTo(const VectorKernel& k, std::ostream* os) { *os << k.name; }

inline std::string kernel_name(const ::testing::TestParamInfo<VectorKernel>& info) {
  return info.param.name;
}

// `input` serves only the failure message, but it is indexed like `want` and so must be at least
// as long.
inline ::testing::AssertionResult same_words(const std::vector<uint32_t>& input,
                                             const std::vector<uint32_t>& want,
                                             const std::vector<uint32_t>& got) {
  // Checked first because the loop indexes `got` by the length of `want`.
  if (want.size() != got.size()) return ::testing::AssertionFailure() << "sizes differ";
  size_t wrong = 0, first = 0;
  for (size_t k = 0; k < want.size(); ++k) {
    // The postfix increment counts every mismatch, while its old value is 0 only at the first,
    // whose index is kept.
    if (want[k] != got[k] && wrong++ == 0) first = k;
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  std::ostringstream text;
  text << wrong << " of " << want.size() << " pixels differ; first #" << first << std::hex
       << ": in " << input[first] << ", scalar " << want[first] << ", kernel " << got[first];
  return ::testing::AssertionFailure() << text.str();
}
