#pragma once

#include <QByteArray>

#include "viewer/base/settings.h"
#include "viewer/count/model/count_table.h"

namespace skylarq {

/// Whether CSV files start with the UTF-8 byte order mark. They are UTF-8 either way.
inline const Setting<int> kCsvUtf8Mark{"Settings/CSVUTF8", 0};

/// The rows of a count table as a CSV file: no header, CR LF between rows and none after the last, fields with a comma
/// or a quote quoted. Objects lose their number and the total and average rows; their share is left out when the
/// region has no area.
QByteArray CountCsv(const CountTable& table, CountLayout layout, bool byteOrderMark);

/// One CSV field.
QByteArray CsvField(const QString& text);

}  // namespace skylarq
