/*
 * Checks the numbers and texts that measurement objects give: the labels they compose, the rows
 * they add to the results pane, and the formatting of lengths, angles and points. The usual path
 * is to build an object by hand, tie it to the fixture's host and compare the text that comes out.
 * The host carries calibration, decimals and unit settings, which are consulted when a text is
 * asked for, so a test may change them after the object is built. Rounding is tested without a
 * host, and the object factory by walking a table of types.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "tests/viewer/measure/model/fake_host.h"
#include "tests/viewer/support/model/model_test.h"
#include "viewer/calibration/measure_defaults.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/labels.h"
#include "viewer/measure/model/point.h"
#include "viewer/measure/model/rect.h"
#include "viewer/measure/model/values.h"

namespace skylarq {
namespace {

class ValuesTest : public ModelTest {
 protected:
  // Units are on by default here; a test that expects bare numbers in a label switches them off
  // again.
  void SetUp() override { host.display.showUnit = true; }

  // The line keeps a pointer to the fixture's host, so later changes to the host show in its next
  // label. Its label mix holds the length alone; a test that wants the name as well adds that bit.
  RectMobj Line(QPoint from, QPoint to) {
    RectMobj line(RectSubtype::Line, from);
    line.box = Box::Of(from, to);
    line.labelMix = LabelBit(LabelValueId::Length);
    line.SetHost(&host);
    return line;
  }

  FakeHost host;
};

TEST_F(ValuesTest, ALineLabelsItsLengthInTheCurrentUnitWithTheUsersDecimals) {
  struct Case {
    int unit;
    int decimals;
    const char* label;
  };
  const Case cases[] = {
      {kMicrometres, 2, "500.00µm"},
      {kMillimetres, 2, "0.50mm"},
      {kMillimetres, 3, "0.500mm"},
  };
  for (const Case& c : cases) {
    // The first argument is pixels per metre, so a million makes one pixel one micrometre. The
    // line from (0, 0) to (300, 400) is 500 pixels long by the 3-4-5 triangle, hence 500.00µm or
    // 0.50mm.
    host.Calibrate(1'000'000, c.unit);
    host.display.decimals = c.decimals;
    const RectMobj line = Line({0, 0}, {300, 400});
    EXPECT_EQ(line.ComposeLabel(), c.label) << c.unit << " " << c.decimals;
  }
}

TEST(ValueTextTest, AHalfWayValueRoundsToTheEvenDigitAndAnyOtherToTheNearest) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  // 74.5, 0.25 and 0.125 lie exactly half-way; 2.675 and 1.005 lie just below it, as doubles hold them.
  const Case cases[] = {
      {74.5, 0, "74"},    {75.5, 0, "76"},    {-74.5, 0, "-74"},  {0.5, 0, "0"},        {74.51, 0, "75"},
      {0.25, 1, "0.2"},   {0.75, 1, "0.8"},   {-0.25, 1, "-0.2"}, {2.25, 1, "2.2"},     {0.125, 2, "0.12"},
      {0.375, 2, "0.38"}, {2.675, 2, "2.67"}, {1.005, 2, "1.00"}, {-0.125, 2, "-0.12"},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromLatin1(c.text);
    // The three formatters must round alike. The point form puts brackets round its two numbers
    // and the pair form does not.
    EXPECT_EQ(FormatNumber(c.value, c.decimals), text) << c.value << " at " << c.decimals;
    EXPECT_EQ(FormatPointValue({c.value, c.value}, c.decimals), "(" + text + ", " + text + ")");
    EXPECT_EQ(FormatPairValue(c.value, c.value, c.decimals), text + ", " + text);
  }
}

TEST_F(ValuesTest, AnUncalibratedLineIsInPixelsAndNamedWithOneValueOnOneLine) {
  RectMobj line = Line({0, 0}, {300, 400});
  line.name = "L";
  line.labelMix |= LabelBit(LabelValueId::Name);
  host.display.unitSpace = true;
  // A single value is joined to the name by an equals sign, with no caption. The space before the
  // unit comes from unitSpace, which is set after the line was built.
  EXPECT_EQ(line.ComposeLabel(), "L=500.00 px");
}

TEST_F(ValuesTest, ARectangleListsSeveralValuesUnderTheirCaptions) {
  RectMobj rect(RectSubtype::Rect2);
  // The corners are (30, 20) and (10, 10), so the plain differences are negative. Sides are taken
  // by size: 20 by 10, area 200, perimeter 60.
  rect.box = {30, 20, 10, 10};  // drawn from the bottom right
  rect.name = "R";
  rect.labelMix = LabelBit(LabelValueId::Name) | LabelBit(LabelValueId::Area) | LabelBit(LabelValueId::Perimeter);
  rect.SetHost(&host);
  host.display.showUnit = false;
  // With two values beside the name, the name takes a line of its own and each value gets its
  // caption, unlike the one-value form with an equals sign.
  EXPECT_EQ(rect.ComposeLabel(), "R\nArea: 200.00\nPerimeter: 60.00");
  EXPECT_EQ(*rect.Width(), 20);
  EXPECT_EQ(*rect.Height(), 10);
}

TEST_F(ValuesTest, TheEndIsTheFirstPointAndTheStartTheSecondForEveryLine) {
  const RectMobj line = Line({10, 20}, {110, 20});
  EXPECT_EQ(*line.EndPoint(), QPointF(10, 20));
  EXPECT_EQ(*line.StartPoint(), QPointF(110, 20));

  // The constructor gives the first point, TrackPoint moves the second and AddPoint supplies the
  // third. The third point only shifts the measuring line: from the base (0, 0) to (100, 0), the
  // point (30, 40) moves it to y = 40, with its feet at (0, 40) and (100, 40). The length
  // therefore stays 100.
  RectMobj dimension(RectSubtype::Line3P, {0, 0});
  dimension.SetHost(&host);
  dimension.TrackPoint({100, 0}, 0);
  // Until the third point is placed there is no measuring line, so the end point is empty and must
  // not be dereferenced.
  EXPECT_FALSE(dimension.EndPoint());
  EXPECT_TRUE(dimension.AddPoint({30, 40}, 0));
  // The shape is full after its third point, and a further one is refused.
  EXPECT_FALSE(dimension.AddPoint({30, 40}, 0));
  EXPECT_EQ(*dimension.EndPoint(), QPointF(0, 40));
  EXPECT_EQ(*dimension.StartPoint(), QPointF(100, 40));
  EXPECT_DOUBLE_EQ(*dimension.Length(), 100);
}

TEST_F(ValuesTest, ALinesPaneRowsNameItsFirstPointAsTheListDoesAndGiveItsSlopeAndAngle) {
  const RectMobj line = Line({10, 20}, {110, 120});
  ResultItems items;
  line.AddResultItems(items, false);
  // The pane calls the first point Start, while EndPoint() returns that same point. Image y grows
  // downwards, so going 100 right and 100 down is a slope of -1, and the angle is given as 135
  // degrees rather than -45. The length is 100 times the root of two.
  EXPECT_EQ(ValueTexts(items), (std::vector<QString>{"Start=(10.00, 20.00)", "End=(110.00, 120.00)", "Length=141.42",
                                                     "Slope=-1.00", "Angle=135.00"}));
  ASSERT_EQ(items.points.size(), 2u);
  EXPECT_EQ(items.points[0].caption, "Start");
  EXPECT_EQ(items.points[0].point, QPoint(10, 20));
  EXPECT_EQ(items.points[1].caption, "End");
}

TEST_F(ValuesTest, AThreePointLinesPaneRowsGiveTheClickedPointsAndItsLengthThatOfTheFeet) {
  host.Calibrate(1e7, kMicrometres);  // 10 pixels a micrometre
  RectMobj dimension(RectSubtype::Line3P, {250, 60});
  dimension.SetHost(&host);
  // The clicked points are 80 pixels apart across and 60 down, so 100 pixels or 10.00 micrometres.
  // The third point lies 80 pixels from that base at right angles, which moves both ends by (-48,
  // 64): (250, 60) goes to (202, 124) and (330, 120) to (282, 184).
  dimension.TrackPoint({330, 120}, 0);
  ASSERT_TRUE(dimension.AddPoint({250, 160}, 0));
  ResultItems items{.request = ResultItems::kValues};
  dimension.AddResultItems(items, false);
  const std::vector<QString> rows = ValueTexts(items);
  // The slice of three rows below needs at least three to exist; further rows may follow and are
  // not compared.
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(std::vector<QString>(rows.begin(), rows.begin() + 3),
            (std::vector<QString>{"Start=(25.00, 6.00)", "End=(33.00, 12.00)", "Length=10.00"}));
  // The list's start and end are the feet on the measuring line, (282, 184) and (202, 124).
  EXPECT_EQ(FormatStartPoint(dimension), "(28.20, 18.40)");
  EXPECT_EQ(FormatEndPoint(dimension), "(20.20, 12.40)");
}

TEST_F(ValuesTest, ARectanglesSidesAreWholePixelsOnlyWhileThePictureIsUncalibrated) {
  RectMobj rect(RectSubtype::Rect2);
  rect.box = {110, 20, 10, 70};
  rect.SetHost(&host);
  // Collects the rows afresh at each call, so the second call sees the calibration set in between.
  // The first two rows are taken to be width and height.
  const auto sides = [&] {
    ResultItems items{.request = ResultItems::kValues};
    rect.AddResultItems(items, false);
    const std::vector<QString> rows = ValueTexts(items);
    return std::vector<QString>(rows.begin(), rows.begin() + 2);
  };
  EXPECT_EQ(sides(), (std::vector<QString>{"Width=100", "Height=50"}));
  host.Calibrate(1e6, kMillimetres);
  // At a million pixels per metre a millimetre is 1000 pixels, so 100 and 50 pixels become 0.10
  // and 0.05, now with decimals.
  EXPECT_EQ(sides(), (std::vector<QString>{"Width=0.10", "Height=0.05"}));
}

TEST_F(ValuesTest, EllipsesAndAnglesFollowTheirUnits) {
  RectMobj flat(RectSubtype::Ellipse2P);
  // The box has no width, so the ellipse collapses to a segment of 30 pixels. Its outline runs
  // there and back, 60 in all, its area is zero and its eccentricity has no value rather than a
  // wrong number.
  flat.box = {5, 0, 5, 30};
  EXPECT_DOUBLE_EQ(*flat.Length(), 60);
  EXPECT_DOUBLE_EQ(*flat.Area(), 0);
  EXPECT_FALSE(flat.Eccentricity());

  const RectMobj vertical = Line({5, 0}, {5, 30});
  EXPECT_DOUBLE_EQ(*vertical.Angle(), std::numbers::pi / 2);
  host.display.showUnit = true;
  // A unit the table does not know, as a hand-edited settings file may hold, shows radians.
  struct Case {
    int unit;
    const char* text;
    const char* symbol;
  };
  // The vertical line's angle of half pi reads 1.57 in radians, 90.00 in degrees and 0.50 as a
  // multiple of pi. The units 3 and -1 must fall back to the text and the symbol of unit 0
  // together.
  for (const auto& [unit, text, symbol] :
       {Case{0, "1.57", "ids_anglesym0"}, Case{1, "90.00", "ids_anglesym1"}, Case{2, "0.50", "ids_anglesym2"},
        Case{3, "1.57", "ids_anglesym0"}, Case{-1, "1.57", "ids_anglesym0"}}) {
    host.units.angleUnit = unit;
    EXPECT_EQ(FormatAngle(vertical), text) << unit;
    EXPECT_EQ(AngleSuffix(host.display), Tr(symbol)) << unit;
  }
}

TEST_F(ValuesTest, APointShowsItsNameAndCoordinatesOnOneLine) {
  PointMobj point({12, 34});
  point.name = "P";
  point.labelMix = LabelBit(LabelValueId::Name) | LabelBit(LabelValueId::Coordinates);
  point.SetHost(&host);
  host.display.showUnit = false;
  EXPECT_EQ(point.ComposeLabel(), "P=(12.00, 34.00)");
  // Beside another value the coordinates still stand on their own line without a caption.
  point.luaKeys = {"column"};
  EXPECT_EQ(point.ComposeLabel(), "P\n(12.00, 34.00)");
}

TEST_F(ValuesTest, ToolsMakeEveryTypeTheyOfferWhereTheyPress) {
  struct Case {
    MeaType type;
    MobjKind kind;
  };
  for (const auto& [type, kind] : {Case{MeaType::Point, MobjKind::Point},
                                   Case{MeaType::Rect2, MobjKind::Rect},
                                   Case{MeaType::Ellipse2P, MobjKind::Ellipse},
                                   Case{MeaType::Line, MobjKind::Line},
                                   Case{MeaType::VLine, MobjKind::Line},
                                   Case{MeaType::HLine, MobjKind::Line},
                                   Case{MeaType::Arrow, MobjKind::Arrow},
                                   Case{MeaType::Line3P, MobjKind::Line},
                                   Case{MeaType::VLine3P, MobjKind::Line},
                                   Case{MeaType::HLine3P, MobjKind::Line},
                                   Case{MeaType::Text, MobjKind::Text},
                                   Case{MeaType::ScaleBar, MobjKind::ScaleBar},
                                   Case{MeaType::Poly, MobjKind::Polygon},
                                   Case{MeaType::Curve1, MobjKind::Curve},
                                   Case{MeaType::Curve2, MobjKind::Polyline},
                                   Case{MeaType::LineMulti, MobjKind::LineMulti},
                                   Case{MeaType::Ellipse5P, MobjKind::Ellipse},
                                   Case{MeaType::Ellipse3P, MobjKind::Ellipse},
                                   Case{MeaType::Rect3, MobjKind::Rect},
                                   Case{MeaType::Poly2, MobjKind::FreePolygon},
                                   Case{MeaType::PolyHollowness, MobjKind::PolyHollowness},
                                   Case{MeaType::Ncr1, MobjKind::Ncr},
                                   Case{MeaType::Ncr2, MobjKind::FreeNcr}}) {
    const auto object = MakeMobj(type, {7, 9});
    ASSERT_TRUE(object) << int(type);
    // Several types share one kind, such as the plain, vertical, horizontal and three-point lines,
    // so the exact type is checked as well as the kind.
    EXPECT_EQ(object->GetMeaType(), type);
    EXPECT_EQ(object->GetKind(), kind) << int(type);
    EXPECT_EQ(object->box.First(), QPoint(7, 9));
  }
  // A type that stands for no drawable object yields a null pointer, which callers of the factory
  // must allow for.
  EXPECT_FALSE(MakeMobj(MeaType::MeaObj));
}

TEST_F(ValuesTest, AnArrowShowsItsNameAlone) {
  const auto arrow = MakeMobj(MeaType::Arrow);
  EXPECT_EQ(arrow->labelMix, LabelBit(LabelValueId::Name));
  arrow->name = "A";
  arrow->box = {10, 10, 100, 10};
  arrow->SetHost(&host);
  EXPECT_FALSE(arrow->IsMeasurement());
  // LabelRect gives the result of the last layout, so the label is laid out again after the name
  // changes.
  arrow->LayoutLabel(QFontMetricsF(QFont()));
  EXPECT_FALSE(arrow->LabelRect().isEmpty());
  arrow->name.clear();  // an arrow has no automatic name
  arrow->LayoutLabel(QFontMetricsF(QFont()));
  EXPECT_TRUE(arrow->LabelRect().isEmpty());
}

TEST_F(ValuesTest, EveryLabelValueThatAKindOffersHasAName) {
  // Kinds are walked by number, so the upper bound must grow if a kind beyond 30 is added.
  for (int kind = 0; kind <= 30; ++kind) {
    for (const int id : KindValueIds(static_cast<MobjKind>(kind))) {
      const char* key = LabelValueKey(static_cast<LabelValueId>(id));
      // Stops before a null key reaches Tr. The next check relies on Tr giving back the key itself
      // when it has no text for it.
      ASSERT_TRUE(key) << id;
      EXPECT_NE(Tr(key), key) << key;
    }
  }
  EXPECT_FALSE(LabelValueKey(static_cast<LabelValueId>(24)));
}

TEST_F(ValuesTest, AnObjectWithOnlyAnAbsentNameShowsNoLabel) {
  RectMobj line = Line({0, 0}, {10, 10});
  line.labelMix = LabelBit(LabelValueId::Name);
  // With automatic names off, an unnamed line has nothing to put in place of the name, which is
  // the only value its label asks for.
  host.display.autoName = false;
  EXPECT_FALSE(line.HasOwnLabel());
  EXPECT_TRUE(line.ComposeLabel().isEmpty());
}

}  // namespace
}  // namespace skylarq
