/*
 * Runs the cases whose name contains the first argument and prints a row for each, with the ratio
 * to the peer and the verdict on the goal. A case that throws a standard exception is reported and
 * the rest still run.
 */
#include <cstdio>
#include <exception>

#include "bench/bench.h"

namespace {

using orvex::bench::Result;

/// A figure with one decimal, or three below 1, so that a slow peer does not read as zero.
void PrintFigure(double value) { std::printf(value < 1 ? "%10.3f " : "%10.1f ", value); }

void PrintRow(const std::string& name, const Result& result) {
  std::printf("%-20s ", name.c_str());
  PrintFigure(result.ours);
  const double ratio = result.peer > 0 ? result.ours / result.peer : 0;
  if (result.peer > 0) {
    PrintFigure(result.peer);
    std::printf("%-9s %6.2fx ", result.unit.c_str(), ratio);
  } else {
    std::printf("%10s %-9s %7s ", "-", result.unit.c_str(), "-");
  }
  if (result.goal > 0) {
    std::printf("%5.2fx %-6s ", result.goal, ratio >= result.goal ? "met" : "MISSED");
  } else {
    std::printf("%6s %-6s ", "-", "");
  }
  const char* separator = result.peerName.empty() || result.remark.empty() ? "" : "; ";
  std::printf("%s%s%s\n", result.peerName.c_str(), separator, result.remark.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string filter = argc > 1 ? argv[1] : "";
  std::printf("%-20s %10s %10s %-9s %7s %6s %-6s %s\n", "case", "ours", "peer", "unit", "ratio", "goal", "", "against");
  int selected = 0;
  int failed = 0;
  for (const auto& [name, run] : orvex::bench::AllCases()) {
    // An empty filter is found in every name, so without an argument all cases run.
    if (name.find(filter) == std::string::npos) continue;
    ++selected;
    try {
      // The case finishes before PrintRow starts, so one that throws leaves no half-printed row.
      PrintRow(name, run());
    } catch (const std::exception& error) {
      ++failed;
      std::printf("%-20s could not be measured: %s\n", name.c_str(), error.what());
    }
  }
  if (selected == 0) std::fprintf(stderr, "No case matches \"%s\".\n", filter.c_str());
  // A missed goal does not change the exit code; a failed case or a filter without a match does.
  return selected > 0 && failed == 0 ? 0 : 1;
}
