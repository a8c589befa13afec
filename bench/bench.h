#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orvex::bench {

/// One row of the report. Both figures are rates in the same unit, so that more is better and ours / peer is the ratio.
struct Result {
  double ours = 0;
  double peer = 0;  ///< 0 when the case has no peer.
  std::string unit;
  std::string peerName;
  double goal = 0;  ///< The ratio to reach; 0 when the case is only reported.
  std::string remark;
};

/// Registers a case when defined at namespace scope. `run` is called only if the filter selects the name, and throws
/// when it cannot measure.
struct Case {
  Case(std::string name, std::function<Result()> run);

  std::string name;
  std::function<Result()> run;
};

const std::vector<Case>& AllCases();

/// The wall-clock seconds that one call of `work` takes: the median of several repetitions.
double Seconds(const std::function<void()>& work);

}  // namespace orvex::bench
