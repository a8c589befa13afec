/*
 * Exercises the shape class built on point lists: its measured values, labels, hit tests, editing
 * and stored records. Shapes are either built complete from their lists or clicked together point
 * by point, which leaves a floating last point until creation is finished. Kinds with two contours
 * keep the second one in a list of its own and fill it after the first has been finished. The fake
 * host shared by a test supplies zoom and display settings and collects the change notices, so a
 * test that alters it affects each shape attached to it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "tests/viewer/measure/model/fake_host.h"
#include "tests/viewer/support/model/model_test.h"
#include "viewer/measure/model/geometry.h"
#include "viewer/measure/model/poly.h"
#include "viewer/measure/model/values.h"

namespace skylarq {
namespace {

constexpr double kPi = std::numbers::pi;
/// How near a fitted ellipse comes to the one whose points it was given.
constexpr double kFitError = 1e-6;

class PolyTest : public ModelTest {
 protected:
  /// A finished shape of `kind` with the given lists, held by the fake host.
  PolyMobj Shape(MobjKind kind, std::vector<QPoint> outer, std::vector<QPoint> inner = {}, uint32_t options = 0) {
    // An empty list has no front(), and the record tests do build a polygon without points. The
    // start point is also read here before the list is moved away.
    PolyMobj shape(kind, outer.empty() ? QPoint() : outer.front(), options);
    shape.points = std::move(outer);
    shape.points2 = std::move(inner);
    shape.finished = true;
    shape.SetHost(&host);
    // Bounds are updated last, once the lists, the finished state and the host are all set.
    shape.UpdateBounds();
    return shape;
  }

  /// Clicks a shape of `type` as the polygon tool does: every click fixes the floating point and starts the next.
  PolyMobj Clicked(MeaType type, const std::vector<std::pair<QPoint, int>>& clicks) {
    // Needs at least one click, since the first one gives the shape its start point.
    std::unique_ptr<PolyMobj> shape = PolyMobj::ForType(type, clicks.front().first);
    shape->SetHost(&host);
    shape->AddPoint(clicks.front().first, clicks.front().second);
    // The first click adds its point twice: one copy stays, the other floats until the next click
    // moves it. After n clicks an open-ended shape therefore has n + 1 points.
    shape->AddPoint(clicks.front().first, clicks.front().second);
    for (size_t index = 1; index < clicks.size(); ++index) {
      // Tracking moves the floating point to the click, where Shift or Ctrl can hold it to a line,
      // before adding the next one.
      shape->TrackPoint(clicks[index].first, clicks[index].second);
      shape->AddPoint(clicks[index].first, clicks[index].second);
    }
    return *shape;
  }

  static std::vector<QString> Values(const Mobj& object) {
    // Only the value rows are requested, and they come back as "name=value" texts.
    ResultItems items{.request = ResultItems::kValues};
    object.AddResultItems(items, false);
    return ValueTexts(items);
  }

  FakeHost host;
};

const std::vector<QPoint> kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
// Encloses an area of 400 against 100 for the nucleus below, the numbers behind the ratios in
// these tests.
const std::vector<QPoint> kOutline{{0, 0}, {20, 0}, {20, 20}, {0, 20}};
const std::vector<QPoint> kNucleus{{5, 5}, {15, 5}, {15, 15}, {5, 15}};

TEST_F(PolyTest, PolygonsAndCurvesMeasureTheirEdgesCornersAndArea) {
  const PolyMobj square = Shape(MobjKind::Polygon, kSquare);
  EXPECT_EQ(square.GetMeaType(), MeaType::Poly);
  EXPECT_DOUBLE_EQ(*square.Area(), 100);
  EXPECT_DOUBLE_EQ(*square.Length(), 40);
  ASSERT_EQ(square.SegmentCount(), 4u);
  ASSERT_EQ(square.SegmentCount2(), 4u);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(*square.SegmentValue(i), 10) << i;
    // Corner values are in radians here, while the listed rows show them in degrees.
    EXPECT_DOUBLE_EQ(*square.SegmentValue2(i), kPi / 2) << i;
  }
  EXPECT_FALSE(square.Angle()) << "a finished polygon has no current corner";

  const PolyMobj curve = Shape(MobjKind::Polyline, {{0, 0}, {10, 0}, {10, 10}});
  EXPECT_EQ(curve.GetMeaType(), MeaType::Curve2);
  EXPECT_DOUBLE_EQ(*curve.Length(), 20);
  // An open curve of three points has two edges but only one corner, since its end points join
  // nothing.
  EXPECT_EQ(curve.SegmentCount(), 2u);
  ASSERT_EQ(curve.SegmentCount2(), 1u);
  EXPECT_DOUBLE_EQ(*curve.SegmentValue2(0), kPi / 2);
  EXPECT_FALSE(curve.Area());

  // The free-hand polygon's length leaves the closing edge out; its area is the closed one's.
  PolyMobj free = Shape(MobjKind::FreePolygon, kSquare);
  // The label is composed from the values whose bits are set, so this limits it to the length.
  free.labelMix = LabelBit(LabelValueId::Length);
  EXPECT_DOUBLE_EQ(*free.Length(), 30);
  EXPECT_DOUBLE_EQ(*free.Area(), 100);
  EXPECT_EQ(free.ComposeLabel(), "30.00");
}

TEST_F(PolyTest, APolygonListsItsEdgeCountAndValueRows) {
  const PolyMobj square = Shape(MobjKind::Polygon, kSquare);
  const std::vector<QString> rows = Values(square);
  ASSERT_GE(rows.size(), 5u);
  EXPECT_EQ(rows[0], "Edges=4");
  EXPECT_EQ(rows[1], "Perimeter=40.00");
  EXPECT_EQ(rows[2], "Area=100.00");
  EXPECT_EQ(rows[3], "Average edge=10.00");
  EXPECT_EQ(rows[4], "Standard deviation=0.00");
  // Rows after the first five are searched for by text, so their positions are left open.
  EXPECT_NE(std::find(rows.begin(), rows.end(), "Average angle=90.00"), rows.end());
  EXPECT_NE(std::find(rows.begin(), rows.end(), "Edge length="), rows.end()) << "listed by the pane";

  // While it is drawn, the edge and the corner at the pointer are shown instead of the lists.
  PolyMobj drawn = Shape(MobjKind::Polygon, {{0, 0}, {10, 0}, {10, 5}});
  // An unfinished shape that is also the host's edited object counts as being drawn. Its last edge
  // runs from (10, 0) to (10, 5), which gives the length 5.00 and a right angle at (10, 0).
  drawn.finished = false;
  host.edited = &drawn;
  const std::vector<QString> drawing = Values(drawn);
  EXPECT_NE(std::find(drawing.begin(), drawing.end(), "Edge length=5.00"), drawing.end());
  EXPECT_NE(std::find(drawing.begin(), drawing.end(), "Angle=90.00"), drawing.end());
}

TEST_F(PolyTest, TwoContourRatiosTakeTheAreasInEitherOrder) {
  host.display.showUnit = true;
  // The larger area is taken as the outer one whichever list holds it. The first ratio is 100 /
  // (400 - 100) = 0.33, and the hollowness is 100 / 400 = 25%.
  for (const bool swapped : {false, true}) {
    SCOPED_TRACE(swapped);
    const auto outer = swapped ? kNucleus : kOutline;
    const auto inner = swapped ? kOutline : kNucleus;
    PolyMobj ncr = Shape(MobjKind::Ncr, outer, inner);
    ncr.labelMix = LabelBit(LabelValueId::Ncr);
    EXPECT_EQ(FormatNcr(ncr), "0.33");
    EXPECT_EQ(ncr.ComposeLabel(), "0.33");
    PolyMobj hollow = Shape(MobjKind::PolyHollowness, outer, inner);
    hollow.labelMix = LabelBit(LabelValueId::Hollowness);
    EXPECT_EQ(hollow.ComposeLabel(), "25.00%");
  }
  // Switching the unit off removes the percent sign but does not rescale the number. The first
  // ratio has no unit to show in either case.
  host.display.showUnit = false;
  PolyMobj hollow = Shape(MobjKind::PolyHollowness, kOutline, kNucleus);
  hollow.labelMix = LabelBit(LabelValueId::Hollowness);
  EXPECT_EQ(hollow.ComposeLabel(), "25.00");
}

TEST_F(PolyTest, FivePointsFitTheirEllipseAndFiveOnACircleGiveAngleZero) {
  constexpr double kMajor = 40, kMinor = 20, kAngle = 0.5;
  const QPointF centre(100, 80);
  // Gives the point at parameter t of an ellipse turned by kAngle about its centre. The constants
  // multiply cosine and sine directly, so major and minor are half axes.
  const auto on = [&](double t) {
    const double x = kMajor * std::cos(t), y = kMinor * std::sin(t);
    return centre + QPointF(x * std::cos(kAngle) - y * std::sin(kAngle), x * std::sin(kAngle) + y * std::cos(kAngle));
  };
  const auto fit = EllipseFromFivePoints(on(0), on(1), on(2), on(3), on(4));
  ASSERT_TRUE(fit);
  EXPECT_NEAR(fit->major, kMajor, kFitError);
  EXPECT_NEAR(fit->minor, kMinor, kFitError);
  EXPECT_NEAR(fit->angle, kAngle, kFitError);
  EXPECT_NEAR(fit->centre.x(), centre.x(), kFitError);
  // A focus lies sqrt(1600 - 400) = 34.64 from the centre, which again holds only for half axes.
  EXPECT_NEAR(PointDistance(fit->focus1, fit->centre), std::sqrt(kMajor * kMajor - kMinor * kMinor), kFitError);

  const auto circle = EllipseFromFivePoints({10, 0}, {0, 10}, {-10, 0}, {0, -10}, {6, 8});
  ASSERT_TRUE(circle) << "a circle is an ellipse";
  // A circle has no direction of its own, so exactly 0 is expected instead of whatever rounding
  // leaves behind.
  EXPECT_EQ(circle->angle, 0);
  EXPECT_NEAR(circle->major, 10, 1e-9);
  EXPECT_NEAR(circle->minor, 10, 1e-9);

  EXPECT_FALSE(EllipseFromFivePoints({0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4})) << "collinear";
  // These five points satisfy x * y = 1, so a conic through them exists but is not an ellipse.
  EXPECT_FALSE(EllipseFromFivePoints({1, 1}, {2, 0.5}, {4, 0.25}, {-1, -1}, {-2, -0.5})) << "a hyperbola";
  // Repeating a point leaves four distinct ones, too few to determine a single conic.
  EXPECT_FALSE(EllipseFromFivePoints({0, 0}, {0, 0}, {10, 0}, {0, 10}, {5, 5})) << "a repeated point";
}

TEST_F(PolyTest, AnEllipseWithoutAFitHasOnlyItsCentreAndIsHitNearItsPoints) {
  // Four points lie on a circle of radius 10, yet five are needed for a fit, so nothing is
  // measured.
  const PolyMobj four = Shape(MobjKind::Ellipse, {{10, 0}, {0, 10}, {-10, 0}, {0, -10}});
  EXPECT_FALSE(four.IsMeasurement());
  EXPECT_FALSE(four.Area());
  EXPECT_FALSE(four.Length());
  EXPECT_FALSE(four.RadiusPair());
  EXPECT_EQ(*four.Center(), QPointF(0, 0));
  EXPECT_TRUE(four.HitTest({10, 1}));
  // (7, 7) is close to that circle but far from each of the four points, so it is no hit until a
  // fit supplies an outline.
  EXPECT_FALSE(four.HitTest({7, 7}));
  // Zoomed in the reach is less than a pixel: a click near the drawn point, on either side, still takes it.
  // Zoomed out the reach is the same on both sides.
  const struct {
    // The numerator and denominator of the scale. At {1, 2}, x = 3.6 and 16.4 both lie 6.4 from
    // the point (10, 0) and hit, while 3.4 and 16.6 lie 6.6 away and miss.
    Zoom zoom;
    QPointF at;
    bool hit;
  } clicks[] = {
      {{4, 1}, {10.25, 0.25}, true},  {{4, 1}, {9.75, -0.25}, true}, {{4, 1}, {10.75, 0.25}, false},
      {{4, 1}, {9.25, -0.25}, false}, {{8, 1}, {9.95, -0.05}, true}, {{8, 1}, {10.45, 0.45}, true},
      {{8, 1}, {10.9, 0.9}, false},   {{8, 1}, {9.4, 0}, false},     {{1, 2}, {3.6, 0}, true},
      {{1, 2}, {16.4, 0}, true},      {{1, 2}, {3.4, 0}, false},     {{1, 2}, {16.6, 0}, false},
  };
  for (const auto& click : clicks) {
    host.view.zoom = click.zoom;
    EXPECT_EQ(four.HitTest(click.at), click.hit) << click.zoom.Factor() << " " << click.at.x() << "," << click.at.y();
  }
  // The remaining hit tests use the same host and are meant for a scale of 1:1.
  host.view.zoom = {1, 1};

  // No ellipse passes through four points of a circle and its centre, so the shape starts without
  // a fit. Moving the last point to (6, 8) puts it on the circle, as 36 + 64 = 100.
  PolyMobj five = Shape(MobjKind::Ellipse, {{10, 0}, {0, 10}, {-10, 0}, {0, -10}, {0, 0}});
  EXPECT_FALSE(five.fit);
  ASSERT_TRUE(five.ApplyPointEdit(4, {6, 8})) << "an edit of a point fits the ellipse again";
  ASSERT_TRUE(five.fit);
  EXPECT_NEAR(*five.Area(), kPi * 100, kFitError);
  EXPECT_TRUE(five.HitTest({7.07, 7.07}));
  EXPECT_FALSE(five.HitTest({0, 0})) << "unfilled: only the outline";
}

TEST_F(PolyTest, ClicksWithShiftOrCtrlAreHeldOnTheLinesOfTheShape) {
  const PolyMobj polygon = Clicked(MeaType::Poly, {{{0, 0}, 0}, {{10, 3}, kKeyShift}, {{20, 9}, kKeyCtrl}});
  // Shift takes x from the previous point and keeps the y of the click, so (10, 3) becomes (0, 3).
  EXPECT_EQ(polygon.points[1], QPoint(0, 3));
  // Ctrl keeps the third point on the line through the first two: x = 0.
  EXPECT_EQ(polygon.points[2].x(), 0);

  const PolyMobj rect = Clicked(MeaType::Rect3, {{{0, 0}, 0}, {{10, 0}, 0}, {{14, 7}, 0}});
  // The third click only sets the height: (14, 7) is moved onto the perpendicular through (10, 0)
  // and becomes (10, 7).
  EXPECT_EQ(rect.points[2], QPoint(10, 7));
  // The fourth corner is not stored; it follows from the other three as p0 + p2 - p1.
  EXPECT_EQ(rect.points[0] + rect.points[2] - rect.points[1], QPoint(0, 7));

  PolyMobj multi = Clicked(MeaType::LineMulti, {{{0, 0}, 0}, {{10, 10}, 0}, {{30, 25}, 0}, {{50, 52}, 0}});
  // The first two clicks set the line x = y, and later points, the floating one included, are held
  // on it.
  for (const QPoint& p : multi.points) EXPECT_EQ(p.x(), p.y()) << p.x();
  // Handles count from 1, so handle 3 is points[2]. The pointer's x is kept and y is taken from
  // the line, giving (40, 40) and not the nearest point on it, (25, 25).
  multi.MoveHandle(3, {40, 10}, 0);
  EXPECT_EQ(multi.points[2], QPoint(40, 40)) << "a dragged point stays on the line";
}

TEST_F(PolyTest, FreehandPointsAreTakenOnlyAtTheSpacingUnlessPressed) {
  std::unique_ptr<PolyMobj> curve = PolyMobj::ForType(MeaType::Curve1, {0, 0});
  // The spacing is compared as a square, so 16 means 4 pixels. (2, 0) is too near, and (4, 0),
  // exactly at the spacing, is taken.
  curve->freehandSpacingSquared = 16;
  ASSERT_TRUE(curve->AddPoint({0, 0}, kKeyPolygonPoint));
  EXPECT_FALSE(curve->AddPoint({2, 0}, 0));
  EXPECT_TRUE(curve->AddPoint({4, 0}, 0));
  // Only 1 away from the last point, this one is taken because the flag for a pressed point
  // overrides the spacing.
  EXPECT_TRUE(curve->AddPoint({5, 0}, kKeyPolygonPoint));
  EXPECT_EQ(curve->points, (std::vector<QPoint>{{0, 0}, {4, 0}, {5, 0}}));
}

TEST_F(PolyTest, ListsStopTakingPointsWhereRecordsWouldRefuseThem) {
  // Starting one point below the limit lets a single addition fill the list, so the next call
  // tests the limit itself.
  PolyMobj curve = Shape(MobjKind::Polyline, std::vector<QPoint>(kMaxPolyPoints - 1, QPoint(1, 1)));
  EXPECT_TRUE(curve.AddPoint({2, 2}, 0));
  EXPECT_FALSE(curve.AddPoint({3, 3}, 0));
  EXPECT_EQ(curve.points.size(), static_cast<size_t>(kMaxPolyPoints));
  // Inserting returns the handle of the new vertex, and 0 when nothing was inserted. Handles start
  // at 1, so the two cannot be confused.
  EXPECT_EQ(curve.InsertVertex(1, {4, 4}), 0);
}

TEST_F(PolyTest, FinishingEndsAListOrRefusesOneTooShort) {
  PolyMobj polygon = Clicked(MeaType::Poly, {{{0, 0}, 0}, {{10, 0}, 0}, {{10, 10}, 0}, {{0, 10}, 0}});
  ASSERT_EQ(polygon.points.size(), 5u) << "four clicks and the floating point";
  // Finishing removes the floating point, which leaves just the four clicked corners.
  EXPECT_TRUE(polygon.FinishCreation());
  EXPECT_EQ(polygon.points, kSquare);

  // Two clicks and the floating point make three entries, but only two corners remain without the
  // floating one, too few for a polygon.
  PolyMobj two = Clicked(MeaType::Poly, {{{0, 0}, 0}, {{10, 0}, 0}});
  EXPECT_FALSE(two.FinishCreation());

  PolyMobj hollow = Clicked(MeaType::PolyHollowness, {{{0, 0}, 0}, {{20, 0}, 0}, {{20, 20}, 0}, {{0, 20}, 0}});
  // For a shape with two contours, the first successful finish closes the outer list and turns to
  // the inner one instead of ending the shape.
  ASSERT_TRUE(hollow.FinishCreation());
  EXPECT_TRUE(hollow.onSecondContour);
  hollow.AddPoint({5, 5}, 0);
  EXPECT_FALSE(hollow.FinishCreation()) << "an inner list of one point is emptied";
  EXPECT_TRUE(hollow.points2.empty());
  // The shape stays on its second contour after the refusal, so the inner outline can be started
  // again without losing the outer one.
  EXPECT_TRUE(hollow.onSecondContour);
}

TEST_F(PolyTest, VerticesAreInsertedAfterTheirHandleAndNeverDeletedBelowThree) {
  PolyMobj polygon = Shape(MobjKind::Polygon, {{0, 0}, {10, 0}, {10, 10}});
  // A triangle refuses to lose a point. The same limit applies again below, once the square has
  // been reduced to three.
  EXPECT_FALSE(polygon.DeleteVertex(0, false));
  // Inserting after handle 3, the last of three, appends the point and returns the new handle 4.
  EXPECT_EQ(polygon.InsertVertex(3, {0, 10}), 4);
  EXPECT_EQ(polygon.points, kSquare);
  EXPECT_TRUE(polygon.DeleteVertex(1, false));
  EXPECT_EQ(polygon.points.size(), 3u);

  PolyMobj ncr = Shape(MobjKind::Ncr, kOutline, kNucleus);
  // Handles run on from the outline, 1 to 4, into the nucleus, which starts at 5. The new handle 6
  // is therefore points2[1].
  EXPECT_EQ(ncr.InsertVertex(5, {10, 5}), 6) << "handle 5 is the nucleus's first point";
  EXPECT_EQ(ncr.points2[1], QPoint(10, 5));
}

TEST_F(PolyTest, ChangesOfThePointsDropTheCachedValuesAndADragKeepsThem) {
  struct Case {
    const char* what;
    std::function<void(PolyMobj&)> change;
    // Whether the notice tells the host that values worked out earlier may still be used.
    bool valuesKept;
  };
  const Case cases[] = {
      {"a point added",
       [](PolyMobj& p) {
         p.AddPoint({50, 50}, 0);
       },
       false},
      {"a vertex inserted",
       [](PolyMobj& p) {
         p.InsertVertex(1, {5, 1});
       },
       false},
      {"a vertex deleted", [](PolyMobj& p) { p.DeleteVertex(0, false); }, false},
      {"a point edited",
       [](PolyMobj& p) {
         p.ApplyPointEdit(0, {1, 1});
       },
       false},
      {"the floating point moved",
       [](PolyMobj& p) {
         p.TrackPoint({30, 30}, 0);
       },
       true},
      {"a handle dragged",
       [](PolyMobj& p) {
         p.MoveHandle(1, {2, 2}, 0);
       },
       true},
      {"a handle moved by the arrow keys",
       [](PolyMobj& p) {
         // Differs from the drag above only in its key flag, yet the values are dropped here and
         // kept there.
         p.MoveHandle(1, {2, 2}, kKeyArrowMove);
       },
       false},
  };
  for (const Case& c : cases) {
    PolyMobj polygon = Shape(MobjKind::Polygon, kSquare);
    // Building the shape may already have sent notices, and only those of the change itself should
    // be counted.
    host.notices.clear();
    c.change(polygon);
    // Each change must send exactly one notice. This is an ASSERT because the next line reads the
    // first element.
    ASSERT_EQ(host.notices.size(), 1u) << c.what;
    EXPECT_EQ(host.notices[0].valuesKept, c.valuesKept) << c.what;
  }
}

TEST_F(PolyTest, HitTestsFollowTheFillAndWhetherTheShapeIsClosed) {
  PolyMobj filled = Shape(MobjKind::Polygon, kOutline);
  filled.brushOn = true;
  EXPECT_TRUE(filled.HitTest({10, 10}));
  // A bow tie: the even-odd rule leaves nothing outside its two triangles.
  PolyMobj bow = Shape(MobjKind::Polygon, {{0, 0}, {20, 20}, {20, 0}, {0, 20}});
  bow.brushOn = true;
  EXPECT_TRUE(bow.HitTest({18, 10}));
  EXPECT_FALSE(bow.HitTest({10, 3}));

  PolyMobj open = Shape(MobjKind::Polygon, kOutline);
  open.brushOn = false;
  // The stored list ends at (0, 20), so (0, 10) lies on the edge that leads back to the first
  // point.
  EXPECT_TRUE(open.HitTest({0, 10})) << "the closing edge of a polygon";
  EXPECT_FALSE(open.HitTest({10, 10}));
  const PolyMobj free = Shape(MobjKind::FreePolygon, kOutline);
  EXPECT_FALSE(free.HitTest({0, 10})) << "a free-hand polygon is drawn open";
  const PolyMobj ncr = Shape(MobjKind::Ncr, kOutline, kNucleus);
  // The part is the index of the contour that was hit: 1 for the nucleus, whose right side is x =
  // 15, and 0 for the outline at x = 20.
  EXPECT_EQ(ncr.HitTestPart({15, 10}), 1);
  EXPECT_EQ(ncr.HitTestPart({20, 10}), 0);
}

TEST_F(PolyTest, EveryKindRoundTripsItsRecord) {
  // One shape for each kind, some with options that must survive the record. The curve mixes
  // small, negative and large coordinates, to show any loss of sign or range.
  const PolyMobj shapes[] = {
      Shape(MobjKind::Polygon, kSquare, {}, kPolyConnectionPoints),
      Shape(MobjKind::Rect, {{0, 0}, {10, 0}, {10, 7}}, {}, kPolyCross),
      Shape(MobjKind::Ellipse, {{0, 0}, {10, 0}, {10, 7}}, {}, kPolyThreePointEllipse),
      Shape(MobjKind::Curve, {{-300, 2}, {40, 5}, {32000, -32000}}),
      Shape(MobjKind::Polyline, {{0, 0}, {10, 0}, {10, 10}}),
      Shape(MobjKind::LineMulti, {{0, 0}, {10, 10}, {20, 20}}),
      Shape(MobjKind::PolyHollowness, kOutline, kNucleus),
      Shape(MobjKind::FreePolygon, kSquare),
      Shape(MobjKind::Ncr, kOutline, kNucleus),
      Shape(MobjKind::FreeNcr, kOutline, kNucleus),
  };
  for (const PolyMobj& shape : shapes) {
    SCOPED_TRACE(static_cast<int>(shape.kind));
    // The given origin is subtracted from each point on writing, so the first curve point (-300,
    // 2) is stored as (-303, -2).
    const orvex::Bytes bytes = WriteMobjRecord(shape, {3, 4});
    EXPECT_EQ(bytes.size(), shape.RecordSize());
    orvex::ByteReader in(bytes);
    const std::unique_ptr<Mobj> read = CreateMobjFromRecord(in, kNewestRecordVersion);
    // The cast gives null both for a refused record and for an object of another class, so one
    // check covers both.
    const auto* poly = dynamic_cast<const PolyMobj*>(read.get());
    ASSERT_TRUE(poly);
    EXPECT_EQ(poly->GetMeaType(), shape.GetMeaType());
    EXPECT_EQ(poly->options, shape.options);
    ASSERT_EQ(poly->points.size(), shape.points.size());
    EXPECT_EQ(poly->points.front(), shape.points.front() - QPoint(3, 4));
    EXPECT_EQ(poly->points2.size(), shape.points2.size());
    // The points read already have the origin taken off, so this writing passes none; subtracting
    // it again would change the bytes.
    EXPECT_EQ(WriteMobjRecord(*poly), bytes) << "a record read and written again is the same";
  }
}

/// A record of `shape`, its first list's count replaced.
orvex::Bytes WithCount(const PolyMobj& shape, int32_t count) {
  orvex::Bytes bytes = WriteMobjRecord(shape);
  // The qualified call gives the size of the base class's part alone, which is where the count of
  // the first list begins.
  const size_t at = shape.Mobj::RecordSize();
  // Stores the count with its lowest byte first. The cast to unsigned lets -1 be split into four
  // bytes of 0xff by plain shifts.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(count) >> (8 * i));
  return bytes;
}

TEST_F(PolyTest, RecordsRefuseCountsTheirKindCannotHave) {
  struct Case {
    const char* what;
    PolyMobj shape;
    int32_t count;
  };
  // Apart from the first two rows, the count matches the points really stored, so the record is
  // well formed and only the minimum for its kind can refuse it.
  const Case cases[] = {
      {"more points than any list may hold", Shape(MobjKind::Polygon, kSquare), 40000},
      {"a negative count", Shape(MobjKind::Polygon, kSquare), -1},
      {"an empty polygon", Shape(MobjKind::Polygon, {}), 0},
      {"a polygon of two points", Shape(MobjKind::Polygon, {{0, 0}, {1, 1}}), 2},
      {"a three-point rectangle of two", Shape(MobjKind::Rect, {{0, 0}, {1, 1}}), 2},
      {"a five-point ellipse of four", Shape(MobjKind::Ellipse, kSquare), 4},
      {"a curve of one point", Shape(MobjKind::Polyline, {{0, 0}}), 1},
      {"a ratio without a nucleus", Shape(MobjKind::Ncr, kOutline), 4},
  };
  for (const Case& c : cases) {
    const orvex::Bytes bytes = WithCount(c.shape, c.count);
    orvex::ByteReader in(bytes);
    EXPECT_FALSE(CreateMobjFromRecord(in, kNewestRecordVersion)) << c.what;
    // Even a refused record is passed over completely, so a caller can go on with the one behind
    // it.
    EXPECT_EQ(in.Position(), bytes.size()) << c.what << ": the reader stands after the record";
  }
}

}  // namespace
}  // namespace skylarq
