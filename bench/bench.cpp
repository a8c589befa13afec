/*
 * Cases enter one shared list as they are constructed, and AllCases hands that list out. Seconds
 * times a callable by registering it as a benchmark, running it through a reporter that picks out
 * the median, and clearing it again. The library's registrations are global, so calls to Seconds
 * have to follow one another.
 */
#include "bench/bench.h"

#include <benchmark/benchmark.h>

namespace orvex::bench {
namespace {

constexpr int kRepetitions = 5;
constexpr double kSecondsPerRepetition = 0.2;

// Built on first use, so a case in another source file can register before this file's statics
// exist.
std::vector<Case>& Registry() {
  static std::vector<Case> cases;
  return cases;
}

/// Keeps the median time and prints nothing.
class MedianReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // The value comes in the benchmark's own unit, which Seconds sets to seconds.
      if (run.aggregate_name == "median") seconds = run.GetAdjustedRealTime();
    }
  }

  double seconds = 0;
};

}  // namespace

Case::Case(std::string caseName, std::function<Result()> caseRun) : name(std::move(caseName)), run(std::move(caseRun)) {
  Registry().push_back(*this);
}

const std::vector<Case>& AllCases() { return Registry(); }

double Seconds(const std::function<void()>& work) {
  work();  // Page faults and lazy set-up belong to neither side's figure.
  const auto loop = [&work](benchmark::State& state) {
    while (state.KeepRunning()) {
      work();
      benchmark::ClobberMemory();
    }
  };
  benchmark::RegisterBenchmark("work", loop)
      ->UseRealTime()
      ->Unit(benchmark::kSecond)
      ->MinTime(kSecondsPerRepetition)
      ->Repetitions(kRepetitions);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter, ".");
  // Otherwise the next call would run this work again, through a reference that no longer holds.
  benchmark::ClearRegisteredBenchmarks();
  return reporter.seconds;
}

}  // namespace orvex::bench
