#include "viewer/measure/model/pair_measures.h"

#include <gtest/gtest.h>

#include <numbers>

#include "tests/viewer/measure/model/fake_host.h"
#include "tests/viewer/support/model/model_test.h"
#include "viewer/measure/model/point.h"
#include "viewer/measure/model/poly.h"
#include "viewer/measure/model/rect.h"
#include "viewer/measure/model/text.h"

namespace skylarq {
namespace {

/// An object of any kind that reports the values it is given, as objects of kinds drawn elsewhere do.
class ValuesObject final : public Mobj {
 public:
  // The kind is what selects the measurement for a pair, so one class can pose as a ratio, an
  // angle, an arc, a circle or a pair of parallels.
  explicit ValuesObject(MobjKind kind) : Mobj(kind) {}
  std::unique_ptr<Mobj> Clone() const override { return std::make_unique<ValuesObject>(*this); }
  MeaType GetMeaType() const override { return MeaType::None; }
  void Draw(QPainter& /*painter*/, DrawOptions /*options*/) const override {}
  // An optional left unset reports that the object has no such value, so a test fills in only what
  // its pair needs.
  std::optional<double> Angle() const override { return angle; }
  std::optional<std::pair<double, double>> AreaPair() const override { return areas; }
  std::vector<QPointF> CalibratedPoints() const override { return points; }
  std::optional<QPointF> Center() const override { return centre; }

  std::optional<double> angle;
  std::optional<std::pair<double, double>> areas;
  std::vector<QPointF> points;
  std::optional<QPointF> centre;
};

class PairMeasuresTest : public ModelTest {
 protected:
  template <typename T>
  T& Held(T& object) {
    // Stores the address of the fixture's host in the object itself and returns the same object,
    // so the call can stand inside an argument list. It takes a reference to a named object; a
    // temporary does not bind to it.
    object.SetHost(&host);
    return object;
  }

  RectMobj Line(QPoint from, QPoint to) {
    RectMobj line(RectSubtype::Line, from);
    // The box is built from both end points, so a line may run in any direction, as the falling
    // and rising diagonals below do.
    line.box = Box::Of(from, to);
    return line;
  }

  PolyMobj Polygon(std::vector<QPoint> points, MobjKind kind = MobjKind::Polygon) {
    PolyMobj polygon(kind);
    polygon.points = std::move(points);
    return polygon;
  }

  /// The rows as "name=value", or none when the pair is not measured.
  std::vector<QString> Rows(const Mobj& first, const Mobj& second) {
    ResultItems items;
    // A false result gives an empty list, which is how the tests recognise a pair without a
    // measurement.
    if (!MeasureBetweenObjects(items, first, second)) return {};
    return ValueTexts(items);
  }

  FakeHost host;
};

using Texts = std::vector<QString>;

TEST_F(PairMeasuresTest, APointAndALineGiveTheirDistanceInEitherOrder) {
  PointMobj point({0, 50});
  // The line is 100 long, and the point lies |80 * 50 - 60 * 0| / 100 = 40 away from it.
  RectMobj line = Line({0, 0}, {80, 60});
  Held(point);
  Held(line);
  EXPECT_EQ(Rows(point, line), Texts{"Distance=40.00"});
  EXPECT_EQ(Rows(line, point), Texts{"Distance=40.00"});
  // A vertical line has no finite slope, so this covers a distance that cannot be worked out from
  // one.
  RectMobj vertical = Line({10, 0}, {10, 90});
  EXPECT_EQ(Rows(point, Held(vertical)), Texts{"Distance=10.00"});
}

TEST_F(PairMeasuresTest, TwoLinesGiveTheirAcuteAngleLengthsAndCrossing) {
  RectMobj first = Line({0, 0}, {100, 100});
  RectMobj second = Line({0, 100}, {100, 0});
  EXPECT_EQ(Rows(Held(first), Held(second)), (Texts{"Angle=90.00", "Length.1=141.42", "Length.2=141.42",
                                                    "Average=141.42", "Ratio=1.00", "Intersection=(50.00, 50.00)"}));
  // Obtuse as drawn, acute as measured; the lines cross beyond the second segment.
  RectMobj steep = Line({0, 0}, {100, 0});
  // The direction (100, 190) makes an angle of atan(1.9) = 62.24 degrees with the horizontal.
  // Extended, this line meets y = 0 at about x = 194.7, outside both segments, so no crossing is
  // given.
  RectMobj away = Line({200, 10}, {300, 200});
  const Texts rows = Rows(Held(steep), Held(away));
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows.front(), "Angle=62.24");
  EXPECT_EQ(rows.back(), "Intersection=N/A");
  RectMobj parallel = Line({0, 10}, {100, 10});
  EXPECT_EQ(Rows(steep, Held(parallel)).back(), "Intersection=N/A");
}

TEST_F(PairMeasuresTest, ShapesCompareAreasAndPerimetersFirstOverSecond) {
  RectMobj big(RectSubtype::Rect2);
  big.box = {0, 0, 20, 10};
  RectMobj small(RectSubtype::Rect2);
  small.box = {30, 0, 40, 10};
  // The distance runs between the centres (10, 5) and (35, 5). The ratios are 200 / 100 and 60 /
  // 40, the first object over the second.
  EXPECT_EQ(Rows(Held(big), Held(small)),
            (Texts{"Distance=25.00", "Area.1=200.00", "Area.2=100.00", "Average=150.00", "Ratio=2.00",
                   "Perimeter.1=60.00", "Perimeter.2=40.00", "Average=50.00", "Ratio=1.50"}));
  // The rectangle's row stands before the polygon's own, so the rectangle is the first whichever was selected first.
  PolyMobj square = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  const Texts rows = Rows(Held(square), big);
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[1], "Area.1=200.00");
  EXPECT_EQ(rows[2], "Area.2=100.00");
}

