/*
 * Tests which rows a layer's results have, what each cell shows and how the statistics below them
 * are reckoned. Most tests add objects to the current layer, take its entries from RowEntries and
 * ask ResultCell for single cells, where rows past the entries are the statistics in the order of
 * the options. Entries are a list taken at one moment, so they are fetched again after objects are
 * added or deleted. Others build the table of the whole layer set, or give the display script
 * definitions that fill columns.
 */
#include "viewer/measure/results/result_table.h"

#include <gtest/gtest.h>

#include "tests/viewer/measure/results/results_test.h"
#include "viewer/measure/model/column_layout.h"
#include "viewer/measure/model/definitions.h"
#include "viewer/measure/model/point.h"
#include "viewer/measure/model/rect.h"
#include "viewer/measure/model/text.h"

namespace skylarq {
namespace {

/// An open line of many segments, as the line kinds that list their segments are.
class SegmentedLine final : public Mobj {
 public:
  // Without angles the second list is empty, so the line has segment lengths only.
  explicit SegmentedLine(std::vector<double> lengths, std::vector<double> angles = {})
      : Mobj(MobjKind::Polyline), lengths_(std::move(lengths)), angles_(std::move(angles)) {}
  std::unique_ptr<Mobj> Clone() const override { return std::make_unique<SegmentedLine>(*this); }
  MeaType GetMeaType() const override { return MeaType::LineMulti; }
  void Draw(QPainter&, DrawOptions) const override {}
  uint32_t SegmentCount() const override { return static_cast<uint32_t>(lengths_.size()); }
  // The index is not checked: it must be below SegmentCount(), and for the second list below
  // SegmentCount2().
  std::optional<double> SegmentValue(uint32_t index) const override { return lengths_[index]; }
  uint32_t SegmentCount2() const override { return static_cast<uint32_t>(angles_.size()); }
  std::optional<double> SegmentValue2(uint32_t index) const override { return angles_[index]; }

 private:
  std::vector<double> lengths_;
  std::vector<double> angles_;  ///< radians
};

class ResultTableTest : public ResultsTest {
 protected:
  // The base fixture starts without layers, and objects are added to the current one, so a layer
  // has to exist first.
  ResultTableTest() { set.AddLayer(); }

