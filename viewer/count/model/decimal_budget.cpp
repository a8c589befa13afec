/*
 * Does decimal arithmetic on whole numbers of the last shown digit, so that rounded shares and
 * their remainder add up exactly. DecimalBudget rounds its start once, subtracts each share as
 * rounded, and prints what remains.
 */
#include "viewer/count/model/decimal_budget.h"

#include <cmath>

namespace skylarq {
namespace {

int64_t PowerOfTen(int decimals) {
  int64_t power = 1;
  for (int i = 0; i < decimals; ++i) power *= 10;
  return power;
}

int ValidDecimals(int decimals) { return decimals >= 0 && decimals <= 6 ? decimals : 2; }

}  // namespace

int64_t RoundToFixed(double x, int decimals) {
  const int64_t scale = PowerOfTen(decimals);
  const auto whole = static_cast<int64_t>(std::trunc(x));
  // Only the fraction is scaled in floating point. For -1.25 at 1 decimal, -2.5 moves to -3 and
  // the result is -13 units.
  double fraction = (x - static_cast<double>(whole)) * static_cast<double>(scale);
  fraction = fraction < 0 ? fraction - 0.5 : fraction + 0.5;
  return whole * scale + static_cast<int64_t>(std::trunc(fraction));
}

QString FixedPointText(int64_t units, int decimals) {
  if (decimals == 0) return QString::number(units);
  const int64_t scale = PowerOfTen(decimals);
  const int64_t before = units / scale;
  const int64_t after = units % scale;
  // Both parts carry the sign, and either can be 0: -5 units at 2 decimals split into 0 and -5.
  QString text = before < 0 || after < 0 ? QStringLiteral("-") : QString();
  text += QString::number(before < 0 ? -before : before);
  text += QLatin1Char('.');
  text += QStringLiteral("%1").arg(after < 0 ? -after : after, decimals, 10, QLatin1Char('0'));
  return text;
}

DecimalBudget::DecimalBudget(double start, int decimals)
    : decimals_(ValidDecimals(decimals)), value_(RoundToFixed(start, decimals_)) {}

QString DecimalBudget::Take(double share) {
  const int64_t rounded = RoundToFixed(share, decimals_);
  // Takes off the rounded value, not the share itself: from 100 at 1 decimal, 66.66 takes 66.7 and
  // leaves 33.3.
  value_ -= rounded;
  return FixedPointText(rounded, decimals_);
}

QString DecimalBudget::Rest() const { return FixedPointText(value_, decimals_); }

}  // namespace skylarq
