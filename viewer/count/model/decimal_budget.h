#pragma once

#include <QString>
#include <cstdint>

namespace skylarq {

/// Fixed-point shares that add up to their start exactly at the shown decimals: each share is rounded and taken from
/// the budget, and what is left is the last row's. The texts always use "." and no grouping.
class DecimalBudget {
 public:
  /// `decimals` 0 to 6; any other value works as 2.
  DecimalBudget(double start, int decimals);

  /// The text of the share rounded, which leaves the budget.
  QString Take(double share);
  /// The text of what is left.
  QString Rest() const;

 private:
  int decimals_;
  int64_t value_;
};

/// `x` in units of 10^-decimals, halves away from zero.
int64_t RoundToFixed(double x, int decimals);
/// The text of `units` of 10^-decimals: "-0.05", "12", "1.500000".
QString FixedPointText(int64_t units, int decimals);

}  // namespace skylarq
