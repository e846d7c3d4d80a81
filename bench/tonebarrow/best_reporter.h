// The console reporter of the tonebarrow benchmarks, which also keeps each
// benchmark's best repetition (seconds an iteration) for the ratios the
// programs print after the table.
#pragma once
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class BestReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
      const double t = r.real_accumulated_time / static_cast<double>(r.iterations);
      auto it = seconds.find(r.benchmark_name());
      if (it == seconds.end() || t < it->second) seconds[r.benchmark_name()] = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};
