// Per-block timing for the bridge's cost figures under Wine, where Google
// Benchmark is not built: the query performance counter around each block,
// and the median of a round, in microseconds. Windows code, both trees.
#pragma once
#include <windows.h>

#include "../../sdk/vst2.h"

#include <algorithm>
#include <vector>

inline double counter_us() {
  static LARGE_INTEGER f = [] {
    LARGE_INTEGER v;
    QueryPerformanceFrequency(&v);
    return v;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return 1e6 * static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

inline double median_of(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// A stereo test signal, different in each block so the effect's glide and
// meter do real work.
inline void fill_block(std::vector<float>& l, std::vector<float>& r, int k) {
  for (size_t i = 0; i < l.size(); ++i) {
    l[i] = 0.5f * static_cast<float>((static_cast<int>(i) * 37 + k * 11) % 200 - 100) / 100.0f;
    r[i] = -l[i] * 0.75f;
  }
}

const int kBenchFrames = 1600;

// Opens and switches on the effect as the effect host does, at 48 kHz and
// kBenchFrames a block.
inline void open_for_bench(AEffect* e) {
  e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
  e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
  e->dispatcher(e, effSetBlockSize, 0, kBenchFrames, nullptr, 0.0f);
  e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
}

// The median time of blocks stereo blocks through processReplacing, in
// microseconds; the signal is filled in untimed.
inline double median_block_us(AEffect* e, int blocks) {
  std::vector<float> il(kBenchFrames), ir(kBenchFrames), ol(kBenchFrames), orr(kBenchFrames);
  float* ins[2] = {il.data(), ir.data()};
  float* outs[2] = {ol.data(), orr.data()};
  std::vector<double> t;
  for (int k = 0; k < blocks; ++k) {
    fill_block(il, ir, k);
    double a = counter_us();
    e->processReplacing(e, ins, outs, kBenchFrames);
    t.push_back(counter_us() - a);
  }
  return median_of(t);
}
