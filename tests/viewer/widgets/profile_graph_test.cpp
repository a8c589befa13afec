/*
 * Checks the profile graph at two levels: ProfileGraphModel alone, which turns curves, a client
 * size and text metrics into visible ranges, ticks, points and rectangles, and the ProfileGraph
 * widget, which holds such a model and draws it. PlottedModel gives the model tests a plot of 500
 * by 200 pixels, for which the expected numbers can be worked out by hand. Data goes in through
 * SetData, whose DataChange tells whether the view was kept, replaced or the data refused;
 * zooming, dragging and scrolling then move the ranges that View returns. Widget tests count
 * pixels in a rendered picture or send Qt events.
 */
#include <QSignalSpy>
#include <QWheelEvent>

#include "tests/viewer/support/viewer_test.h"
#include "viewer/widgets/profile_graph.h"

namespace skylarq {

// GoogleTest finds PrintTo by the namespace of its argument, so it stands outside the unnamed
// namespace. Failures then read as 12..87 instead of raw bytes.
inline void PrintTo(const AxisRange& range, std::ostream* out) { *out << range.start << ".." << range.end; }

namespace {

using ProfileGraphTest = ViewerTest;
using enum GraphAxis;

/// Sizes that give a plot 500 pixels wide and 200 high, from (42, 12) to (542, 212), without statistics.
constexpr GraphMetrics kMetrics{.textHeight = 16, .valueLabelWidth = 40};
constexpr QSize kClient(554, 234);

GraphCurves GreyCurves(const std::vector<int>& values) {
  return {.red = values, .green = values, .blue = values, .luminance = values};
}

// Rises from 0 to exactly `top`, cutting down between: of 100 points up to 255, index 50 gets 50 *
// 255 / 99 = 128. The product is taken in 64 bits so that long ramps with a high top cannot
// overflow, and the divisor is at least 1 so that a single point gives 0 rather than a division by
// zero.
GraphCurves Ramp(int count, int top = 255) {
  std::vector<int> values(count);
  for (int i = 0; i < count; ++i) values[i] = static_cast<int>(int64_t{i} * top / std::max(count - 1, 1));
  return GreyCurves(values);
}

ProfileGraphModel PlottedModel(int count, int maxValue = 255) {
  ProfileGraphModel model(false);
  model.SetMetrics(kMetrics);
  model.SetClientSize(kClient);
  model.SetData(Ramp(count, maxValue), maxValue);
  return model;
}

TEST_F(ProfileGraphTest, TicksComeFromTheOneTwoFiveSeriesAboutAHundredPixelsApart) {
  // With 50 hundredths of a pixel for each index, a step of 200 is 100 pixels wide. In the third
  // case an index has 101 hundredths, so a step of 100 would take 101 pixels and 50 is expected
  // instead. No pixels or no range gives -1, for no ticks.
  const std::tuple<int, int, int, int> cases[] = {
      // pixels, range, dpi, step
      {500, 999, 96, 200},  // 50 hundredths of a pixel for each index
      {100, 100, 96, 100},
      {100, 99, 96, 50},
      {100, 10000, 96, 10000},
      {100, 5000, 96, 5000},
      {500, 5, 96, 1},
      {500, 999, 48, 100},  // the same pixels are worth twice as much at half the dpi
      // Ranges that 16 bits would have wrapped, and more than the coarsest step of the table can divide.
      {500, 65536, 96, 10000},
      {200, 65535, 96, 20000},
      {500, 524287, 96, 100000},
      {1, 10000, 96, 10000},
      {100, 20000, 96, 10000},  // under a hundredth of a pixel for each index: still the table's coarsest step
      {300, 32767, 96, 10000},
      {0, 100, 96, -1},
      {100, 0, 96, -1}};
  for (const auto& [pixels, range, dpi, step] : cases)
    EXPECT_EQ(GraphTickStep(pixels, range, dpi), step) << pixels << " px, " << range << " at " << dpi;
}

TEST_F(ProfileGraphTest, ZoomStepsNarrowAndWidenAboutTheMiddle) {
  ProfileGraphModel model = PlottedModel(100);
  // The first step in takes 99 / 4 = 24 off the width, 12 of it at the start, which leaves 12..87;
  // of 0..255 it takes 63 and leaves 31..223. Zooming out does not retrace this: 12..87 widens to
  // 3..96, and a second step is needed to reach 0..99.
  const std::tuple<GraphAxis, bool, AxisRange> steps[] = {{Index, true, {12, 87}},  {Index, false, {3, 96}},
                                                          {Index, false, {0, 99}},  {Value, true, {31, 223}},
                                                          {Value, false, {0, 254}}, {Value, false, {0, 255}}};
  for (const auto& [axis, in, expected] : steps) {
    if (in) {
      model.ZoomIn(axis);
    } else {
      model.ZoomOut(axis);
    }
    EXPECT_EQ(model.View(axis), expected);
  }
  EXPECT_FALSE(model.CanZoomOut(Index) || model.CanZoomOut(Value));
  EXPECT_TRUE(model.CanZoomIn(Index) && model.CanZoomIn(Value));
}

TEST_F(ProfileGraphTest, ZoomStopsAtAHundredthAndZoomingOutShowsEverythingAgain) {
  for (const int count : {100, 65537, ProfileGraphModel::kMaxPoints}) {
    ProfileGraphModel model = PlottedModel(count, 4095);
    for (const GraphAxis axis : {Index, Value}) {
      const AxisRange limits = model.Limits(axis);
      // The bound of 100 steps ends the loop even if CanZoomIn stayed true; the check after it
      // would then fail.
      for (int i = 0; i < 100 && model.CanZoomIn(axis); ++i) model.ZoomIn(axis);
      EXPECT_FALSE(model.CanZoomIn(axis)) << count;
      EXPECT_GE(model.View(axis).Width(), limits.Width() / 100 - 1) << count;
      EXPECT_GT(model.View(axis).start, limits.start) << count;
      for (int i = 0; i < 100 && model.CanZoomOut(axis); ++i) model.ZoomOut(axis);
      EXPECT_EQ(model.View(axis), limits) << count;
    }
  }
}

TEST_F(ProfileGraphTest, NothingToZoomWithoutAPlot) {
  ProfileGraphModel model(false);
  // The data comes before the metrics and the size here, so there is no plot yet; once both are
  // set, the same data can be zoomed without being given again.
  model.SetData(Ramp(100), 255);
  EXPECT_EQ(model.TickStep(Index), -1);
  EXPECT_FALSE(model.CanZoomIn(Index) || model.CanZoomOut(Value));
  model.SetMetrics(kMetrics);
  model.SetClientSize(kClient);
  EXPECT_TRUE(model.CanZoomIn(Index));
  EXPECT_TRUE(model.SetData({}, 0) == DataChange::NewView && !model.CanZoomIn(Index));
}

TEST_F(ProfileGraphTest, NewDataKeepsTheZoomOnlyForTheSameLengthAndMaximum) {
  ProfileGraphModel model = PlottedModel(100);
  model.ZoomIn(Index);
  model.ZoomIn(Value);
  EXPECT_EQ(model.SetData(Ramp(100), 255), DataChange::SameView);
  // A maximum of 0 stands for the one already set, here 255, so this is the same view too.
  EXPECT_EQ(model.SetData(Ramp(100), 0), DataChange::SameView);
  EXPECT_EQ(model.View(Index), AxisRange(12, 87));

  // Another length shows all indices again, while of the values only the end goes back, from 223
  // to 255.
  EXPECT_EQ(model.SetData(Ramp(200), 0), DataChange::NewView);
  EXPECT_EQ(model.View(Index), AxisRange(0, 199));
  EXPECT_EQ(model.View(Value), AxisRange(31, 255)) << "the start of the values stays";

  // 16 bits would take 65,537 points for one and keep the old range.
  model.SetData(Ramp(1), 0);
  EXPECT_EQ(model.SetData(Ramp(65537), 0), DataChange::NewView);
  EXPECT_EQ(model.Limits(Index), AxisRange(0, 65536));
  EXPECT_TRUE(model.HasTicks());
}

TEST_F(ProfileGraphTest, ALowerMaximumKeepsTheValuesInViewInsideTheAxis) {
  // The start of 31 is kept while it lies below the new maximum. At a maximum of 31 it would leave
  // a range without width, so the view starts from 0 again.
  const std::tuple<int, AxisRange> cases[] = {{100, {31, 100}}, {31, {0, 31}}, {20, {0, 20}}};
  for (const auto& [maxValue, expected] : cases) {
    ProfileGraphModel model = PlottedModel(100);
    model.ZoomIn(Value);
    ASSERT_EQ(model.View(Value), AxisRange(31, 223));
    model.SetData(Ramp(100, maxValue), maxValue);
    EXPECT_EQ(model.View(Value), expected) << maxValue;
  }
}

TEST_F(ProfileGraphTest, RefusedDataLeavesTheGraphAsItWas) {
  ProfileGraphModel model = PlottedModel(100);
  // Blue is left with 49 points against 50 in the others. The maximum of 1000 that comes with the
  // refused data must not be taken over either.
  GraphCurves uneven = Ramp(50);
  uneven.blue.pop_back();
  EXPECT_EQ(model.SetData(uneven, 1000), DataChange::Refused);
  EXPECT_EQ(model.SetData(Ramp(ProfileGraphModel::kMaxPoints + 1), 1000), DataChange::Refused);
  EXPECT_EQ(model.Count(), 100);
  EXPECT_EQ(model.MaxValue(), 255);
  EXPECT_EQ(model.SetData(Ramp(ProfileGraphModel::kMaxPoints), 0), DataChange::NewView);
}

TEST_F(ProfileGraphTest, DraggingMovesTheCurvesWithThePointerAndStopsAtTheEnds) {
  const QPoint middle(292, 112);
  // The zoomed index range 12..87 spreads 75 indices over 500 pixels, so 100 pixels are 15
  // indices: 12 - 15 is below 0, and the view stops at 0..75 with its width kept. The values
  // spread 192 over 200 pixels, so 20 pixels down are 19 and 31..223 becomes 50..242.
  const std::tuple<QPoint, AxisRange, AxisRange> drags[] = {
      {{100, 0}, {0, 75}, {31, 223}},    // right shows smaller indices, and stops at 0
      {{-100, 0}, {24, 99}, {31, 223}},  // and left larger ones, up to the last
      {{0, 100}, {12, 87}, {63, 255}},   // down shows larger values
      {{0, -50}, {12, 87}, {0, 192}},   {{40, 20}, {6, 81}, {50, 242}},
      {{0, 0}, {12, 87}, {31, 223}},    {{5000, 0}, {0, 75}, {31, 223}}};  // the pointer counts only as far as the plot
  for (const auto& [offset, index, value] : drags) {
    ProfileGraphModel model = PlottedModel(100);
    model.ZoomIn(Index);
    model.ZoomIn(Value);
    ASSERT_TRUE(model.BeginPan(middle));
    // A detour on the way: the view depends on where the drag ends, measured from where it began,
    // so an offset of 0, 0 has to bring back 12..87 and 31..223.
    model.PanTo(middle + QPoint(70, 70));
    model.EndPan(middle + offset);
    EXPECT_EQ(model.View(Index), index) << offset.x() << ", " << offset.y();
    EXPECT_EQ(model.View(Value), value) << offset.x() << ", " << offset.y();
    EXPECT_FALSE(model.IsPanning());
  }
  ProfileGraphModel model = PlottedModel(100);
  EXPECT_FALSE(model.BeginPan({10, 10}));
  model.PanTo({300, 10});
  EXPECT_EQ(model.View(Index), AxisRange(0, 99));
}

TEST_F(ProfileGraphTest, TheWheelMovesTheValuesByATenthWithinTheAxis) {
  // A tenth of the width of 192 is 19, so one turn takes 31..223 to 50..242. Three turns would
  // start at 88, but the end stops at 255 and the width is kept, which gives 63..255.
  const std::tuple<int, int, AxisRange> cases[] = {
      {1, 120, {50, 242}}, {1, -120, {12, 204}}, {3, 120, {63, 255}}, {3, -120, {0, 192}}, {1, 0, {31, 223}}};
  for (const auto& [turns, delta, expected] : cases) {
    ProfileGraphModel model = PlottedModel(100);
    model.ZoomIn(Value);
    for (int i = 0; i < turns; ++i) model.Scroll(delta);
    EXPECT_EQ(model.View(Value), expected) << turns << " x " << delta;
  }
  ProfileGraphModel narrow = PlottedModel(100, 100);
  for (int i = 0; i < 20; ++i) narrow.ZoomIn(Value);
  const AxisRange before = narrow.View(Value);
  // Below a width of 10 a tenth cuts down to 0, and the wheel would do nothing without a least
  // step of 1.
  ASSERT_LT(before.Width(), 10);
  narrow.Scroll(120);
  EXPECT_EQ(narrow.View(Value), AxisRange(before.start + 1, before.end + 1)) << "a short axis moves too";
}

TEST_F(ProfileGraphTest, TicksAndCurvesFallOnThePlot) {
  ProfileGraphModel model = PlottedModel(1000, 1000);
  ASSERT_EQ(model.PlotRect(), QRect(QPoint(42, 12), QPoint(542, 212)));
  // Index 200 lies 200 * 500 / 999 = 100 pixels right of 42. The next tick would be 1000, past the
  // last index of 999. Values count upwards from the bottom edge, so 0 is at 212 and 1000 at 12.
  EXPECT_EQ(model.Ticks(Index), (std::vector<GraphTick>{{0, 42}, {200, 142}, {400, 242}, {600, 342}, {800, 442}}));
  EXPECT_EQ(model.TickStep(Value), 500);
  EXPECT_EQ(model.Ticks(Value), (std::vector<GraphTick>{{0, 212}, {500, 112}, {1000, 12}}));

  model.SetData(GreyCurves({0, 1000, 0}), 0);
  EXPECT_EQ(model.CurvePoints(model.Curves().luminance), (std::vector<QPoint>{{42, 212}, {292, 12}, {542, 212}}));
}

TEST_F(ProfileGraphTest, ManyPointsInAColumnOfPixelsDrawItsWholeRange) {
  ProfileGraphModel model = PlottedModel(1);
  std::vector<int> zigzag(ProfileGraphModel::kMaxPoints);
  for (size_t i = 0; i < zigzag.size(); ++i) zigzag[i] = i % 2 ? 255 : 0;
  model.SetData(GreyCurves(zigzag), 255);
  const std::vector<QPoint> points = model.CurvePoints(model.Curves().luminance);
  // The plot counts both its edges, 42 and 542, hence 501 columns; the bound is four points for a
  // column.
  EXPECT_LE(points.size(), 4 * 501);
  std::map<int, std::pair<int, int>> columns;
  for (const QPoint& point : points) {
    // The first point of a column sets both ends of its extent, which the line below then widens.
    auto [found, added] = columns.try_emplace(point.x(), point.y(), point.y());
    found->second = {std::min(found->second.first, point.y()), std::max(found->second.second, point.y())};
  }
  ASSERT_EQ(columns.size(), 501);
  columns.erase(std::prev(columns.end()));  // the last point alone
  for (const auto& [x, extent] : columns) EXPECT_EQ(extent, std::pair(12, 212)) << x;
}

TEST_F(ProfileGraphTest, LabelsOfLargeIndicesStayInsideTheWidget) {
  ProfileGraphModel model = PlottedModel(ProfileGraphModel::kMaxPoints);
  const std::vector<GraphTick> ticks = model.Ticks(Index);
  ASSERT_FALSE(ticks.empty());
  EXPECT_EQ(ticks.back().value, 500000) << "not its low 16 bits";
  const QRect widget(QPoint(0, 0), kClient);
  for (const GraphTick& tick : {GraphTick{0, 42}, GraphTick{524287, 542}, ticks.back()}) {
    const QRect label = model.TickLabelRect(Index, tick, {60, 16});
    EXPECT_TRUE(widget.contains(label)) << tick.value;
    EXPECT_GE(label.width(), 60);
  }
  // An index label is two pixels wider than its text and starts five below the plot, at 212 + 5 =
  // 217. A value label is centred on its tick, at 112 - 16 / 2 = 104, and ends five pixels left of
  // the plot, at 7 + 30 = 42 - 5.
  EXPECT_EQ(model.TickLabelRect(Index, {100, 300}, {40, 16}), QRect(278, 217, 42, 16));
  EXPECT_EQ(model.TickLabelRect(Value, {100, 112}, {30, 16}), QRect(7, 104, 30, 16));
}

TEST_F(ProfileGraphTest, TheStatisticsLineRaisesThePlot) {
  ProfileGraphModel model = PlottedModel(100);
  const int bottom = model.PlotRect().bottom();
  model.SetShowStats(true);
  // The text height of 16 and a gap of 8 raise the bottom from 212 to 188, and the statistics get
  // those 24 pixels.
  EXPECT_EQ(model.PlotRect().bottom(), bottom - kMetrics.textHeight - kMetrics.statsGap);
  EXPECT_EQ(model.IndexBandHeight(), 2 * kMetrics.textHeight + 4 + kMetrics.statsGap);
  EXPECT_EQ(model.StatisticsRect(), QRect(42, 208, 500, 24));
}

TEST_F(ProfileGraphTest, StatisticsGoOnAFurtherLineWhereTheNextFieldWouldNotFit) {
  ProfileGraphModel model = PlottedModel(100);
  model.SetShowStats(true);
  const int oneLine = model.IndexBandHeight();
  const QStringList fields = model.StatisticsFields();
  ASSERT_EQ(fields.size(), 4);
  // The lines have the 500 pixels of the plot. At 200 each, two fields fit but three do not; a
  // field of 600 is too wide anywhere and gets a line to itself; one of exactly 500 still fits.
  // Each further line adds 16 pixels to the band and takes them from the plot, so four lines cost
  // 48.
  const struct {
    std::vector<int> widths;
    QStringList lines;
  } cases[] = {
      {{100, 100, 100, 100}, {model.StatisticsText()}},
      {{200, 200, 200, 200}, {fields.mid(0, 2).join("; "), fields.mid(2).join("; ")}},
      {{600, 10, 10, 10}, {fields[0], fields.mid(1).join("; ")}},
      {{500, 500, 500, 500}, fields},
  };
  for (const auto& [widths, lines] : cases) {
    model.SetStatisticsWidths(widths, 10);
    EXPECT_EQ(model.StatisticsLines(), lines) << widths[0];
    const int added = static_cast<int>(lines.size() - 1) * kMetrics.textHeight;
    EXPECT_EQ(model.IndexBandHeight(), oneLine + added);
    EXPECT_EQ(model.StatisticsRect(), QRect(42, 208 - added, 500, 24 + added));
    EXPECT_EQ(model.PlotRect().bottom(), kClient.height() - kMetrics.margin - oneLine - added);
  }
}

TEST_F(ProfileGraphTest, EveryStatisticsLineFitsAGraphOfTheProfileWindowsWidth) {
  ProfileGraph graph(true);
  graph.resize(640, 320);
  const int room = graph.width() - 2 * graph.Model().Metrics().margin;
  for (const uint16_t top : {uint16_t{255}, uint16_t{65535}}) {
    const std::vector<ProfileSample> samples = {{top, 0, top}, {0, top, 1}, {top, 1, top}};
    graph.SetSamples(samples, top);
    const QStringList lines = graph.Model().StatisticsLines();
    EXPECT_EQ(lines.join("; "), graph.Model().StatisticsText());
    // Without this the test would prove nothing, as text that fits on one line needs no break.
    EXPECT_GT(graph.fontMetrics().horizontalAdvance(graph.Model().StatisticsText()), room) << "one line is too long";
    for (const QString& line : lines)
      EXPECT_LE(graph.fontMetrics().horizontalAdvance(line), room) << line.toStdString();
    EXPECT_EQ(graph.Model().StatisticsRect().height(),
              static_cast<int>(lines.size()) * graph.Model().Metrics().textHeight + graph.Model().Metrics().statsGap);
  }
}

TEST_F(ProfileGraphTest, LuminanceIsCutDownToTheLevelBelowAndAGreyKeepsItsLevel) {
  // The expected levels agree with weights of 0.299, 0.587 and 0.114 and a sum that is cut down:
  // 100, 150, 200 gives 29.9 + 88.05 + 22.8 = 140.75, hence 140.
  const std::pair<ProfileSample, int> cases[] = {
      {{128, 128, 128}, 128}, {{255, 255, 255}, 255}, {{65535, 65535, 65535}, 65535},
      {{1, 0, 0}, 0},         {{2, 0, 0}, 0},         {{4, 0, 0}, 1},
      {{0, 1, 0}, 0},         {{0, 2, 0}, 1},         {{0, 0, 8}, 0},
      {{0, 0, 9}, 1},         {{100, 150, 200}, 140}, {{51400, 0, 0}, 15368},
      {{0, 38550, 0}, 22628}};
  for (const auto& [sample, luminance] : cases)
    EXPECT_EQ(SampleLuminance(sample), luminance) << sample.red << ", " << sample.green << ", " << sample.blue;
  // Cutting down loses a whole level if a weighted sum falls just short of it, so all 65536 greys
  // are tried. ASSERT stops at the first that fails.
  for (int level = 0; level <= 0xFFFF; ++level) {
    const auto grey = static_cast<uint16_t>(level);
    ASSERT_EQ(SampleLuminance({grey, grey, grey}), level);
  }
}

TEST_F(ProfileGraphTest, StatisticsAreOfEveryCurveDrawn) {
  EXPECT_EQ(StatisticsOf({}), CurveStatistics{});
  EXPECT_EQ(StatisticsOf(std::vector{5}), (CurveStatistics{5, 5, 5, 0}));
  // The squares of the distances from 2.5 add up to 5, and the deviation divides them by the count
  // of 4, not by 3, hence the root of 1.25.
  const CurveStatistics four = StatisticsOf(std::vector{1, 2, 3, 4});
  EXPECT_EQ(std::tuple(four.highest, four.lowest, four.mean), std::tuple(4, 1, 2.5));
  EXPECT_DOUBLE_EQ(four.deviation, std::sqrt(1.25));

  ProfileGraphModel model(true);
  model.SetData(Ramp(2), 255);
  EXPECT_EQ(model.StatisticsText(), "Max: 255; Min: 0; Avg: 127.50; Std: 127.50");
  const ProfileSample colours[] = {{10, 20, 30}, {30, 40, 50}};
  // Curves that differ give a figure for red, green, blue and luminance each, while the grey ramp
  // above gave one for all. The luminance of the two samples is 18 and 38.
  model.SetData(GraphCurves::FromSamples(colours), 0);
  EXPECT_EQ(model.StatisticsText(),
            "Max: 30, 40, 50, 38; Min: 10, 20, 30, 18; Avg: 20.00, 30.00, 40.00, 28.00; "
            "Std: 10.00, 10.00, 10.00, 10.00");
  EXPECT_EQ(model.Samples(), std::vector(std::begin(colours), std::end(colours)));
}

/// How many pixels of the picture have this colour.
int CountColour(const ImageDib& picture, QRgb colour) {
  int count = 0;
  for (int y = 0; y < picture.Height(); ++y) {
    // Pixels are three bytes in the order blue, green, red, so the picture must have 24 bits. The
    // pointer is fetched anew for each row, so padding at the end of a row is not counted.
    const uint8_t* row = picture.Row(y);
    for (int x = 0; x < picture.Width(); ++x, row += 3) count += qRgb(row[2], row[1], row[0]) == colour;
  }
  return count;
}

TEST_F(ProfileGraphTest, ARenderedGraphDrawsColoursOnlyWhereTheyDiffer) {
  ProfileGraph graph(true);
  graph.resize(400, 260);
  std::vector<ProfileSample> samples(300);
  for (size_t i = 0; i < samples.size(); ++i) samples[i].red = samples[i].green = samples[i].blue = i % 100 ? 40 : 250;
  graph.SetSamples(samples, 255);
  const ImageDib grey = graph.RenderToDib();
  ASSERT_EQ(grey.BitCount(), 24);
  EXPECT_EQ(grey.Size(), graph.size());
  EXPECT_GT(CountColour(grey, qRgb(0, 0, 0)), 200);
  EXPECT_EQ(CountColour(grey, qRgb(255, 0, 0)), 0);

  // Blue keeps its 40 and 250, so the three colours now differ and each must show up as a curve of
  // its own.
  for (ProfileSample& sample : samples) {
    sample.red = 200;
    sample.green = 120;
  }
  graph.SetSamples(samples, 255);
  const ImageDib colour = graph.RenderToDib();
  for (const QRgb curve : {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)})
    EXPECT_GT(CountColour(colour, curve), 200);
}

TEST_F(ProfileGraphTest, SixtyFiveThousandPointsAreDrawnWithTicks) {
  ProfileGraph graph(true);
  graph.resize(640, 320);
  std::vector<ProfileSample> samples(65537);
  for (size_t i = 0; i < samples.size(); ++i) samples[i].red = samples[i].green = samples[i].blue = i * 4095 / 65536;
  const QSignalSpy changed(&graph, &ProfileGraph::ViewChanged);
  EXPECT_EQ(graph.SetSamples(samples, 4095), DataChange::NewView);
  EXPECT_EQ(changed.size(), 1);
  ASSERT_TRUE(graph.Model().HasTicks());
  EXPECT_GT(graph.Model().Ticks(Index).size(), 3);

  const ImageDib picture = graph.RenderToDib();
  ASSERT_FALSE(picture.IsNull());
  EXPECT_EQ(CountColour(picture, qRgb(150, 150, 150)) > 0, true) << "the grid";
  // The ramp crosses every column of the plot above its axis, except the first few, where it lies on it.
  const QRect plot = graph.Model().PlotRect();
  for (int x = plot.left() + plot.width() / 10; x <= plot.right(); ++x) {
    int black = 0;
    // The bottom row is left out, as the axis there would count as black in any column.
    for (int y = plot.top(); y < plot.bottom(); ++y) {
      const uint8_t* pixel = picture.Row(y) + 3 * x;
      black += pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0;
    }
    EXPECT_GT(black, 0) << x;
  }

  graph.ZoomIn(Index);
  EXPECT_TRUE(graph.CanZoomOut(Index));
  EXPECT_EQ(changed.size(), 2);
  EXPECT_EQ(graph.Samples(), samples);
}

TEST_F(ProfileGraphTest, TheLeftButtonDragsAndTheWheelScrolls) {
  ProfileGraph graph(false);
  graph.resize(554, 300);
  graph.SetData(Ramp(1000), 255);
  graph.ZoomIn(Index);
  graph.ZoomIn(Value);
  const AxisRange index = graph.Model().View(Index);
  const AxisRange value = graph.Model().View(Value);
  const QPoint middle = graph.Model().PlotRect().center();
  QTest::mousePress(&graph, Qt::LeftButton, {}, middle);
  // No move is sent between press and release, so the release alone has to apply the drag. It
  // keeps to the same height, which is why the values must stay.
  QTest::mouseRelease(&graph, Qt::LeftButton, {}, middle + QPoint(50, 0));
  EXPECT_LT(graph.Model().View(Index).start, index.start);
  EXPECT_EQ(graph.Model().View(Value), value);

  QWheelEvent wheel(middle, graph.mapToGlobal(middle), {}, {0, 120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&graph, &wheel);
  EXPECT_GT(graph.Model().View(Value).start, value.start);
}

TEST_F(ProfileGraphTest, AGraphWithoutAreaRendersNothing) {
  ProfileGraph graph;
  graph.resize(0, 0);
  EXPECT_TRUE(graph.RenderToDib().IsNull());
  // Large enough for a picture but not for a plot beside its labels, so there is nothing to zoom.
  graph.resize(20, 20);
  graph.SetData(Ramp(100), 255);
  EXPECT_FALSE(graph.RenderToDib().IsNull()) << "only the ground";
  EXPECT_FALSE(graph.CanZoomIn(Index));
}

}  // namespace
}  // namespace skylarq
