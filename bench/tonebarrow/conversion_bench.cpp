// Both conversions of one block against memcpy of the block's bytes, in the
// same run, for mono, stereo and 6 channels through an effect of as many
// channels. The plain one-sample-at-a-time loops are measured too, and the
// conversions must give their bits exactly before anything is timed.
// The tables printed at the end give each figure as a ratio to memcpy of
// the block's bytes and to memcpy of the channel arrays' bytes.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "audio_conversion.h"
#include "best_reporter.h"

namespace {

const int kSizes[] = {1470, 100000};
const int kChannels[] = {1, 2, 6};

// Repeatable pseudo-random samples: the cast keeps bits 16 to 31 of each product. For k = 1,
// 2654435761 >> 16 is 40503, which becomes -25033. Blocks of the same size are therefore
// identical, which conversions_agree relies on.
std::vector<int16_t> block(int n, int ch) {
  std::vector<int16_t> b(static_cast<size_t>(n) * ch);
  for (size_t k = 0; k < b.size(); ++k) b[k] = static_cast<int16_t>((k * 2654435761u) >> 16);
  return b;
}

// Effect output with some samples out of range, so saturation is paid for.
void fill_outputs(ChannelBuffers& out) {
  // Values run from -1.2 to 1.199 in steps of 0.001. Channel 0 starts at -1.2 for i = 0, then
  // 0.903 for i = 1 (40503 % 2400 = 2103, less 1200).
  for (int c = 0; c < out.channel_count; ++c)
    for (int i = 0; i < out.frame_count; ++i)
      out.channels[c][i] = static_cast<float>(static_cast<int>((i * 40503u + c * 977u) % 2400u) - 1200) / 1000.0f;
}

// Reads channel c of frame i at b[i * ch + c], so ch is the block's stride and the buffers may not
// have more channels than that.
void plain_input(const int16_t* b, int ch, const ChannelBuffers& in) {
  for (int c = 0; c < in.channel_count; ++c)
    for (int i = 0; i < in.frame_count; ++i) in.channels[c][i] = sample_to_float(b[i * ch + c]);
}

void plain_output(int16_t* b, int ch, const ChannelBuffers& out) {
  for (int c = 0; c < out.channel_count; ++c)
    for (int i = 0; i < out.frame_count; ++i) b[i * ch + c] = float_to_sample(out.channels[c][i]);
}

// Everything one measurement needs: a is the source block, b a destination of the same size, and
// buffers the float side, already filled so that either direction has data to work on. The
// destructor gives the channel arrays back.
struct Fixture {
  // b is sized from a in the constructor, so a has to stay declared first.
  std::vector<int16_t> a, b;
  ChannelBuffers buffers{};
  Fixture(int n, int ch) : a(block(n, ch)), b(a.size()) {
    allocate_buffers(buffers, ch, n);
    fill_outputs(buffers);
  }
  ~Fixture() { release_buffers(buffers); }
};

// Counts the block's 16-bit bytes whatever the benchmark moved, so throughput figures for one
// block size compare directly. BM_memcpy_floats really copies twice that amount.
void bytes(benchmark::State& st, int n, int ch) {
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * n * ch * 2);
}

void BM_memcpy(benchmark::State& st, int n, int ch) {
  Fixture f(n, ch);
  for (auto _ : st) {
    memcpy(f.b.data(), f.a.data(), f.a.size() * 2);
    // Together with the clobber below, this makes the copied bytes count as used; otherwise the
    // compiler could drop the copy.
    benchmark::DoNotOptimize(f.b.data());
    benchmark::ClobberMemory();
  }
  bytes(st, n, ch);
}

// The float side's bytes: every channel array copied once.
void BM_memcpy_floats(benchmark::State& st, int n, int ch) {
  Fixture f(n, ch), g(n, ch);
  for (auto _ : st) {
    for (int c = 0; c < ch; ++c) memcpy(g.buffers.channels[c], f.buffers.channels[c], 4u * n);
    benchmark::DoNotOptimize(g.buffers.channels[0]);
    benchmark::ClobberMemory();
  }
  bytes(st, n, ch);
}

