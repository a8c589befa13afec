#pragma once

#include <QByteArray>

#include "viewer/base/settings.h"
#include "viewer/count/model/count_table.h"

namespace skylarq {

/// Whether CSV files start with the UTF-8 byte order mark. They are UTF-8 either way.
inline const Setting<int> kCsvUtf8Mark{"Settings/CSVUTF8", 0};

/// The rows of a count table as a CSV file: no header, CR LF between rows and none after the last, each field as the
/// viewer's CSV files write them. Objects lose their number and the total and average rows; their share is left out
/// when the region has no area.
QByteArray CountCsv(const CountTable& table, CountLayout layout, bool byteOrderMark);

}  // namespace skylarq

namespace skylarq {

/// The rows of a count table in a new workbook: the titles in the first row, then the CSV's fields of each row as
/// texts, but for the counts of the categories, which are numbers; the objects' share and intensity keep their columns
/// when the region has no area. A picture, PNG, goes below the rows at two thirds of its size. The reason, when the
/// file could not be written.
QString WriteCountWorkbook(const QString& path, const CountTable& table, CountLayout layout, const QByteArray& png);

}  // namespace skylarq
