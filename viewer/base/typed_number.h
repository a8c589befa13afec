#pragma once
// Numbers as the user types them.

#include <QLocale>
#include <QString>

namespace skylarq {

/// A typed number with the decimal mark of the user's locale turned into a point, ready for `QString::toDouble`. A
/// point is always read as a decimal mark too (German "1.250" is 1.25), and thousands separators never are: a text
/// that holds both marks stays one that is no number.
inline QString WithDecimalPoint(const QString& typed) {
  const QString mark = QLocale().decimalPoint();
  if (mark == u"." || typed.contains(u'.')) return typed;
  return QString(typed).replace(mark, QStringLiteral("."));
}

}  // namespace skylarq