// The conversion is a template argument, so the fast and the plain version run through the same
// timed loop with the callee known at compile time.
template <void (*IN)(const int16_t*, int, const ChannelBuffers&)>
void BM_in(benchmark::State& st, int n, int ch) {
  Fixture f(n, ch);
  for (auto _ : st) {
    IN(f.a.data(), ch, f.buffers);
    benchmark::DoNotOptimize(f.buffers.channels[0]);
    benchmark::ClobberMemory();
  }
  bytes(st, n, ch);
}

template <void (*OUT)(int16_t*, int, const ChannelBuffers&)>
void BM_out(benchmark::State& st, int n, int ch) {
  Fixture f(n, ch);
  for (auto _ : st) {
    OUT(f.b.data(), ch, f.buffers);
    benchmark::DoNotOptimize(f.b.data());
    benchmark::ClobberMemory();
  }
  bytes(st, n, ch);
}

// f takes the fast conversions and g the plain ones. Both start from identical data, so a
// difference can only come from the conversions.
bool conversions_agree(int n, int ch) {
  Fixture f(n, ch), g(n, ch);
  convert_input(f.a.data(), ch, f.buffers);
  plain_input(g.a.data(), ch, g.buffers);
  // Compares bits rather than values, so 0.0 against -0.0 counts as a difference.
  for (int c = 0; c < ch; ++c)
    if (memcmp(f.buffers.channels[c], g.buffers.channels[c], 4u * n) != 0) return false;
  // The input conversion has just overwritten the channel arrays; refilling them brings back the
  // out-of-range values, so saturation is compared too.
  fill_outputs(f.buffers);
  fill_outputs(g.buffers);
  convert_output(f.b.data(), ch, f.buffers);
  plain_output(g.b.data(), ch, g.buffers);
  return f.b == g.b;
}

// Used both to register a benchmark and to look up its time afterwards, for example
// "convert_input/1470/ch:2". The two uses must keep giving the same text, or the tables lose their
// rows.
std::string name(const char* what, int n, int ch) {
  return std::string(what) + "/" + std::to_string(n) + "/ch:" + std::to_string(ch);
}

}  // namespace

int main(int argc, char** argv) {
  for (int n : kSizes)
    for (int ch : kChannels) {
      if (!conversions_agree(n, ch)) {
        fprintf(stderr, "conversions differ from the plain loops at %d x %d\n", n, ch);
        return 1;
      }
      benchmark::RegisterBenchmark(name("memcpy", n, ch).c_str(), BM_memcpy, n, ch);
      benchmark::RegisterBenchmark(name("memcpy_floats", n, ch).c_str(), BM_memcpy_floats, n, ch);
      benchmark::RegisterBenchmark(name("convert_input", n, ch).c_str(), BM_in<convert_input>, n, ch);
      benchmark::RegisterBenchmark(name("convert_output", n, ch).c_str(), BM_out<convert_output>, n, ch);
      benchmark::RegisterBenchmark(name("plain_input", n, ch).c_str(), BM_in<plain_input>, n, ch);
      benchmark::RegisterBenchmark(name("plain_output", n, ch).c_str(), BM_out<plain_output>, n, ch);
    }
  benchmark::Initialize(&argc, argv);
  BestReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);

  for (const char* reference : {"memcpy", "memcpy_floats"}) {
    printf("\nTime in %s times (%s)\n", reference,
           strcmp(reference, "memcpy") == 0 ? "memcpy of the host block's 16-bit bytes"
                                            : "memcpy of the channel arrays' float bytes, twice as many");
    printf("  %-16s %14s %14s %14s %14s\n", "block", "convert_input", "convert_output", "plain_input",
           "plain_output");
    for (int n : kSizes)
      for (int ch : kChannels) {
        // Gives 0.0 for a benchmark that did not run. A missing reference skips the whole row,
        // while a missing conversion prints as 0.00.
        auto t = [&](const char* what) {
          auto it = rep.seconds.find(name(what, n, ch));
          return it == rep.seconds.end() ? 0.0 : it->second;
        };
        const double m = t(reference);
        if (m == 0.0) continue;  // filtered out
        printf("  %7d x %-6d %14.2f %14.2f %14.2f %14.2f\n", n, ch, t("convert_input") / m,
               t("convert_output") / m, t("plain_input") / m, t("plain_output") / m);
      }
  }
  return 0;
}
