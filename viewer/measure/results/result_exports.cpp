/*
 * Writes measurement results out as CSV, HTML or a workbook. The table writers take rows whose
 * cells are already texts and pick a cell by the export column's `position`, so columns and tables
 * must come from the same layout. ObjectRowsCsv has no table and asks each object for its texts.
 * The CSV and HTML functions return bytes, while the workbook functions write to a path and return
 * what closing the book reports.
 */
#include "viewer/measure/results/result_exports.h"

#include "viewer/base/csv.h"
#include "viewer/base/workbook.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {
namespace {

QByteArray Html(const QString& text) { return text.toHtmlEscaped().toUtf8(); }

}  // namespace

QByteArray ResultsCsv(const std::vector<ExportColumn>& columns, const ResultTable& table, bool byteOrderMark) {
  QByteArray csv = byteOrderMark ? QByteArray(kUtf8Bom) : QByteArray();
  QStringList titles;
  for (const ExportColumn& column : columns) titles.push_back(column.title);
  csv += CsvLine(titles);
  for (const RowTexts& row : table.rows) {
    QStringList cells;
    // The cell is found by its position in the layout, not by the place in `columns`: with
    // positions 0, 1 and 4 shown, the third field is cells[4].
    for (const ExportColumn& column : columns) cells.push_back(row.cells[column.position]);
    csv += CsvLine(cells);
  }
  return csv;
}

QByteArray ObjectRowsCsv(const std::vector<const Mobj*>& objects, const ColumnLayout& columns) {
  QByteArray csv;
  for (const Mobj* object : objects) {
    QStringList cells;
    // Position 0 is passed over. The index column at a later position marks the end of the used
    // part of the order, as in AppendLayerRows.
    for (int position = 1; position < kColumnPositions && columns.order[position] != kIndexColumn; ++position) {
      if (columns.visible[position] && columns.order[position].BuiltIn() > kNameColumn) {
        cells.push_back(ObjectCellText(*object, columns.order[position]));
      }
    }
    csv += CsvLine(cells);
  }
  return csv;
}

QByteArray ResultsHtml(const std::vector<ExportColumn>& columns, const ResultTable& table,
                       const QStringList& layerNames, const HtmlFooter& footer) {
  QByteArray html =
      "<html><head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
      "</head><body><br>\r\n<table border=\"1\" align=\"center\" width=\"100%\">\r\n<tr align=\"center\">";
  html += "<th>" + Html(Tr("ids_layername")) + "</th>";
  for (const ExportColumn& column : columns) html += "<th>" + Html(column.title) + "</th>";
  html += "</tr>\r\n";
  // Each pass takes a run of rows with the same layer: layers 0, 0, 2 give a block of two rows and
  // one of a single row. This needs the rows of a layer to stand together, as BuildResultTable
  // appends them.
  for (size_t first = 0; first < table.rows.size();) {
    const int layer = table.rows[first].layer;
    size_t end = first;
    while (end < table.rows.size() && table.rows[end].layer == layer) ++end;
    html += "<tr align=\"center\"><th rowspan=" + QByteArray::number(end - first) + ">" +
            Html(layer < layerNames.size() ? layerNames[layer] : QString()) + "</th>";
    for (size_t row = first; row < end; ++row) {
      if (row > first) html += "<tr align=\"center\">";
      for (const ExportColumn& column : columns) {
        const QString& text = table.rows[row].cells[column.position];
        // The space entity stays outside Html(), which would escape its ampersand.
        html += "<td>" + (text.isEmpty() ? QByteArray("&nbsp;") : Html(text)) + "</td>";
      }
      html += "</tr>\r\n";
    }
    first = end;
  }
  html += "<tr><td align=\"right\" colspan=" + QByteArray::number(columns.size() + 1) + "><font size=-2>" +
          Html(Tr("ids_lengthunit")) + ":" + Html(footer.lengthUnit) + ", " + Html(Tr("ids_angleunit")) + ":" +
          Html(footer.angleUnit) + "</font></td></tr>\r\n</table></body></html>";
  return html;
}

QString WorkbookTitle(const ExportColumn& column, const TitleUnits& units, bool calibrated) {
  QString unit;
  // A user column's unit was settled from the definitions when the column was collected; the
  // one-argument UnitOfColumn knows only the built-in ones.
  switch (column.column.IsUser() ? column.unit : UnitOfColumn(column.column)) {
    case ColumnUnit::Length: unit = calibrated ? units.length : QString(); break;
    case ColumnUnit::Area: unit = calibrated ? units.area : QString(); break;
    case ColumnUnit::Angle: unit = units.angle; break;
    case ColumnUnit::None: break;
  }
  // Both texts go in by one call, so a title that itself holds `%2` is left as it is.
  return unit.isEmpty() ? column.title : QStringLiteral("%1(%2)").arg(column.title, unit);
}

QString WriteResultsWorkbook(const QString& path, const std::vector<ExportColumn>& columns,
                             const std::vector<const ResultTable*>& tables, const TitleUnits& units) {
  WorkbookWriter book(path);
  book.AddSheet();
  const bool calibrated = !tables.empty() && tables.front()->calibrated;
  int cell = 0;
  for (const ExportColumn& column : columns) {
    if (column.column == kIndexColumn) continue;
    book.Write(0, cell++, WorkbookTitle(column, units, calibrated));
  }
  int row = 1;
  for (const ResultTable* table : tables) {
    for (const RowTexts& texts : table->rows) {
      // Counts the cells written, not the columns, so that skipping the row number leaves no gap
      // and each text stands below its title.
      int at = 0;
      for (const ExportColumn& column : columns) {
        if (column.column == kIndexColumn) continue;
        book.Write(row, at++, texts.cells[column.position]);
      }
      if (!texts.segments.isEmpty()) {
        for (const QString& value : texts.segments.split(u';')) book.Write(row, at++, value);
      }
      ++row;
    }
  }
  return book.Close();
}

QByteArray SegmentValuesCsv(const QStringList& values) { return values.isEmpty() ? QByteArray() : CsvLine(values); }

QString WriteSegmentValuesWorkbook(const QString& path, const QStringList& values) {
  WorkbookWriter book(path);
  book.AddSheet();
  for (int i = 0; i < values.size(); ++i) book.Write(i, 0, values[i]);
  return book.Close();
}

}  // namespace skylarq