  // Needs a current layer, which the constructor provides.
  const Layer& Current() const { return *set.CurrentLayer(); }
};

TEST_F(ResultTableTest, RowsFollowTheListWithoutAnnotationsAndACustomMeasurementAfterItsMembers) {
  const ObjectHandle first = AddRect({0, 0, 10, 10});
  Add(std::make_unique<TextMobj>());
  const ObjectHandle second = AddRect({0, 0, 20, 10});
  const ObjectHandle third = AddRect({0, 0, 30, 10});
  const ObjectHandle alone = AddRect({0, 0, 40, 10});
  ObjectGroup group{.typeName = "T", .name = "Cell"};
  // The text lies between the first and the second member in the layer, so the members are at 0, 2
  // and 3 and the lone rectangle at 4.
  group.members = {first, second, third};
  set.CurrentLayer()->AddGroup(group);

  EXPECT_EQ(RowEntries(Current(), true),
            (std::vector<RowEntry>{
                {.object = first}, {.object = second}, {.object = third}, {.group = 0}, {.object = alone}}));
  EXPECT_EQ(RowEntries(Current(), false), (std::vector<RowEntry>{{.group = 0}, {.object = alone}}));
  // Takes the position of an object in the layer and gives the row of its custom measurement,
  // counted from 0. With members shown three rows come before it, hence 3; without them it is the
  // first row, hence 0.
  EXPECT_EQ(Current().GroupRowNumber(0, true), 3);
  EXPECT_EQ(Current().GroupRowNumber(2, false), 0);
  EXPECT_EQ(Current().GroupRowNumber(4, true), std::nullopt);  // in no custom measurement

  const auto entries = RowEntries(Current(), true);
  const ResultOptions options{.statistics = {StatisticRow::Count}};
  EXPECT_EQ(ResultCell(Current(), entries, options, 3, kNameColumn), "Cell");
  // The custom measurement shows its own name but has no area, so that cell is empty.
  EXPECT_EQ(ResultCell(Current(), entries, options, 3, 4), "");
  EXPECT_EQ(ResultCell(Current(), entries, options, 5, 4), "4");  // the group has no area of its own

  // One being drawn has no row; without members shown, its members have none either until it is finished.
  const ObjectHandle drawn = AddRect({0, 0, 50, 10});
  ObjectGroup drawing{.typeName = "T", .finished = false};
  drawing.members = {drawn};
  set.CurrentLayer()->AddGroup(drawing);
  // With members shown the object keeps its own row, and no row follows it for the unfinished
  // measurement.
  EXPECT_EQ(RowEntries(Current(), true).back(), RowEntry{.object = drawn});
  EXPECT_EQ(RowEntries(Current(), false), (std::vector<RowEntry>{{.group = 0}, {.object = alone}}));
  EXPECT_EQ(Current().GroupRowNumber(5, false), std::nullopt);
}

TEST_F(ResultTableTest, StatisticRowsFollowTheRowsAndNeedValues) {
  for (const int width : {10, 20, 60}) AddRect({0, 0, width, 10});
  ResultOptions options{.statistics = {StatisticRow::Count, StatisticRow::Mean, StatisticRow::Maximum,
                                       StatisticRow::Minimum, StatisticRow::StdDev, StatisticRow::SampleStdDev}};
  const auto entries = RowEntries(Current(), true);
  // Three objects and six statistics; the statistics take rows 3 to 8 in the order of the options.
  ASSERT_EQ(ResultRowCount(entries, options), 9);
  struct Case {
    int row;
    uint32_t column;
    const char* text;
  };
  // The areas are 100, 200 and 600 with the mean 300. Their squared deviations add up to 140000:
  // divided by 3 the root is 216.02, divided by 2 for the sample it is 264.58. The row number
  // column counts from 1 across the statistics too, and column 9, for which no rectangle has a
  // value, stays empty even in the count row instead of showing 0.
  const Case cases[] = {
      {3, kIndexColumn, "4"}, {3, kNameColumn, "Count"}, {3, 4, "3"},      {4, 4, "300.00"}, {5, 4, "600.00"},
      {6, 4, "100.00"},       {7, 4, "216.02"},          {8, 4, "264.58"}, {3, 9, ""},       {4, 9, ""},
      {8, kIndexColumn, "9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResultCell(Current(), entries, options, c.row, c.column), c.text) << c.row << " " << c.column;
  }

  // A single value: no sample deviation, and a deviation of nothing.
  set.DeleteObject(Current().HandleAt(2));
  // Deleted from the end, so the positions of the remaining objects do not shift.
  set.DeleteObject(Current().HandleAt(1));
  const auto one = RowEntries(Current(), true);
  // One object is left in row 0, so the deviation is now in row 5 and the sample deviation in row
  // 6. The latter would divide by 1 - 1 = 0 and is left empty.
  EXPECT_EQ(ResultCell(Current(), one, options, 5, 4), "0.00");
  EXPECT_EQ(ResultCell(Current(), one, options, 6, 4), "");

  set.DeleteObject(Current().HandleAt(0));
  Add(std::make_unique<TextMobj>());
  EXPECT_EQ(ResultRowCount(RowEntries(Current(), true), options), 0);  // no rows: no statistics either
}

TEST_F(ResultTableTest, TheSegmentColumnsHaveStatisticsOfWhatTheirCellsShow) {
  constexpr double kPi = 3.141592653589793;
  // The angles are given in radians and shown in degrees, so half of pi reads 90.00.
  Add(std::make_unique<SegmentedLine>(std::vector<double>{2, 4}, std::vector<double>{kPi / 2}));
  Add(std::make_unique<SegmentedLine>(std::vector<double>{6, 8, 10}, std::vector<double>{kPi / 4, kPi / 4}));
  const ResultOptions options{.statistics = {StatisticRow::Count, StatisticRow::Mean, StatisticRow::Maximum}};
  const auto entries = RowEntries(Current(), true);
  // The mean segment angle, the mean segment length, the deviation of the lengths, the number of segments: the two
  // lines' cells, then the count, the mean and the maximum of them.
  const std::pair<uint32_t, std::array<const char*, 5>> cases[] = {
      {13, {"90.00", "45.00", "2", "67.50", "90.00"}},
      {14, {"3.00", "8.00", "2", "5.50", "8.00"}},
      {15, {"1.41", "2.00", "2", "1.71", "2.00"}},
      {22, {"2", "3", "2", "2.50", "3.00"}},
  };
  for (const auto& [column, texts] : cases) {
    for (int row = 0; row < 5; ++row) {
      EXPECT_EQ(ResultCell(Current(), entries, options, row, column), texts[row]) << column << " " << row;
    }
  }
}

TEST_F(ResultTableTest, TheMeanIntensityNeedsAPictureAndItsStatisticConvertsAsItsCellsDo) {
  AddRect({0, 0, 4, 4});
  const auto entries = RowEntries(Current(), true);
  const ResultOptions options{.statistics = {StatisticRow::Mean}};
  // Without a picture both the cell and its mean are empty, not zero.
  EXPECT_EQ(ResultCell(Current(), entries, options, 0, kMeanIntensityColumn), "");
  EXPECT_EQ(ResultCell(Current(), entries, options, 1, kMeanIntensityColumn), "");
  ImageDib image = ImageDib::Create(8, 8, {8});
  // Filled row by row through Row(y), so nothing is assumed about how the rows lie in memory.
  for (int y = 0; y < 8; ++y) std::fill_n(image.Row(y), 8, uint8_t{200});
  set.SetImage(Share(std::move(image)));
  // Every pixel is 200 but the cell reads 198.00, so the value is converted on its way to the
  // text. The mean of this single cell must be the same; a statistic that skipped the conversion
  // would differ. The entries still serve after SetImage, as the objects have not changed.
  EXPECT_EQ(ResultCell(Current(), entries, options, 0, kMeanIntensityColumn), "198.00");
  EXPECT_EQ(ResultCell(Current(), entries, options, 1, kMeanIntensityColumn), "198.00");
}

TEST_F(ResultTableTest, ExportColumnsAreTheShownOnesThatHaveATextAndTheRowNumber) {
  // The second layer becomes the current one. The first stays empty and adds no rows, yet the row
  // below keeps the layer index 1.
  set.AddLayer();
  Add(std::make_unique<PointMobj>(QPoint(5, 5)));
  const ResultTable table = BuildResultTable(set, BuiltInColumnLayout(), {});
  ASSERT_EQ(table.rows.size(), 1u);
  EXPECT_EQ(table.rows[0].layer, 1);
  std::vector<uint32_t> columns;
  // Columns without a text in the table are left out, which reduces the built-in layout to three.
  for (const ExportColumn& column : BuildExportColumns(BuiltInColumnLayout(), {}, {&table})) {
    columns.push_back(column.column.BuiltIn());
  }
  EXPECT_EQ(columns, (std::vector<uint32_t>{kIndexColumn, kNameColumn, 2}));  // a point has only its centre
}

TEST_F(ResultTableTest, ARowKeepsEverySegmentValue) {
  // 300 values of "1000.00" and their separators are far beyond a thousand characters.
  Add(std::make_unique<SegmentedLine>(std::vector<double>(300, 1000.0)));
  const ResultTable table = BuildResultTable(set, BuiltInColumnLayout(), {});
  ASSERT_EQ(table.rows.size(), 1u);
  EXPECT_EQ(table.rows[0].segments.split(u';').size(), 300);
  // Separators stand only between values: 300 texts of 7 characters and 299 separators make 2399.
  EXPECT_EQ(table.rows[0].segments.size(), 300 * 7 + 299);
}

TEST_F(ResultTableTest, AScriptColumnCountsItsNumbersAsItsCellsShowThem) {
  // A user column of the lines' lengths, and one of an angle that the script gives in radians.
  constexpr const char* kLength = "0c6b7a2e-1f3d-4c5b-9a8e-7d6c5b4a3f21";
  constexpr const char* kAngle = "5e4d3c2b-1a09-4f8e-8d7c-6b5a49382716";
  Definitions definitions;
  definitions.columns = {{.id = kLength, .name = "Own length"}, {.id = kAngle, .name = "Tilt"}};
  definitions.scripts = {
      {.id = "a1",
       .script = "function main(o,u) return o[1].length end",
       .objectType = MeaType::Line,
       .columnId = kLength},
      {.kind = ValueKind::Angle,
       .id = "a2",
       .script = "function main(o,u) return o[1].length / 1000 end",
       .objectType = MeaType::Line,
       .columnId = kAngle},
  };
  // A changed copy of the current display, because a new one would lack the unit table the fixture
  // has set.
  MeasureDisplay display = set.Display();
  display.definitions = std::make_shared<const Definitions>(std::move(definitions));
  set.SetDisplay(display);
  for (const int length : {100, 200, 600}) {
    // Horizontal lines from the origin, so the length is simply the x of the end point.
    auto line = std::make_unique<RectMobj>(RectSubtype::Line, QPoint(0, 0));
    line->box = Box::Of({0, 0}, {length, 0});
    Add(std::move(line));
  }
  const ResultOptions options{
      .statistics = {StatisticRow::Count, StatisticRow::Mean, StatisticRow::Maximum, StatisticRow::Minimum}};
  const auto entries = RowEntries(Current(), true);
  const auto cell = [&](int row, const ColumnKey& column) {
    return ResultCell(Current(), entries, options, row, column);
  };
  const ColumnKey length = ColumnKey::User(kLength);
  const ColumnKey angle = ColumnKey::User(kAngle);
  // Rows 0 to 2 are the lines, so the count, mean, maximum and minimum are in rows 3 to 6.
  EXPECT_EQ((std::array{cell(3, length), cell(4, length), cell(5, length), cell(6, length)}),
            (std::array<QString, 4>{"3", "300.00", "600.00", "100.00"}));
  // 0.1, 0.2 and 0.6 radians in degrees, and the degrees of their mean, 0.3.
  EXPECT_EQ((std::array{cell(0, angle), cell(1, angle), cell(2, angle)}),
            (std::array<QString, 3>{"5.73", "11.46", "34.38"}));
  EXPECT_EQ((std::array{cell(4, angle), cell(5, angle), cell(6, angle)}),
            (std::array<QString, 3>{"17.19", "34.38", "5.73"}));
}

TEST_F(ResultTableTest, ACustomMeasurementsRowTakesItsNameAndItsTypesScripts) {
  constexpr const char* kTotal = "9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d";
  Definitions definitions;
  definitions.columns = {{.id = kTotal, .name = "Total"}};
  // A type made of two lines. The script below belongs to it through customTypeId and reads its
  // members as o[1] and o[2].
  definitions.customTypes = {{.id = "t-lc", .name = "LC", .steps = {MeaType::Line, MeaType::Line}}};
  definitions.scripts = {{.id = "s1",
                          .script = "function main(o,u) return o[1].length + o[2].length end",
                          .objectType = MeaType::MeaObj,
                          .columnId = kTotal,
                          .customTypeId = "t-lc"}};
  MeasureDisplay display = set.Display();
  display.definitions = std::make_shared<const Definitions>(std::move(definitions));
  // Lets the unnamed measurement take its name from its type.
  display.autoName = true;
  set.SetDisplay(display);
  std::vector<ObjectHandle> members;
  for (const int length : {100, 250}) {
    auto line = std::make_unique<RectMobj>(RectSubtype::Line, QPoint(0, 0));
    line->box = Box::Of({0, 0}, {length, 0});
    // The handles are kept in the order of adding, which is the order of the type's steps.
    members.push_back(Add(std::move(line)));
  }
  // typeName holds the id of the type, not the name that is shown.
  ObjectGroup group{.typeName = "t-lc"};
  group.members = members;
  set.CurrentLayer()->AddGroup(group);
  // Without members shown, the two lines have no rows and the measurement is row 0.
  const auto entries = RowEntries(Current(), false);
  ASSERT_EQ(entries, (std::vector<RowEntry>{{.group = 0}}));
  const ResultOptions options;
  // The type's name followed by a number, 1 for the first.
  EXPECT_EQ(ResultCell(Current(), entries, options, 0, kNameColumn), "LC1");
  // 100 + 250, the lengths of both members.
  EXPECT_EQ(ResultCell(Current(), entries, options, 0, ColumnKey::User(kTotal)), "350.00");
  EXPECT_EQ(ResultCell(Current(), entries, options, 0, 4), "");  // no script of the type fills it

  // Its number enters the statistics of the column beside its members, which have none there.
  const auto shown = RowEntries(Current(), true);
  const ResultOptions statistics{.statistics = {StatisticRow::Count, StatisticRow::Mean}};
  // Two members and the measurement take rows 0 to 2, so the count is in row 3 and the mean in row
  // 4. The count is 1 because empty cells are not counted.
  EXPECT_EQ(ResultCell(Current(), shown, statistics, 3, ColumnKey::User(kTotal)), "1");
  EXPECT_EQ(ResultCell(Current(), shown, statistics, 4, ColumnKey::User(kTotal)), "350.00");
}

TEST_F(ResultTableTest, AScriptsNumberStandsInOnlyWhereTheColumnTakesTheKindAtAll) {
  // A line has no perimeter, no total length and, without a picture, no mean intensity: a script that gives it one
  // fills its cell, but the statistics of those columns pass over it.
  Definitions definitions;
  // Every script returns 7, a number the line's own geometry (30 by 40, length 50) does not give,
  // so a 7.00 shows that the script was used.
  for (const uint32_t column : {20u, 21u, 24u, 9u}) {
    definitions.scripts.push_back({.id = "s" + std::to_string(column),
                                   .script = "function main(o,u) return 7 end",
                                   .column = static_cast<int32_t>(column),
                                   .objectType = MeaType::Line});
  }
  MeasureDisplay display = set.Display();
  display.definitions = std::make_shared<const Definitions>(std::move(definitions));
  set.SetDisplay(display);
  auto line = std::make_unique<RectMobj>(RectSubtype::Line, QPoint(0, 0));
  line->box = Box::Of({0, 0}, {30, 40});
  Add(std::move(line));
  const auto entries = RowEntries(Current(), true);
  const ResultOptions options{.statistics = {StatisticRow::Count, StatisticRow::Mean}};
  struct Case {
    uint32_t column;
    QString cell, count, mean;
  };
  const Case cases[] = {
      {20, "7.00", "", ""},
      {21, "7.00", "", ""},
      {24, "7.00", "", ""},
      {9, "7.00", "1", "7.00"},  // a line has no distance of its own: the script's stands in
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    // Row 0 is the line, followed by the count and the mean.
    EXPECT_EQ(ResultCell(Current(), entries, options, 0, c.column), c.cell);
    EXPECT_EQ(ResultCell(Current(), entries, options, 1, c.column), c.count);
    EXPECT_EQ(ResultCell(Current(), entries, options, 2, c.column), c.mean);
  }
}

// The second argument is the number of decimals: 1.24 becomes 1.2, while the count and the
// extremes stay whole. The texts come as count, mean, minimum, maximum, deviation and sample
// deviation, which is not the order of the fields above.
TEST(StatisticsRow, ShowsCountsAndExtremesWholeAndTheRestInTheDecimals) {
  const RegionStats stats{
      .pixelCount = 12, .minValue = 3, .maxValue = 250, .mean = 99.5, .stdDev = 1.24, .sampleStdDev = 1.3};
  EXPECT_EQ(FormatStatisticsRow(stats, 1), (std::array<QString, 6>{"12", "99.5", "3", "250", "1.2", "1.3"}));
}

}  // namespace
}  // namespace skylarq
