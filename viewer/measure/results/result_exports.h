#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "viewer/measure/results/result_table.h"

namespace skylarq {

// The results written out: every text whole, in UTF-8.

/// A header line of the titles, then a line for each row; CR LF ends each line, and a text that could pass for a
/// formula is kept a text. With `byteOrderMark` the file says that it is UTF-8.
QByteArray ResultsCsv(const std::vector<ExportColumn>& columns, const ResultTable& table, bool byteOrderMark);

/// A line for each object with the values of the layout's shown columns, without the row number and the name, as
/// the record of deleted measurements keeps them.
QByteArray ObjectRowsCsv(const std::vector<const Mobj*>& objects, const ColumnLayout& columns);

/// What the end of the HTML table says.
struct HtmlFooter {
  QString lengthUnit;
  QString angleUnit;
};
/// A page with one table: a block of rows for each layer that has rows, headed by the layer's name, and the units
/// below. `layerNames` are the names shown, by the layers' indices.
QByteArray ResultsHtml(const std::vector<ExportColumn>& columns, const ResultTable& table,
                       const QStringList& layerNames, const HtmlFooter& footer);

/// The units that the workbook's titles carry; none when empty.
struct TitleUnits {
  QString length;
  QString area;
  QString angle;
};
/// The title of a column in a workbook: with its unit, when there is one. Lengths and areas carry theirs only on a
/// calibrated image.
QString WorkbookTitle(const ExportColumn& column, const TitleUnits& units, bool calibrated);
/// The tables' rows one after another below a row of titles, without the row number; a row's segment values follow in
/// the cells after its last column. The reason, when the file could not be written.
QString WriteResultsWorkbook(const QString& path, const std::vector<ExportColumn>& columns,
                             const std::vector<const ResultTable*>& tables, const TitleUnits& units);

/// The values of an object's segments as one line of comma-separated fields, CR LF at its end; empty when there is
/// none.
QByteArray SegmentValuesCsv(const QStringList& values);
/// The values down the first column of a new workbook. The reason, when it could not be written.
QString WriteSegmentValuesWorkbook(const QString& path, const QStringList& values);

}  // namespace skylarq
