// What this machine gives a thread of the writing pass beside the others,
// measured three ways on a natural 1080p frame split as the pass splits it:
// 1. Neighbours: one thread of a team of all threads times its block while
//    every other thread runs one kind of load, turn by turn, so each thread
//    is timed beside each load in the same minutes:
//      idle               the others wait at the barrier (the baseline);
//      divide, registers  independent double divisions, no memory at all;
//      mul-add, registers independent multiply and add chains, no memory;
//      integer, registers scalar integer chains, as a compiler's work is;
//      writing kernel     the module's kernel on their own blocks.
//    If a load that touches no memory slows the timed block as much as the
//    writing kernel beside it does, the loss is in what the processors
//    share, not in the kernel's loads, stores or blocks.
// 2. Each processor alone, a thread pinned to it: an equal static split
//    waits for the slowest, so slowest / fastest bounds its scaling.
// The timed blocks run the writing kernel or the machine references
// (machine_reference.h).
// Usage: kinmatch_neighbours [turns]   (default 8 turns of every pairing)
// Linux only (threads pinned with pthread_setaffinity_np).
#include <immintrin.h>
#include <pthread.h>
#include <sched.h>
#include <omp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "bench_params.h"
#include "color_passes.h"
#include "kernels.h"
#include "machine_reference.h"
#include "test_pictures.h"

