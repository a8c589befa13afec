// The rows of a count's result, their shares and their CSV form.

#include "viewer/count/model/count_table.h"

#include <QtEndian>
#include <cmath>

#include "tests/viewer/support/model/model_test.h"
#include "viewer/count/model/count_csv.h"
#include "viewer/count/model/decimal_budget.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {
namespace {

using pixwerk::CountObject;

class CountTableTest : public ModelTest {};

TEST_F(CountTableTest, BudgetSharesAddUpAtTheShownDecimals) {
  struct Case {
    int decimals;
    std::vector<double> shares;
    std::vector<QString> texts;  // the shares', then the rest's
  };
  // Each share is rounded for display and the rest is 100 less the rounded values, not less the
  // exact ones. Three times 33.33 is 99.99, which leaves 0.01; 33.3, 33.3 and 33.5 make 100.1,
  // which leaves -0.1. Halves round away from zero, as 12.5 to 13, and -0.004 shows as "0.00"
  // without a minus.
  const Case cases[] = {
      {2, {100.0 / 3, 100.0 / 3, 100.0 / 3}, {"33.33", "33.33", "33.33", "0.01"}},
      {2, {50.004, 49.996}, {"50.00", "50.00", "0.00"}},
      {1, {33.25, 33.25, 33.5}, {"33.3", "33.3", "33.5", "-0.1"}},
      {0, {12.5, 12.49}, {"13", "12", "75"}},
      {2, {100.05, -0.004}, {"100.05", "0.00", "-0.05"}},
      {6, {1.5}, {"1.500000", "98.500000"}},
      {9, {0.125}, {"0.13", "99.87"}},  // out of range: two decimals
  };
  for (const auto& [decimals, shares, texts] : cases) {
    DecimalBudget budget(100, decimals);
    std::vector<QString> written;
    written.reserve(shares.size() + 1);
    for (const double share : shares) written.push_back(budget.Take(share));
    // Taken last, since it depends on all the shares handed out before.
    written.push_back(budget.Rest());
    EXPECT_EQ(written, texts) << decimals;
  }
}

TEST_F(CountTableTest, ObjectRowsWithTotalAverageAndShares) {
  const std::vector<CountObject> objects{{.id = 1, .x = 10, .y = 20, .intensity = 50, .area = 100, .perimeter = 40},
                                         {.id = 2, .x = 30, .y = 5, .intensity = 150, .area = 300, .perimeter = 60}};
  // The objects name no category and so fall into the first, "grain". Their shares are of the
  // region's area: 100 of 1000 is 10.00.
  CountTableInput input{.objects = objects, .categoryNames = {"grain"}, .regionArea = 1000};
  CountTable table = MakeCountTable(input);
  ASSERT_EQ(table.headers.size(), 7);
  ASSERT_EQ(table.rows.size(), 4U);
  EXPECT_EQ(table.rows[0], (QStringList{"1", "grain", "(10.00, 20.00)", "40.00", "100.00", "10.00", "50.00"}));
  EXPECT_EQ(table.rows[2], (QStringList{Tr("ids_total"), "", "", "100.00", "400.00", "40.00", "200.00"}));
  EXPECT_EQ(table.rows[3], (QStringList{Tr("ids_avg"), "", "", "50.00", "200.00", "20.00", "100.00"}));
  // The total and average rows have the negative ids -1 and -2, which no object here uses.
  EXPECT_EQ(table.rowIds, (std::vector<int>{1, 2, -1, -2}));

  // Lengths grow with the scale and areas with its square: a perimeter of 60 becomes 30, but an
  // area of 300 becomes 300 × 0.25 = 75. Positions scale like lengths, and the intensity stays as
  // it is.
  input.scale = 0.5;
  input.regionArea = 0;  // no region: no shares at all
  table = MakeCountTable(input);
  EXPECT_EQ(table.rows[1], (QStringList{"2", "grain", "(15.00, 2.50)", "30.00", "75.00", "", "150.00"}));
  EXPECT_EQ(table.rows[2][5], "");

  input.objects = std::span(objects).first(1);
  EXPECT_EQ(MakeCountTable(input).rows.size(), 1U);  // one object: no total or average
}

TEST_F(CountTableTest, SortsByAColumnAndReversesTheCountsOwnOrder) {
  const std::vector<CountObject> objects{
      {.id = 1, .x = 5, .area = 30}, {.id = 2, .x = 1, .area = 10}, {.id = 3, .x = 5, .y = -1, .area = 20}};
  const auto ids = [&](CountSort sort) {
    const CountTable table =
        MakeCountTable({.objects = objects, .categoryNames = {"a"}, .regionArea = 100, .sort = sort});
    // Takes the three object rows alone, for the total and average follow them whatever the order.
    return std::vector<int>(table.rowIds.begin(), table.rowIds.begin() + 3);
  };
  EXPECT_EQ(ids({.column = 0}), (std::vector<int>{1, 2, 3}));
  // The first column sorts by the count's own order, so descending turns that order round.
  EXPECT_EQ(ids({.column = 0, .ascending = false}), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(ids({.column = 2}), (std::vector<int>{2, 3, 1}));  // by x, then y
  // Column 4 is the area: 30, 20 and 10 belong to the objects 1, 3 and 2.
  EXPECT_EQ(ids({.column = 4, .ascending = false}), (std::vector<int>{1, 3, 2}));
}

TEST_F(CountTableTest, CategoryStatisticsAndAnEmptyCategory) {
  const std::vector<CountObject> objects{{.id = 1, .category = 0, .intensity = 10, .area = 2, .perimeter = 6},
                                         {.id = 2, .category = 0, .intensity = 30, .area = 4, .perimeter = 8}};
  const CountTable table = MakeCountTable(
      {.objects = objects, .categoryNames = {"a", "b"}, .regionArea = 60, .layout = CountLayout::Category});
  ASSERT_EQ(table.rows.size(), 2U);
  // After the name come the number of objects and its share, then mean and deviation of the
  // intensity, those of the area, the area's share of the region, and mean and deviation of the
  // perimeter. The deviation divides by the number of objects: intensities 10 and 30 lie 10 either
  // side of 20, giving 10.00. The area share is 6 of 60.
  EXPECT_EQ(table.rows[0],
            (QStringList{"a", "2", "100.00", "20.00", "10.00", "3.00", "1.00", "10.00", "7.00", "1.00"}));
  // A category without objects has a count and a share of 0, but its other cells stay empty, as
  // there is nothing to average.
  EXPECT_EQ(table.rows[1], (QStringList{"b", "0", "0.00", "", "", "", "", "", "", ""}));
  // Nothing found: no row at all, not one empty row per category.
  EXPECT_TRUE(
      MakeCountTable({.categoryNames = {"a", "b"}, .regionArea = 60, .layout = CountLayout::Category}).rows.empty());
}

TEST_F(CountTableTest, PhasesShareTheRegionAndTheirRestIsOthers) {
  const std::vector<CountObject> phases{{.id = 1, .category = 0, .area = 100},
                                        {.id = 2, .category = 1, .area = 100},
                                        {.id = 3, .category = 2, .area = 100}};
  CountTableInput input{
      .objects = phases, .categoryNames = {"r", "g", "b"}, .regionArea = 300, .layout = CountLayout::Region};
  CountTable table = MakeCountTable(input);
  ASSERT_EQ(table.rows.size(), 4U);
  EXPECT_EQ(table.rows[0], (QStringList{"r", "100.00", "33.33"}));
  // The areas fill the region, so no area is left over, yet the shares shown add up to 99.99 and
  // the last row takes the missing 0.01.
  EXPECT_EQ(table.rows[3], (QStringList{Tr("ids_oth"), "0.00", "0.01"}));
  // The row of the rest gets the id after the last phase's.
  EXPECT_EQ(table.rowIds[3], 4);
  input.regionArea = 0;
  table = MakeCountTable(input);
  // With no region there is nothing to take a share of, so the cells are empty rather than zero.
  EXPECT_EQ(table.rows[0][2], "");
  EXPECT_EQ(table.rows[3], (QStringList{Tr("ids_oth"), "0.00", ""}));
}

TEST_F(CountTableTest, CsvOfEachLayout) {
  const std::vector<CountObject> objects{{.id = 1, .x = 1, .y = 2, .intensity = 9, .area = 4, .perimeter = 3},
                                         {.id = 2, .x = 3, .y = 4, .intensity = 7, .area = 6, .perimeter = 5}};
  // A comma and quotes in one name: the field must be quoted and its inner quotes doubled. A
  // position needs quoting as well, for the comma between its coordinates.
  const QStringList names{"a, \"b\""};
  const auto csv = [&](CountLayout layout, double regionArea) {
    const CountTable table =
        MakeCountTable({.objects = objects, .categoryNames = names, .regionArea = regionArea, .layout = layout});
    return CountCsv(table, layout, false);
  };
  // The object's number is not written, nor are the total and average rows. Lines are parted by CR
  // LF, with none after the last.
  EXPECT_EQ(csv(CountLayout::Object, 20), QByteArray("\"a, \"\"b\"\"\",\"(1.00, 2.00)\",3.00,4.00,20.00,9.00\r\n"
                                                     "\"a, \"\"b\"\"\",\"(3.00, 4.00)\",5.00,6.00,30.00,7.00"));
  // Without a region the share's field is left out altogether, not written empty, so a line has
  // five fields instead of six.
  EXPECT_EQ(csv(CountLayout::Object, 0), QByteArray("\"a, \"\"b\"\"\",\"(1.00, 2.00)\",3.00,4.00,9.00\r\n"
                                                    "\"a, \"\"b\"\"\",\"(3.00, 4.00)\",5.00,6.00,7.00"));
  EXPECT_EQ(csv(CountLayout::Category, 20),
            QByteArray("\"a, \"\"b\"\"\",2,100.00,8.00,1.00,5.00,1.00,50.00,4.00,1.00"));
  // Each object has a row of its own even where two share a category. Together they cover 10 of
  // 20, which leaves 10.00 and 50.00 for the rest.
  EXPECT_EQ(csv(CountLayout::Region, 20), QByteArray("\"a, \"\"b\"\"\",4.00,20.00\r\n"
                                                     "\"a, \"\"b\"\"\",6.00,30.00\r\n") +
                                              Tr("ids_oth").toUtf8() + ",10.00,50.00");
  const CountTable table = MakeCountTable({.objects = objects, .categoryNames = {"é"}, .regionArea = 20});
  // The last argument puts the UTF-8 byte order mark in front; the name follows as UTF-8, unquoted
  // since it has no comma or quote.
  EXPECT_TRUE(CountCsv(table, CountLayout::Object, true).startsWith("\xEF\xBB\xBF\xC3\xA9,"));
}

TEST_F(CountTableTest, ColumnWidthsComeBackFromTheirFractions) {
  const auto fractions = [](const std::vector<double>& values) {
    QByteArray bytes;
    for (const double value : values) {
      char little[sizeof(double)];
      // Fractions are stored as little-endian doubles, so the bytes are the same on any machine.
      qToLittleEndian(value, little);
      bytes.append(little, sizeof little);
    }
    return bytes;
  };
  struct Case {
    const char* what;
    QByteArray stored;
    std::vector<int> widths;  // of three columns sharing 300 pixels, none below 8
  };
  // A fraction that gives less than a pixel, such as 0.0005 × 300 = 0.15, or that is no number,
  // yields an equal share of 100. One that gives a few pixels is raised to the narrowest: 0.01 ×
  // 300 = 3 becomes 8. If the number of fractions does not match the columns, none of them is
  // used.
  const Case cases[] = {
      {"stored", fractions({0.5, 0.25, 0.25}), {150, 75, 75}},
      {"nothing stored", {}, {100, 100, 100}},
      {"one fraction short", fractions({0.5, 0.5}), {100, 100, 100}},
      {"a column dragged shut", fractions({0.0005, 0.5, 0.4995}), {100, 150, 150}},
      {"narrower than the narrowest", fractions({0.01, 0.5, 0.49}), {8, 150, 147}},
      {"no number", fractions({std::nan(""), 0.5, 0.5}), {100, 150, 150}},
  };
  for (const auto& [what, stored, widths] : cases) EXPECT_EQ(CountColumnWidths(stored, 3, 300, 8), widths) << what;

  // An equal share is no narrower than its header, a width the user gave is kept.
  const std::vector<int> headers{120, 50, 100};
  // Equal shares are 100 each; only the first header needs more, and the widths may then exceed
  // the 300 pixels.
  EXPECT_EQ(CountColumnWidths({}, 3, 300, 8, headers), (std::vector<int>{120, 100, 100}));
  // The first column keeps its 30 pixels although its header needs 120. The second was shut, so it
  // falls back to the equal share of 100, wide enough for its header of 50.
  EXPECT_EQ(CountColumnWidths(fractions({0.1, 0.0005, 0.4}), 3, 300, 8, headers), (std::vector<int>{30, 100, 120}));

  // What is saved reads back as the same widths.
  const std::vector<int> dragged{120, 60, 20};
  // With nothing stored or applied, each width counts as set by the user: 120 of 400 is stored as
  // 0.3 and gives 120 again.
  EXPECT_EQ(CountColumnWidths(CountColumnFractions(dragged, 400, {}, {}), 3, 400, 8), dragged);
}

// Only what the user set is stored: a column as wide as it was given keeps the fraction stored for it, or none, and a
// column the user resized since gets its own.
TEST_F(CountTableTest, ColumnFractionsHoldOnlyTheWidthsTheUserSet) {
  const auto fractions = [](const QByteArray& bytes) {
    std::vector<double> values;
    for (qsizetype at = 0; at + qsizetype{sizeof(double)} <= bytes.size(); at += sizeof(double))
      values.push_back(qFromLittleEndian<double>(bytes.constData() + at));
    return values;
  };
  // A width of 0 is stored as a fraction of 0, which keeps the place of a column the user has not
  // set.
  const QByteArray given = CountColumnFractions(std::vector<int>{150, 0, 75}, 300, {}, {});
  ASSERT_EQ(fractions(given), (std::vector<double>{0.5, 0, 0.25}));
  struct Case {
    const char* what;
    QByteArray stored;
    std::vector<int> applied;
    std::vector<int> widths;  // of three columns sharing 40 pixels
    std::vector<double> kept;
  };
  // A width equal to the one applied was not touched, so its stored fraction stays, even the 0 of
  // a column shown 8 pixels wide. A changed width is divided by the 40 pixels: 60 gives 1.5, which
  // may be more than the whole, and 30 gives 0.75. If nothing is stored and nothing was dragged,
  // the result stays empty.
  const Case cases[] = {
      {"shares widened to their headers", {}, {90, 50, 70}, {90, 50, 70}, {}},
      {"one column dragged", {}, {90, 50, 70}, {90, 60, 70}, {0, 1.5, 0}},
      {"stored widths squeezed into a pane not laid out", given, {20, 8, 10}, {20, 8, 10}, {0.5, 0, 0.25}},
      {"stored widths, one dragged", given, {20, 8, 10}, {20, 8, 30}, {0.5, 0, 0.75}},
  };
  for (const auto& [what, stored, applied, widths, kept] : cases)
    EXPECT_EQ(fractions(CountColumnFractions(widths, 40, stored, applied)), kept) << what;
}

}  // namespace
}  // namespace skylarq
