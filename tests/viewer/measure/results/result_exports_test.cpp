/*
 * Tests how result tables and segment values are turned into CSV, HTML and xlsx workbooks. The
 * first tests take texts straight to the field and number checks. The fixture builds two layers
 * with a mean row each, and its tests run that same table through the writers and read the output
 * back by splitting it at line ends or matching it with regular expressions. The remaining tests
 * cover the units in workbook titles and what the writers return for failure or for no values.
 */
#include "viewer/measure/results/result_exports.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "tests/viewer/measure/results/results_test.h"
#include "tests/viewer/support/zip_part.h"
#include "viewer/base/csv.h"

namespace skylarq {
namespace {

// The apostrophe goes in front before the quoting is done, so it ends up inside the quotes: -x,y
// becomes '-x,y and then "'-x,y". A leading minus alone does not make a formula, as -3.50 is a
// number and stays as it is.
TEST(CsvField, QuotesWhatWouldSplitTheFieldAndKeepsFormulasTexts) {
  const std::pair<const char*, const char*> cases[] = {
      {"plain", "plain"},
      {"a,b", "\"a,b\""},
      {"say \"hi\", then", "\"say \"\"hi\"\", then\""},
      {"two\nlines", "\"two\nlines\""},
      {"=1+1", "'=1+1"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"+x", "'+x"},
      {"-3.50", "-3.50"},
      {"-x,y", "\"'-x,y\""},
      {"", ""},
  };
  for (const auto& [text, field] : cases) EXPECT_EQ(CsvField(QString::fromUtf8(text)), QByteArray(field)) << text;
  // An empty field keeps its commas, so later fields stay in their columns.
  EXPECT_EQ(CsvLine({"a", "", "b"}), "a,,b\r\n");
  EXPECT_EQ(CsvField(QString(3000, u'\u00e9')).size(), 6000);  // long texts whole, two bytes a letter
}

TEST(CsvField, TakesOnlyPlainNumbersForNumbers) {
  for (const char* number : {"0", "12.50", "-3", "+4.", ".5"}) EXPECT_TRUE(IsNumberText(number)) << number;
  for (const char* text : {"", "-", ".", "1e5", "inf", "0x10", " 4", "(1.00, 2.00)", "1.2.3", "1,5"}) {
    EXPECT_FALSE(IsNumberText(text)) << text;
  }
}

/// Two layers of rectangles, one of them named as a formula would be.
class ResultExportsTest : public ResultsTest {
 protected:
  // The table has to be built before the columns, because BuildExportColumns looks at its texts to
  // choose them. The names hold a formula sign, a comma, quotes and angle brackets, so each writer
  // has something to escape.
  ResultExportsTest() {
    set.AddLayer("Nuclei");
    AddRect({0, 0, 10, 20}, "=1+1");
    AddRect({5, 5, 25, 15}, "a, \"b\"");
    set.AddLayer("Cells <big>");
    AddRect({0, 0, 30, 30}, "c");
    table = BuildResultTable(set, BuiltInColumnLayout(), {.statistics = {StatisticRow::Mean}});
    columns = BuildExportColumns(BuiltInColumnLayout(), {}, {&table});
  }

  /// The texts of every row in column order, without the row numbers, as the workbook holds them.
  std::vector<QStringList> Texts() const {
    std::vector<QStringList> rows;
    for (const RowTexts& row : table.rows) {
      QStringList cells;
      for (const ExportColumn& column : columns) {
        // position is the column's place in a row's cells and not its place in the columns list,
        // which can leave columns out.
        if (column.column != kIndexColumn) cells.push_back(row.cells[column.position]);
      }
      rows.push_back(cells);
    }
    return rows;
  }