TEST_F(PairMeasuresTest, PairsWithoutAMeasurementOrItsValuesShowNothing) {
  TextMobj text({0, 0});
  PointMobj point({5, 5});
  EXPECT_EQ(Rows(Held(text), Held(point)), Texts{});

  // Equal areas within one object leave its ratio undefined.
  ValuesObject even(MobjKind::Ncr);
  // A ratio is the inner area over the rest of the outer one, here 100 / (100 - 100), which has no
  // value. One such object is enough to leave the whole pair without rows.
  even.areas = std::pair{100.0, 100.0};
  ValuesObject cell(MobjKind::FreeNcr);
  cell.areas = std::pair{100.0, 25.0};
  EXPECT_EQ(Rows(Held(even), Held(cell)), Texts{});
  ValuesObject other(MobjKind::Ncr);
  // This gives 10 / 40 = 0.25, and the cell gives 25 / 75 = 0.33. Their average is 0.29, and 0.25
  // / 0.33 = 0.75 shows that the Ncr object is the dividend although it is passed second.
  other.areas = std::pair{50.0, 10.0};
  // The clicked ratio stands first in the row of this pair, so it is A whichever was selected first.
  EXPECT_EQ(Rows(cell, Held(other)), (Texts{"Average=0.29", "Ratio=0.75"}));
}

TEST_F(PairMeasuresTest, AnglesAreListedInEveryUnitWhenTheUserAsksForAll) {
  ValuesObject first(MobjKind::Angle);
  first.angle = std::numbers::pi / 2;
  ValuesObject second(MobjKind::Arc);
  second.angle = std::numbers::pi / 4;
  EXPECT_EQ(Rows(Held(first), Held(second)), (Texts{"Angle.1=90.00", "Angle.2=45.00", "Average=67.50", "Ratio=2.00"}));
  // Both objects already hold this host, so the changed setting reaches them without attaching
  // them again.
  host.display.allAngleUnits = true;
  const Texts rows = Rows(first, second);
  // Two angles and their average in three units each make nine rows, and the ratio, which has no
  // unit, is the tenth. The averages therefore start at row 6, with degrees at row 7.
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[0], "Angle.1 (Radian)=1.57");
  EXPECT_EQ(rows[1], "Angle.1 (Degree)=90.00");
  EXPECT_EQ(rows[7], "Average (Degree)=67.50");
  EXPECT_EQ(rows[9], "Ratio=2.00");
}

TEST_F(PairMeasuresTest, TwoLineObjectsTakeTheCentreToEachOfTheirLines) {
  ValuesObject parallel(MobjKind::Parallel);
  // The points come in pairs, one pair per line: y = 0 first, then y = 30. Distance.1 and
  // Distance.2 follow that order.
  parallel.points = {{0, 0}, {100, 0}, {0, 30}, {100, 30}};
  PointMobj point({50, 10});
  ValuesObject circle(MobjKind::Circle);
  circle.centre = QPointF(50, 20);
  EXPECT_EQ(Rows(Held(point), Held(parallel)), (Texts{"Distance.1=10.00", "Distance.2=20.00"}));
  // The circle's centre at y = 20 is nearer to the second line, yet the rows keep the order of the
  // lines and are not sorted by distance.
  EXPECT_EQ(Rows(Held(circle), parallel), (Texts{"Distance.1=20.00", "Distance.2=10.00"}));
}

}  // namespace
}  // namespace skylarq
