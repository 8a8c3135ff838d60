// The console report of a benchmark program that also keeps each
// benchmark's time, for the ratio the program prints and checks.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Keeps each benchmark's time per iteration by its name: the median where
// it was repeated, else its run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // No colours: scripts read the ratio line.
  RatioReporter() : ConsoleReporter(OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      times[r.run_name.str()] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};
