// Net::Format against libfmt's format_to and snprintf on three patterns:
// one integer, one double with two decimals, two texts. Prints the time
// ratios at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "platform/text/format.h"
#ifdef BRENNICK_HAVE_FMT
#include <fmt/format.h>
#endif

namespace {

// The loops pick an entry with i++ & 7, which works as a remainder only because there are eight: i
// = 9 gives 9 & 7 = 1, the value 7. Keep the length a power of two and the mask one less.
const int kInts[8] = {0, 7, -42, 1234, 987654, -2147483647, 31337, 65535};
const double kDoubles[8] = {0.125, 3.14159, -2.675, 1234.5678, 1e-3, 99999.995, 42.0, 0.1 + 0.2};
const std::string kFolder = "/data/user/0/game/files";
const std::string kName = "VersionFile.bytes";

void NetInt(benchmark::State& state) {
  std::string out;
  size_t i = 0;
  for (auto _ : state) {
    // Emptying the string normally keeps its capacity, so later iterations measure formatting
    // rather than allocation.
    out.clear();
    Net::FormatTo(out, "{0}", kInts[i++ & 7]);
    benchmark::DoNotOptimize(out.data());
  }
}
void NetF2(benchmark::State& state) {
  std::string out;
  size_t i = 0;
  for (auto _ : state) {
    out.clear();
    Net::FormatTo(out, "{0:F2}", kDoubles[i++ & 7]);
    benchmark::DoNotOptimize(out.data());
  }
}
void NetTwoTexts(benchmark::State& state) {
  std::string out;
  for (auto _ : state) {
    out.clear();
    Net::FormatTo(out, "{0}/{1}", kFolder, kName);
    benchmark::DoNotOptimize(out.data());
  }
}

void SnprintfInt(benchmark::State& state) {
  std::string out;
  char buf[64];
  size_t i = 0;
  for (auto _ : state) {
    // snprintf returns the length without the terminator, which spares assign a scan. The longest
    // text, -2147483647, has 11 characters and fits the buffer.
    const int n = std::snprintf(buf, sizeof buf, "%d", kInts[i++ & 7]);
    out.assign(buf, static_cast<size_t>(n));
    benchmark::DoNotOptimize(out.data());
  }
}
void SnprintfF2(benchmark::State& state) {
  std::string out;
  char buf[64];
  size_t i = 0;
  for (auto _ : state) {
    const int n = std::snprintf(buf, sizeof buf, "%.2f", kDoubles[i++ & 7]);
    out.assign(buf, static_cast<size_t>(n));
    benchmark::DoNotOptimize(out.data());
  }
}
void SnprintfTwoTexts(benchmark::State& state) {
  std::string out;
  char buf[128];
  for (auto _ : state) {
    // The result has 23 + 1 + 17 = 41 characters, well inside buf. Longer constants would need a
    // check, since n is the full length even when the output is cut.
    const int n = std::snprintf(buf, sizeof buf, "%s/%s", kFolder.c_str(), kName.c_str());
    out.assign(buf, static_cast<size_t>(n));
    benchmark::DoNotOptimize(out.data());
  }
}

// The function name becomes the benchmark name, and PrintRatios rebuilds it from a prefix and a
// pattern, as in "Net" + "Int". Renaming one side loses its ratio.
BENCHMARK(NetInt);
BENCHMARK(SnprintfInt);
BENCHMARK(NetF2);
BENCHMARK(SnprintfF2);
BENCHMARK(NetTwoTexts);
BENCHMARK(SnprintfTwoTexts);

#ifdef BRENNICK_HAVE_FMT
void FmtInt(benchmark::State& state) {
  std::string out;
  size_t i = 0;
  for (auto _ : state) {
    out.clear();
    // The back inserter appends, so without the clear above the text would grow with each
    // iteration.
    fmt::format_to(std::back_inserter(out), "{}", kInts[i++ & 7]);
    benchmark::DoNotOptimize(out.data());
  }
}
void FmtF2(benchmark::State& state) {
  std::string out;
  size_t i = 0;
  for (auto _ : state) {
    out.clear();
    fmt::format_to(std::back_inserter(out), "{:.2f}", kDoubles[i++ & 7]);
    benchmark::DoNotOptimize(out.data());
  }
}
void FmtTwoTexts(benchmark::State& state) {
  std::string out;
  for (auto _ : state) {
    out.clear();
    fmt::format_to(std::back_inserter(out), "{}/{}", kFolder, kName);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(FmtInt);
BENCHMARK(FmtF2);
BENCHMARK(FmtTwoTexts);
#endif

// Keeps each run's time per iteration to print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Aggregates such as means are left out of the map. A later run with the same name replaces the
  // earlier one. The base call still prints the normal table.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    for (const char* pattern : {"Int", "F2", "TwoTexts"}) {
      const double net = Time(std::string("Net") + pattern);
      const double fmt = Time(std::string("Fmt") + pattern);
      const double sn = Time(std::string("Snprintf") + pattern);
      // A pattern whose Net row did not run, for example because of a filter, is skipped.
      if (net <= 0) continue;
      std::printf("%-9s Net/fmt %s  Net/snprintf %s\n", pattern, Ratio(net, fmt).c_str(), Ratio(net, sn).c_str());
    }
  }

 private:
  // Returns 0 for a benchmark that has no recorded run, which Ratio turns into "n/a" when it is
  // the divisor.
  double Time(const std::string& name) const {
    auto it = times_.find(name);
    return it == times_.end() ? 0 : it->second;
  }
  // Below 1 means the first is faster: 30 ns against 60 ns prints 0.50.
  static std::string Ratio(double a, double b) {
    if (b <= 0) return "n/a";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", a / b);
    return buf;
  }
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  // Removes the flags it recognizes from argv, so whatever remains is reported as an error on the
  // next line.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Has to follow the run, which fills the reporter's map.
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
