#include "viewer/count/model/count_csv.h"

#include "viewer/base/csv.h"
#include "viewer/base/workbook.h"

namespace skylarq {

QByteArray CountCsv(const CountTable& table, CountLayout layout, bool byteOrderMark) {
  constexpr int kShareColumn = 5;
  QByteArray csv = byteOrderMark ? QByteArray(kUtf8Bom) : QByteArray();
  bool first = true;
  for (size_t row = 0; row < table.rows.size(); ++row) {
    if (layout == CountLayout::Object && table.rowIds[row] < 0) continue;
    if (!first) csv += "\r\n";
    first = false;
    const QStringList& cells = table.rows[row];
    bool firstField = true;
    for (int column = 0; column < cells.size(); ++column) {
      if (layout == CountLayout::Object && (column == 0 || (column == kShareColumn && cells[column].isEmpty())))
        continue;
      if (!firstField) csv += ',';
      firstField = false;
      csv += CsvField(cells[column]);
    }
  }
  return csv;
}

QString WriteCountWorkbook(const QString& path, const CountTable& table, CountLayout layout, const QByteArray& png) {
  constexpr int kCountColumn = 1;
  WorkbookWriter book(path);
  // Objects go without their number, and so do their titles.
  const int skipped = layout == CountLayout::Object ? 1 : 0;
  for (int column = skipped; column < table.headers.size(); ++column)
    book.WriteString(0, column - skipped, table.headers[column]);
  int row = 1;
  for (size_t i = 0; i < table.rows.size(); ++i) {
    if (layout == CountLayout::Object && table.rowIds[i] < 0) continue;
    const QStringList& cells = table.rows[i];
    for (int column = skipped; column < cells.size(); ++column) {
      if (layout == CountLayout::Category && column == kCountColumn)
        book.WriteNumber(row, column, cells[column].toInt());
      else
        book.WriteString(row, column - skipped, cells[column]);
    }
    ++row;
  }
  // The picture's top lies n + 2 rows down, n being the data rows: the region layout's closing row is not one of them.
  // Its sides are two thirds of its pixels, as points.
  constexpr double kPointsPerPixel = 2.0 / 3.0;
  book.InsertPicture(layout == CountLayout::Region ? row : row + 1, 0, png, kPointsPerPixel);
  return book.Close();
}

}  // namespace skylarq