  // Filled before the columns, which are chosen from it.
  ResultTable table;
  std::vector<ExportColumn> columns;
};

TEST_F(ResultExportsTest, CsvHoldsAHeaderAndEveryRowWithCrLf) {
  ASSERT_EQ(table.rows.size(), 5u);  // two rows and a mean, one row and a mean
  const QByteArray csv = ResultsCsv(columns, table, false);
  const QList<QByteArray> lines = csv.split('\n');
  // Splitting at the line feed leaves an empty seventh piece after the last line end. A name with
  // a line break in it would upset this count.
  ASSERT_EQ(lines.size(), 7);  // header, five rows, and nothing after the last line's end
  EXPECT_TRUE(csv.endsWith("\r\n"));
  EXPECT_EQ(csv.count("\r\n"), 6);
  EXPECT_TRUE(lines[0].startsWith("No.,Name,"));
  EXPECT_TRUE(lines[1].startsWith("1,'=1+1,"));
  EXPECT_TRUE(lines[2].startsWith("2,\"a, \"\"b\"\"\","));
  // The mean row is numbered on from the objects of its layer, so after two objects it is row 3.
  EXPECT_TRUE(lines[3].startsWith("3,Mean,"));
  // The last argument puts the UTF-8 byte order mark in front of the header.
  EXPECT_TRUE(ResultsCsv(columns, table, true)
                  .startsWith("\xEF\xBB\xBF"
                              "No.,"));
}

TEST_F(ResultExportsTest, RecordedObjectsKeepTheirValuesWithoutNumberOrName) {
  const Layer& first = set.LayerAt(0);
  const QByteArray csv = ObjectRowsCsv({&first.At(0), &first.At(1)}, BuiltInColumnLayout());
  const QList<QByteArray> lines = csv.split('\n');
  // Two objects and the empty piece after the last line end: there is no header line.
  ASSERT_EQ(lines.size(), 3);
  // Centre, diameter, area, perimeter, angle, end, start, distance, width, height, eccentricity.
  EXPECT_EQ(lines[0], "\"(5.00, 10.00)\",,200.00,60.00,,\"(0.00, 0.00)\",\"(10.00, 20.00)\",,10.00,20.00,\r");
}

TEST_F(ResultExportsTest, HtmlHasABlockForEachLayerAndEscapesTheTexts) {
  const QString html = QString::fromUtf8(
      ResultsHtml(columns, table, {"Nuclei", "Cells <big>"}, {.lengthUnit = "px", .angleUnit = "Degree"}));
  // The heading spans all rows of its layer, statistics included: two objects and a mean make 3,
  // one object and a mean make 2.
  EXPECT_TRUE(html.contains("<th rowspan=3>Nuclei</th>"));
  EXPECT_TRUE(html.contains("<th rowspan=2>Cells &lt;big&gt;</th>"));
  // Unlike in CSV, a formula text gets no apostrophe here.
  EXPECT_TRUE(html.contains("<td>=1+1</td>"));
  EXPECT_TRUE(html.contains("<td>a, &quot;b&quot;</td>"));
  // One more than the exported columns, to cover the layer headings beside them.
  EXPECT_TRUE(html.contains(
      QStringLiteral("colspan=%1><font size=-2>Length Unit:px, Angle Unit:Degree").arg(columns.size() + 1)));
  // The same cells as the table, row by row.
  QStringList cells;
  static const QRegularExpression kCell("<td>(.*?)</td>");
  for (const auto& match : kCell.globalMatch(html)) cells.push_back(match.captured(1));
  QStringList expected;
  for (const RowTexts& row : table.rows) {
    for (const ExportColumn& column : columns) {
      const QString& text = row.cells[column.position];
      // An empty cell is written as a non-breaking space, so it still counts as a cell in the
      // comparison below.
      expected.push_back(text.isEmpty() ? "&nbsp;" : text.toHtmlEscaped());
    }
  }
  // Comparing the whole lists checks the number and the order of the cells as well as their texts.
  EXPECT_EQ(cells, expected);
}

TEST_F(ResultExportsTest, TheWorkbookHoldsTheSameTextsWithNumbersAsNumbersAndNoFormula) {
  const QString path = TempPath("results.xlsx");
  // An empty result means the file was written; otherwise it is a message.
  ASSERT_EQ(WriteResultsWorkbook(path, columns, {&table}, {.length = "px", .area = "px²", .angle = "°"}), "");
  const QString sheet = QString::fromUtf8(ReadZipPart(path, "xl/worksheets/sheet1.xml"));
  const QString strings = QString::fromUtf8(ReadZipPart(path, "xl/sharedStrings.xml"));
  ASSERT_FALSE(sheet.isEmpty());
  // An f element would make a cell a formula.
  EXPECT_FALSE(sheet.contains("<f>"));
  QStringList shared;
  // The t element may carry attributes. The captured texts stay escaped as XML, so a cell text
  // with an ampersand or a less-than sign would not compare equal further down.
  static const QRegularExpression kString("<t(?: [^>]*)?>(.*?)</t>");
  for (const auto& match : kString.globalMatch(strings)) shared.push_back(match.captured(1));
  // Every cell in reading order: a shared string by its index, or a number.
  static const QRegularExpression kCellValue("<c r=\"([A-Z]+)(\\d+)\"([^>]*)><v>([^<]*)</v></c>");
  // One more for the title row, so row i of the table is at i + 1.
  std::vector<QStringList> rows(table.rows.size() + 1);
  for (const auto& match : kCellValue.globalMatch(sheet)) {
    // Cell references count rows from 1: A1 is in row 0 here.
    const int row = match.captured(2).toInt() - 1;
    const QString value = match.captured(4);
    // With t="s" the value is an index into the shared strings; without it the value is the number
    // itself.
    rows[row].push_back(match.captured(3).contains("t=\"s\"") ? shared[value.toInt()] : value);
  }
  EXPECT_EQ(rows[0].front(), "Name");
  EXPECT_TRUE(rows[0].contains("Area"));  // an uncalibrated area carries no unit
  const std::vector<QStringList> texts = Texts();
  for (size_t i = 0; i < texts.size(); ++i) {
    QStringList expected;
    for (const QString& text : texts[i]) {
      // Empty cells have no value in the sheet and are skipped on both sides. Numbers lose their
      // trailing zeros, so "200.00" is expected as "200"; QString::number keeps six significant
      // digits, which limits the values this comparison suits.
      if (!text.isEmpty()) expected.push_back(IsNumberText(text) ? QString::number(text.toDouble()) : text);
    }
    EXPECT_EQ(rows[i + 1], expected) << i;
  }
  EXPECT_EQ(rows[1].front(), "=1+1");
}

// Lengths and areas get a unit only when calibrated, while angles get theirs either way. Column 20
// stays without one even when calibrated.
TEST(WorkbookTitle, CarriesTheUnitOfItsColumn) {
  const TitleUnits units{.length = "mm", .area = "mm²", .angle = "°"};
  const std::tuple<uint32_t, bool, const char*> cases[] = {
      {5, true, "L(mm)"},  {5, false, "L"},     {4, true, "L(mm²)"}, {6, false, "L(°)"},
      {13, false, "L(°)"}, {21, true, "L(mm)"}, {20, true, "L"},     {1, true, "L"},
  };
  for (const auto& [column, calibrated, title] : cases) {
    EXPECT_EQ(WorkbookTitle({.column = column, .title = "L"}, units, calibrated), title) << column;
  }
}

TEST(WorkbookTitle, OfAUserColumnCarriesTheUnitOfTheFirstScriptThatFillsIt) {
  const TitleUnits units{.length = "mm", .area = "mm²", .angle = "°"};
  const std::tuple<ValueKind, bool, const char*> cases[] = {
      {ValueKind::Length, true, "Seven(mm)"}, {ValueKind::Length, false, "Seven"},
      {ValueKind::Area, true, "Seven(mm²)"},  {ValueKind::Angle, false, "Seven(°)"},
      {ValueKind::Percent, true, "Seven"},    {ValueKind::Real, true, "Seven"},
  };
  for (const auto& [kind, calibrated, title] : cases) {
    Definitions definitions;
    definitions.columns = {{.id = "c1", .name = "Seven"}};
    // The area script s0 comes first but fills the built-in column 4, so it must not count. The
    // other area script, s2, fills the user column too, but after s1. A Percent case that showed
    // mm² would therefore have taken its unit from the wrong script.
    definitions.scripts = {
        {.kind = ValueKind::Area, .id = "s0", .script = "x", .column = 4, .objectType = MeaType::Rect2},
        {.kind = kind, .id = "s1", .script = "x", .objectType = MeaType::Rect2, .columnId = "c1"},
        {.kind = ValueKind::Area, .id = "s2", .script = "x", .objectType = MeaType::Line, .columnId = "c1"},
    };
    const std::vector<std::string> userColumns{"c1"};
    const ColumnLayout layout = FitUserColumns(BuiltInColumnLayout(), userColumns, true);
    const std::vector<ExportColumn> shown = ShownColumns(layout, definitions);
    // The built-in columns are shown as well, so the user column has to be searched for.
    const auto user = std::ranges::find_if(shown, [](const ExportColumn& column) { return column.column.IsUser(); });
    ASSERT_NE(user, shown.end());
    EXPECT_EQ(WorkbookTitle(*user, units, calibrated), title) << static_cast<int>(kind);
  }
}

// The folder does not exist, so the write fails and the returned message must not be empty.
// Without values the CSV is empty, with no lone line end.
TEST(WorkbookWriter, SaysWhyAFileCannotBeWritten) {
  EXPECT_NE(WriteSegmentValuesWorkbook("/nonexistent/folder/points.xlsx", {"1.00"}), "");
  EXPECT_EQ(SegmentValuesCsv({}), "");
  EXPECT_EQ(SegmentValuesCsv({"1.00", "2.50"}), "1.00,2.50\r\n");
}

}  // namespace
}  // namespace skylarq
