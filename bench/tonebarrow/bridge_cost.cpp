// What running an effect through tonebarrow's 64-bit helper costs a block,
// under Wine: 64-bit GainPan, stereo blocks of 1600 samples, through the
// same bridge code tonebarrow uses (effect_bridge.cpp, helper next to this
// program), against the same effect in-process in a small 64-bit host
// (gain_pan64_inprocess.exe), started between this program's rounds so both
// see the same machine. Usage: bridge_cost.exe GAIN_PAN64_DLL INPROCESS_EXE
//
// Per round, medians of 2000 blocks each: the in-process block, the bridged
// block, an empty round trip through the helper (the signalling: request,
// the helper's wake-up, answer), and the two copies the proxy makes (the
// inputs into the shared section, the outputs back). The extra cost is
// bridged minus in-process; what it leaves beyond signalling and copies is
// waiting (the helper's scheduling and cold caches). Run by hand or by
// bench/tonebarrow/run.sh; Google Benchmark is not built for Windows here,
// so the counter and medians are our own (block_timing.h).
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "../../tonebarrow/effect_bridge.h"
#include "block_timing.h"

namespace {

const int kBlocks = 2000, kRounds = 7;

// What the effect is told inside the helper: 48 kHz, blocks of the bench's size.
HostValues bench_values(void*) { return {48000, kBenchFrames, false, 2}; }

// The child's one line of output: its median.
double inprocess_median(const std::string& exe, const std::string& dll) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE rd = nullptr, wr = nullptr;
  if (!CreatePipe(&rd, &wr, &sa, 0)) return -1;
  SetHandleInformation(rd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = wr;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  std::string cmd = "\"" + exe + "\" \"" + dll + "\" " + std::to_string(kBlocks);
  std::vector<char> line(cmd.begin(), cmd.end());
  line.push_back(0);
  PROCESS_INFORMATION pi = {};
  bool ok = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  CloseHandle(wr);
  char out[64] = {};
  DWORD got = 0;
  if (ok) {
    ReadFile(rd, out, sizeof out - 1, &got, nullptr);
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  CloseHandle(rd);
  return ok && got ? atof(out) : -1;
}

double copies_median() {
  HANDLE s = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4 * kBenchFrames * 4, nullptr);
  float* shared = static_cast<float*>(MapViewOfFile(s, FILE_MAP_WRITE, 0, 0, 0));
  std::vector<float> il(kBenchFrames), ir(kBenchFrames), ol(kBenchFrames), orr(kBenchFrames);
  std::vector<double> t;
  for (int k = 0; k < kBlocks; ++k) {
    fill_block(il, ir, k);
    double a = counter_us();
    memcpy(shared, il.data(), kBenchFrames * 4);
    memcpy(shared + kBenchFrames, ir.data(), kBenchFrames * 4);
    memcpy(ol.data(), shared + 2 * kBenchFrames, kBenchFrames * 4);
    memcpy(orr.data(), shared + 3 * kBenchFrames, kBenchFrames * 4);
    t.push_back(counter_us() - a);
  }
  UnmapViewOfFile(shared);
  CloseHandle(s);
  return median_of(t);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: bridge_cost GAIN_PAN64_DLL INPROCESS_EXE\n");
    return 2;
  }
  AEffect* e = nullptr;
  char detail[512] = {};
  const BridgeHost host = {bench_values, nullptr, nullptr, nullptr, 0};
  BridgedEffect* b = bridge_open(argv[1], host, &e, detail, sizeof detail);
  if (!b || !e) {
    fprintf(stderr, "bridge_cost: cannot run %s through the helper%s\n", argv[1], detail);
    return 1;
  }
  open_for_bench(e);

  printf("GainPan 64-bit, stereo, %d samples a block; medians of %d blocks, microseconds\n", kBenchFrames, kBlocks);
  printf("round  in-process  bridged   extra  signalling  copies  waiting\n");
  std::vector<double> extras, signals, copies, waits;
  for (int round = 0; round < kRounds; ++round) {
    double here = inprocess_median(argv[2], argv[1]);
    double bridged = median_block_us(e, kBlocks);
    std::vector<double> s;
    for (int k = 0; k < kBlocks; ++k) {
      double a = counter_us();
      e->dispatcher(e, 99999, 0, 0, nullptr, 0.0f);  // an opcode GainPan answers 0 at once: the round trip alone
      s.push_back(counter_us() - a);
    }
    double signal = median_of(s), copy = copies_median();
    double extra = bridged - here, wait = extra - signal - copy;
    printf("%5d  %10.2f  %7.2f  %6.2f  %10.2f  %6.2f  %7.2f\n", round, here, bridged, extra, signal, copy, wait);
    extras.push_back(extra);
    signals.push_back(signal);
    copies.push_back(copy);
    waits.push_back(wait);
  }
  double extra = median_of(extras);
  printf("median extra cost a block: %.2f us (signalling %.2f, copies %.2f, waiting %.2f); target 100 us: %s\n",
         extra, median_of(signals), median_of(copies), median_of(waits), extra <= 100.0 ? "met" : "MISSED");
  // A figure counts only when every block reached the effect.
  if (bridge_failed(e) || bridge_block_refused(e)) {
    fprintf(stderr, "bridge_cost: the helper failed or refused a block; no figure\n");
    return 1;
  }
  e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.0f);
  e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
  bridge_close(b);
  return extra <= 100.0 ? 0 : 1;
}
