#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace skylarq {

// Fields and lines of the comma-separated files that the viewer writes: UTF-8, lines ended by CR LF.

/// Whether a text is a number and nothing else, as "12.50" or "-3" are and "(1, 2)" or " 4" are not.
bool IsNumberText(const QString& text);

/// One field: between double quotes, with the quotes inside doubled, when it holds a comma, a quote or a line break.
/// A text that is not a number and starts with "=", "+", "-" or "@" gets a leading "'", so that no spreadsheet takes
/// it for a formula.
QByteArray CsvField(const QString& text);

/// The fields separated by commas, and the line's end.
QByteArray CsvLine(const QStringList& fields);

/// The byte-order mark that tells a reader the file is UTF-8.
inline constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

}  // namespace skylarq
