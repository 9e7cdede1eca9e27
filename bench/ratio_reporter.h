#pragma once
// A console reporter that also prints, after the run, the time ratio of each
// benchmark to a named baseline (of the medians, with repetitions). Use BRENNICK_BENCH_MAIN({{"ours", "peer"}, ...})
// in place of the default main.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace brennick_bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      // With --benchmark_repetitions the median stands for the benchmark.
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        times_[r.run_name.str()] = r.GetAdjustedRealTime();
        medians_.insert(r.run_name.str());
      } else if (r.run_type == Run::RT_Iteration && medians_.count(r.benchmark_name()) == 0) {
        times_[r.benchmark_name()] = r.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios(const std::vector<std::pair<std::string, std::string>>& pairs) const {
    std::printf("\n%-48s %-40s %s\n", "benchmark", "against", "time ratio (speed = peer time / ours)");
    for (const auto& [ours, peer] : pairs) {
      auto a = times_.find(ours), b = times_.find(peer);
      if (a == times_.end() || b == times_.end() || b->second == 0) continue;
      std::printf("%-48s %-40s %.2f (speed %.2f)\n", ours.c_str(), peer.c_str(), a->second / b->second,
                  b->second / a->second);
    }
  }

 private:
  std::map<std::string, double> times_;
  std::set<std::string> medians_;
};

inline int RunWithRatios(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& pairs) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(pairs);
  benchmark::Shutdown();
  return 0;
}

}  // namespace brennick_bench

#define BRENNICK_BENCH_MAIN(...) \
  int main(int argc, char** argv) { return brennick_bench::RunWithRatios(argc, argv, __VA_ARGS__); }
