/*
 * Turns texts into CSV bytes: CsvLine joins what CsvField escapes, and CsvField asks IsNumberText
 * which signed texts may stay as they are.
 */
#include "viewer/base/csv.h"

#include <cmath>

namespace skylarq {

bool IsNumberText(const QString& text) {
  if (text.isEmpty() || text.front().isSpace() || text.back().isSpace()) return false;
  // Only the plain forms: a sign, digits and one decimal point; "inf", "0x10" and exponents stay texts.
  bool digits = false, point = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isDigit() && c.unicode() < 128) {
      digits = true;
    } else if (c == u'.' && !point) {
      point = true;
    } else if (!(i == 0 && (c == u'-' || c == u'+'))) {
      return false;
    }
  }
  // Without a digit, "-" and "." are no numbers, while "+.5" and "5." are.
  return digits;
}

QByteArray CsvField(const QString& text) {
  QString field = text;
  static const QString kFormulaStarts = QStringLiteral("=+-@");
  // "-3" stays, "-a" becomes "'-a". This comes before the quoting, so that the apostrophe lands
  // inside the quotes.
  if (!field.isEmpty() && kFormulaStarts.contains(field.front()) && !IsNumberText(field)) field.prepend(u'\'');
  if (field.contains(u',') || field.contains(u'"') || field.contains(u'\n') || field.contains(u'\r')) {
    // Doubled before the enclosing quotes are added, which must stay single.
    field.replace(u'"', QStringLiteral("\"\""));
    field = u'"' + field + u'"';
  }
  return field.toUtf8();
}

QByteArray CsvLine(const QStringList& fields) {
  QByteArray line;
  for (qsizetype i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += CsvField(fields[i]);
  }
  return line + "\r\n";
}

}  // namespace skylarq
