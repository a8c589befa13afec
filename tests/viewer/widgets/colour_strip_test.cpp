/*
 * Checks how a colour strip turns a column into a colour, from a table of entries or from a
 * two-colour gradient. The two mapping functions are tested alone with worked columns. A real
 * strip is then painted and compared pixel by pixel with its own ColumnColour, so the last test
 * relies on the first two for the colours being right.
 */
#include "viewer/widgets/colour_strip.h"
#include "tests/viewer/support/viewer_test.h"

namespace skylarq {
namespace {

using ColourStripTest = ViewerTest;

std::vector<QRgb> DistinctTable() {
  std::vector<QRgb> table(256);
  // Red equals the index, so no two entries share a colour and a column that is off by one entry
  // cannot pass.
  for (int level = 0; level < 256; ++level) table[level] = qRgb(level, 255 - level, level / 2);
  return table;
}

TEST_F(ColourStripTest, EachEntryOfATableGetsAnEqualShareOfTheColumns) {
  const std::vector<QRgb> table = DistinctTable();
  // The entry is x * 256 / width rounded down: column 99 of 100 gives 253.44, so 253.
  const std::tuple<int, int, int> cases[] = {// width, column, entry
                                             {256, 0, 0},   {256, 255, 255}, {256, 17, 17},  {512, 34, 17},
                                             {512, 35, 17}, {100, 99, 253},  {100, 50, 128}, {1, 0, 0}};
  for (const auto& [width, x, entry] : cases)
    EXPECT_EQ(TableColumnColour(table, x, width), table[entry]) << width << " wide, column " << x;
  for (const auto& [width, x] : {std::pair(256, -1), std::pair(256, 256), std::pair(0, 0)})
    EXPECT_EQ(TableColumnColour(table, x, width), qRgb(0, 0, 0)) << width << " wide, column " << x;
  EXPECT_EQ(TableColumnColour({}, 3, 10), qRgb(0, 0, 0));
}

TEST_F(ColourStripTest, AGradientRunsFromTheStartInTheFirstColumnToTheEndInTheLast) {
  const QRgb start = qRgb(255, 0, 0);
  const QRgb end = qRgb(255, 128, 64);
  // The last column is step width - 1, so column 1 of 5 is a quarter of the way: green 128 / 4 =
  // 32, blue 64 / 4 = 16.
  const std::tuple<int, int, QRgb> cases[] = {
      {3, 0, start}, {3, 1, qRgb(255, 64, 32)}, {3, 2, end}, {129, 64, qRgb(255, 64, 32)}, {5, 1, qRgb(255, 32, 16)},
      {1, 0, start}};
  for (const auto& [width, x, colour] : cases)
    EXPECT_EQ(GradientColumnColour(start, end, x, width), colour) << width << " wide, column " << x;
}

TEST_F(ColourStripTest, TheStripShowsOneColourInEachColumn) {
  ColourStrip strip;
  strip.resize(300, 20);
  strip.SetTable(DistinctTable());
  for (int pass = 0; pass < 2; ++pass) {
    const QImage shown = strip.grab().toImage();
    ASSERT_EQ(shown.width(), 300);
    for (int x = 0; x < shown.width(); ++x) {
      // The mask leaves the alpha byte out, so only red, green and blue are compared.
      ASSERT_EQ(shown.pixel(x, 0) & RGB_MASK, strip.ColumnColour(x) & RGB_MASK) << x;
      ASSERT_EQ(shown.pixel(x, 19), shown.pixel(x, 0)) << x;
    }
    strip.SetGradient(Qt::red, QColor(255, 128, 64));
  }
  EXPECT_EQ(strip.ColumnColour(299), qRgb(255, 128, 64));
}

}  // namespace
}  // namespace skylarq