namespace {

std::atomic<int> g_stop(0);
volatile double g_sink_d;
volatile uint64_t g_sink_u;

// Each load runs in steps of some 10 microseconds until the timed thread
// says stop (steps < 0), or for that many steps.
inline bool go_on(int& steps) {
  if (steps < 0) return !g_stop.load(std::memory_order_relaxed);
  return steps-- > 0;
}

__attribute__((target("avx2"), noinline)) void divide_registers(int steps) {
  __m256d x[8];
  const __m256d y = _mm256_set1_pd(1.5);
  for (int j = 0; j < 8; ++j) x[j] = _mm256_set1_pd(1.0 + 0.1 * j);
  while (go_on(steps)) {
    for (int s = 0; s < 256; ++s)
#pragma GCC unroll 16
      for (int j = 0; j < 8; ++j) x[j] = _mm256_div_pd(y, x[j]);  // y / (y / x) = x
  }
  __m256d sum = x[0];
  for (int j = 1; j < 8; ++j) sum = _mm256_add_pd(sum, x[j]);
  g_sink_d = _mm256_cvtsd_f64(sum);
}

__attribute__((target("avx2"), noinline)) void multiply_add_registers(int steps) {
  __m256d x[12];
  const __m256d a = _mm256_set1_pd(0.5), b = _mm256_set1_pd(0.5);
  for (int j = 0; j < 12; ++j) x[j] = _mm256_set1_pd(0.1 * j);
  while (go_on(steps)) {
    for (int s = 0; s < 1024; ++s)
#pragma GCC unroll 16
      for (int j = 0; j < 12; ++j) x[j] = _mm256_add_pd(_mm256_mul_pd(x[j], a), b);
  }
  __m256d sum = x[0];
  for (int j = 1; j < 12; ++j) sum = _mm256_add_pd(sum, x[j]);
  g_sink_d = _mm256_cvtsd_f64(sum);
}

__attribute__((noinline)) void integer_registers(int steps) {
  uint64_t x[6] = {1, 2, 3, 4, 5, 6};
  while (go_on(steps)) {
    for (int s = 0; s < 4096; ++s)
#pragma GCC unroll 16
      for (int j = 0; j < 6; ++j) {
        x[j] ^= x[j] << 13;
        x[j] ^= x[j] >> 7;
        x[j] += 0x9E3779B97F4A7C15ull;
      }
    __asm__ volatile("" : "+r"(x[0]), "+r"(x[1]), "+r"(x[2]), "+r"(x[3]), "+r"(x[4]), "+r"(x[5]));
  }
  g_sink_u = x[0] ^ x[1] ^ x[2] ^ x[3] ^ x[4] ^ x[5];
}

void writing_kernel(uint32_t* block, int32_t count) {
  const MatchSpanFn match = best_match_span();
  const int32_t step = 2048;
  int32_t at = 0;
  while (!g_stop.load(std::memory_order_relaxed)) {
    const int32_t n = std::min(step, count - at);
    match(block + at, n, &kParams);
    at = at + n == count ? 0 : at + n;
  }
}

enum Load { kIdle, kDivideRegisters, kMultiplyAddRegisters, kIntegerRegisters, kWritingKernel };
const char* const kLoadNames[] = {"idle", "divide, registers", "mul-add, registers",
                                  "integer, registers", "writing kernel"};
const int kLoads = 5;

typedef void (*SpanJob)(uint32_t* px, int32_t n);
void kernel_span(uint32_t* px, int32_t n) { best_match_span()(px, n, &kParams); }

struct Victim {
  const char* name;
  SpanJob job;
};
const Victim kVictims[] = {
    {"writing kernel", kernel_span},
    {"divide reference", machine_reference::divide_span_avx2},
    {"multiply-add reference", machine_reference::multiply_add_span_avx2},
};
const int kVictimCount = 3;

// One turn: every thread in turn times its block beside `load` on the
// others; best[t] keeps thread t's fastest time.
void one_turn(const std::vector<uint32_t>& src, std::vector<uint32_t>& work, SpanJob job,
              Load load, int threads, std::vector<double>& best) {
  const int32_t n = static_cast<int32_t>(src.size());
#pragma omp parallel num_threads(threads)
  {
    const int t = omp_get_thread_num();
    const IterationBlock b = static_block(n, t, threads);
    for (int victim = 0; victim < threads; ++victim) {
#pragma omp single
      g_stop.store(0);
      if (t == victim) {
        memcpy(work.data() + b.begin, src.data() + b.begin,
               static_cast<size_t>(b.end - b.begin) * 4);
        const double t0 = omp_get_wtime();
        job(work.data() + b.begin, b.end - b.begin);
        const double d = omp_get_wtime() - t0;
        g_stop.store(1);
        best[t] = std::min(best[t], d);
      } else {
        switch (load) {
          case kIdle: break;
          case kDivideRegisters: divide_registers(-1); break;
          case kMultiplyAddRegisters: multiply_add_registers(-1); break;
          case kIntegerRegisters: integer_registers(-1); break;
          case kWritingKernel: writing_kernel(work.data() + b.begin, b.end - b.begin); break;
        }
      }
#pragma omp barrier
    }
  }
}

// Each processor's speed by itself: one thread pinned to each processor in
// turn runs a load with every other processor idle. Loops that wait on the
// divider run alike everywhere; loops that keep the ports busy do not, when
// the machine below shares the cores, and an equal static split then waits
// for the slowest processor.
void pin_to(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

}  // namespace

int main(int argc, char** argv) {
  if (!cpu_runs_avx2()) {
    printf("kinmatch_neighbours: this processor has no AVX2; nothing measured\n");
    return 0;
  }
  const int turns = argc > 1 ? std::max(1, atoi(argv[1])) : 8;
  const int threads = omp_get_max_threads();
  const std::vector<uint32_t> src = test_pictures::natural_picture(1920, 1080, 1, true);
  std::vector<uint32_t> work = src;

  // best[victim][load][thread], over all turns.
  std::vector<double> best[kVictimCount][kLoads];
  for (auto& row : best)
    for (auto& cell : row) cell.assign(threads, 1e9);
  for (int turn = 0; turn < turns; ++turn)
    for (int v = 0; v < kVictimCount; ++v)
      for (int l = 0; l < kLoads; ++l)
        one_turn(src, work, kVictims[v].job, static_cast<Load>(l), threads, best[v][l]);

  printf("Natural 1080p, %d threads, one thread timed at a time, best of %d turns.\n"
         "Time of the block beside each load / beside idle threads: mean over the threads,\n"
         "then the worst thread.\n\n", threads, turns);
  printf("  %-24s", "timed block \\ others");
  for (int l = 1; l < kLoads; ++l) printf(" %20s", kLoadNames[l]);
  printf("\n");
  for (int v = 0; v < kVictimCount; ++v) {
    printf("  %-24s", kVictims[v].name);
    for (int l = 1; l < kLoads; ++l) {
      double sum = 0, worst = 0;
      for (int t = 0; t < threads; ++t) {
        const double q = best[v][l][t] / best[v][kIdle][t];
        sum += q;
        worst = std::max(worst, q);
      }
      char cell[32];
      snprintf(cell, sizeof cell, "%.2f, %.2f", sum / threads, worst);
      printf(" %20s", cell);
    }
    printf("\n");
  }
  const int32_t n = static_cast<int32_t>(src.size());
  const char* const kind_names[] = {"divide, registers", "mul-add, registers",
                                    "integer, registers", "writing kernel", "divide reference"};
  printf("\nEach processor alone (a thread pinned to it, the others idle), ms, best of %d;\n"
         "last, the slowest over the fastest, the most an equal split of such work could\n"
         "reach of linear on these processors now (before fork and join):\n", turns);
  const int cpus = static_cast<int>(std::thread::hardware_concurrency());
  const IterationBlock b0 = static_block(n, 0, threads);
  std::vector<double> speed[5];
  for (auto& v : speed) v.assign(cpus, 1e9);
  for (int turn = 0; turn < turns; ++turn) {
    for (int cpu = 0; cpu < cpus; ++cpu) {
      std::thread pinned([&, cpu] {
        pin_to(cpu);
        std::vector<uint32_t> block(src.begin() + b0.begin, src.begin() + b0.end);
        const int32_t m = static_cast<int32_t>(block.size());
        for (int k = 0; k < 5; ++k) {
          const double t0 = omp_get_wtime();
          switch (k) {
            case 0: divide_registers(70); break;
            case 1: multiply_add_registers(60); break;
            case 2: integer_registers(60); break;
            case 3: kernel_span(block.data(), m); break;
            case 4: machine_reference::divide_span_avx2(block.data(), m); break;
          }
          speed[k][cpu] = std::min(speed[k][cpu], omp_get_wtime() - t0);
        }
      });
      pinned.join();
    }
  }
  for (int k = 0; k < 5; ++k) {
    printf("  %-20s", kind_names[k]);
    double lo = 1e9, hi = 0;
    for (int cpu = 0; cpu < cpus; ++cpu) {
      printf(" %.2f", speed[k][cpu] * 1e3);
      lo = std::min(lo, speed[k][cpu]), hi = std::max(hi, speed[k][cpu]);
    }
    printf("  %.2f (%.2f)\n", hi / lo, lo / hi);
  }

  printf("\nPer thread, ms beside idle threads / beside the writing kernel:\n");
  for (int v = 0; v < kVictimCount; ++v) {
    printf("  %s:\n   ", kVictims[v].name);
    for (int t = 0; t < threads; ++t) {
      printf(" %.2f/%.2f", best[v][kIdle][t] * 1e3, best[v][kWritingKernel][t] * 1e3);
      if (t % 8 == 7) printf("\n   ");
    }
    printf("\n");
  }
  return 0;
}
