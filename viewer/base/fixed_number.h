#pragma once
// Numbers printed with a fixed count of decimals.

#include <QString>

namespace skylarq {

/// `value` with `decimals` digits after a point, whatever the locale, as "%.*f" prints it: the double's exact value
/// rounded to the nearest, one exactly half-way to the even digit (74.5 gives "74", 0.125 "0.12").
QString FixedNumber(double value, int decimals);

}  // namespace skylarq
