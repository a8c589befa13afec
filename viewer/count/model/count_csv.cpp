#include "viewer/count/model/count_csv.h"

namespace skylarq {

QByteArray CsvField(const QString& text) {
  QByteArray bytes = text.toUtf8();
  if (!bytes.contains(',') && !bytes.contains('"')) return bytes;
  bytes.replace("\"", "\"\"");
  return '"' + bytes + '"';
}

QByteArray CountCsv(const CountTable& table, CountLayout layout, bool byteOrderMark) {
  constexpr int kShareColumn = 5;
  QByteArray csv = byteOrderMark ? QByteArray("\xEF\xBB\xBF") : QByteArray();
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

}  // namespace skylarq
