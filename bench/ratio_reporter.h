// A console reporter that also keeps each benchmark's real and CPU time per
// iteration, so a program can print ratios between its benchmarks once they
// have run. With repetitions the median is kept; a single run is kept as it is.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1 && r.iterations > 0;
      if (median || single) {
        times_[r.run_name.str()] = r.GetAdjustedRealTime();
        cpuTimes_[r.run_name.str()] = r.GetAdjustedCPUTime();
      }
    }
  }

  // The time of a benchmark by its name with arguments ("BM_X/1000"); 0 when it did not run.
  double time(const std::string& name) const {
    const auto it = times_.find(name);
    return it == times_.end() ? 0.0 : it->second;
  }

  // The same for its CPU time.
  double cpuTime(const std::string& name) const {
    const auto it = cpuTimes_.find(name);
    return it == cpuTimes_.end() ? 0.0 : it->second;
  }

  // Prints "what: a / b" when both ran.
  void printRatio(const char* what, const std::string& a, const std::string& b) const {
    const double ta = time(a), tb = time(b);
    if (ta > 0.0 && tb > 0.0) std::printf("%s: %.2f\n", what, ta / tb);
  }

 private:
  std::map<std::string, double> times_;
  std::map<std::string, double> cpuTimes_;
};
