// What the floating-point mode switch around each call into the effect
// costs, against what the filter does for every block anyway: both
// conversions of one stereo block of 1602 samples (29.97 fps at 48 kHz),
// measured in the same run. The switch is timed when the effect's modes
// differ from the caller's (both sides written) and when they are equal
// (only read). The table at the end gives each as a ratio to the block.
#include <benchmark/benchmark.h>
#include <stdio.h>

#include <map>
#include <string>
#include <vector>

#include "audio_conversion.h"
#include "best_reporter.h"
#include "fp_modes.h"

namespace {

const int kFrames = 1602;

// The modes third-party effects leave: flush-to-zero, denormals-are-zero,
// rounding toward zero, x87 single precision.
void give_the_effect_its_modes() {
  begin_effect_modes();
  FpModes caller = enter_effect_modes();
  FpModes mine = caller;
  mine.mxcsr |= 0x8040 | 0x6000;
  mine.x87 = static_cast<uint16_t>(mine.x87 & ~0x0300);
  set_fp_modes(mine);
  leave_effect_modes(caller);
}

void BM_switch_differing(benchmark::State& st) {
  give_the_effect_its_modes();
  for (auto _ : st) {
    FpModes caller = enter_effect_modes();
    benchmark::ClobberMemory();
    leave_effect_modes(caller);
  }
}

void BM_switch_equal(benchmark::State& st) {
  begin_effect_modes();
  for (auto _ : st) {
    FpModes caller = enter_effect_modes();
    benchmark::ClobberMemory();
    leave_effect_modes(caller);
  }
}

void BM_block_conversions(benchmark::State& st) {
  std::vector<int16_t> block(2 * kFrames);
  for (size_t k = 0; k < block.size(); ++k) block[k] = static_cast<int16_t>((k * 2654435761u) >> 16);
  ChannelBuffers in{}, out{};
  allocate_buffers(in, 2, kFrames);
  allocate_buffers(out, 2, kFrames);
  for (auto _ : st) {
    convert_input(block.data(), 2, in);
    convert_output(block.data(), 2, out);
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
  release_buffers(in);
  release_buffers(out);
}

}  // namespace

BENCHMARK(BM_block_conversions);
BENCHMARK(BM_switch_differing);
BENCHMARK(BM_switch_equal);

int main(int argc, char** argv) {
  const FpModes at_start = current_fp_modes();
  benchmark::Initialize(&argc, argv);
  BestReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  if (!same_fp_modes(current_fp_modes(), at_start)) {
    fprintf(stderr, "the benchmark's own modes were changed\n");
    return 1;
  }
  const double block = rep.seconds["BM_block_conversions"];
  if (block > 0) {
    printf("\nOne switch in and out, as a fraction of both conversions of a 1602-sample stereo block\n");
    for (const char* what : {"BM_switch_differing", "BM_switch_equal"})
      if (rep.seconds.count(what)) printf("  %-22s %.4f\n", what, rep.seconds[what] / block);
  }
  return 0;
}
