#pragma once
// Numbers as the user types them.

#include <QLocale>
#include <QString>

namespace skylarq {

/// A typed number with the decimal mark of the user's locale turned into a point, ready for `QString::toDouble`. A
/// point is always a decimal mark too, as the fields show their numbers with one (German "1.250" is 1.25), so a text
/// that holds both marks stays one that is no number.
inline QString WithDecimalPoint(const QString& typed) {
  const QString mark = QLocale().decimalPoint();
  if (mark == u"." || typed.contains(u'.')) return typed;
  return QString(typed).replace(mark, QStringLiteral("."));
}

}  // namespace skylarq
