#pragma once
// Numbers printed with a fixed count of decimals or of significant digits.

#include <QString>

namespace skylarq {

/// `value` with `decimals` digits after a point, whatever the locale, as "%.*f" prints it: the double's exact value
/// rounded to the nearest, one exactly half-way to the even digit (74.5 gives "74", 0.125 "0.12").
QString FixedNumber(double value, int decimals);

/// `value` with at most `digits` significant digits, whatever the locale, as "%.*g" prints it: rounded as
/// `FixedNumber` rounds, without the zeros that end a fraction, and with an exponent when it is very large or small
/// (0.0009765625 gives "0.000976562" at six digits, 1234565 "1.23456e+06").
QString SignificantNumber(double value, int digits);

}  // namespace skylarq
