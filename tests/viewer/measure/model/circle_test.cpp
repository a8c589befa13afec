/*
 * Runs the circle figures, from a plain radius circle to pairs of circles, through creation,
 * measuring, labelling, hit testing, dragging and storage. One class serves them all: the kind
 * decides how many presses complete a figure and which values it has, while the points sit in two
 * triples, the second used by figures of more than three points. Values come back as optionals,
 * empty when a centre cannot be found or the kind has no such value. The last tests patch or build
 * record bytes by hand, so they depend on the exact field order.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <numbers>

#include "tests/viewer/measure/model/fake_host.h"
#include "tests/viewer/support/model/model_test.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/circle.h"
#include "viewer/measure/model/values.h"

namespace skylarq {
namespace {

constexpr double kPi = std::numbers::pi;

class CircleTest : public ModelTest {
 protected:
  // The left and top edges lie below zero so that figures drawn round the origin stay inside the
  // picture.
  CircleTest() { host.view.imageRect = {-100, -100, 800, 600}; }

  /// A figure made as the creation tool makes it; `presses` tells how many it took to complete, 0 when it was not.
  std::unique_ptr<CircleMobj> Made(CircleKind kind, std::initializer_list<QPoint> points, int keys = 0,
                                   int* presses = nullptr) {
    // The first point goes to the constructor and counts as a press, hence the count from 1.
    auto circle = std::make_unique<CircleMobj>(kind, *points.begin());
    circle->SetHost(&host);
    int count = 1;
    if (presses) *presses = 0;
    for (auto press = points.begin() + 1; press != points.end(); ++press) {
      ++count;
      // Unlike the angle fixture's helper, this one holds the keys for every press after the
      // first. A test that wants them for one point only makes the figure without keys and calls
      // TrackPoint itself.
      circle->TrackPoint(*press, keys);
      // Points left over once the figure is complete are ignored, which lets one long list serve
      // every kind.
      if (circle->AddPoint(*press, keys)) {
        if (presses) *presses = count;
        break;
      }
    }
    return circle;
  }

  FakeHost host;
};

TEST_F(CircleTest, EachFigureIsCompleteAfterItsPresses) {
  const std::pair<CircleKind, int> cases[] = {
      {CircleKind::CenterRadius, 2}, {CircleKind::Diameter, 2},   {CircleKind::ThreePoint, 3},
      {CircleKind::Arc, 3},          {CircleKind::Annulus2, 3},   {CircleKind::Annulus3, 4},
      {CircleKind::TwoCircle2, 4},   {CircleKind::TwoCircle3, 6}, {CircleKind::Hollowness, 6},
  };
  for (const auto& [kind, presses] : cases) {
    int taken = 0;
    // Seven points are offered and no figure needs more than six, so one that finishes too late
    // shows a wrong count and one that never finishes shows 0.
    const auto circle =
        Made(kind, {{0, 0}, {40, 0}, {0, 40}, {200, 200}, {240, 200}, {200, 250}, {300, 300}}, 0, &taken);
    EXPECT_EQ(taken, presses) << int(kind);
    EXPECT_TRUE(circle->IsMeasurement());
    const orvex::Bytes bytes = WriteMobjRecord(*circle);
    orvex::ByteReader in(bytes);
    const auto back = CreateMobjFromRecord(in, kNewestRecordVersion);
    ASSERT_TRUE(back) << int(kind);
    EXPECT_EQ(back->GetMeaType(), circle->GetMeaType());
    EXPECT_EQ(WriteMobjRecord(*back), bytes);
  }
}

TEST_F(CircleTest, ValuesOfTheFigures) {
  // The distance between the ends is 5, so the radius is 2.5, the circumference 5 pi and the area
  // 2.5 * 2.5 * pi.
  const auto diameter = Made(CircleKind::Diameter, {{0, 0}, {3, 4}});
  EXPECT_EQ(*diameter->Center(), QPointF(1.5, 2));
  EXPECT_DOUBLE_EQ(*diameter->Radius(), 2.5);
  EXPECT_DOUBLE_EQ(*diameter->Length(), 5 * kPi);
  EXPECT_DOUBLE_EQ(*diameter->Area(), 6.25 * kPi);

  const auto collinear = Made(CircleKind::ThreePoint, {{0, 0}, {10, 0}, {20, 0}});
  EXPECT_FALSE(collinear->Center());
  EXPECT_FALSE(collinear->Radius());
  ShapeDesc shape;
  collinear->DescribeShape(shape);
  // A figure without a circle leaves the description at its initial None, so there is no shape to
  // work with.
  EXPECT_EQ(shape.code, MobjKind::None);

  const auto three = Made(CircleKind::ThreePoint, {{0, 0}, {10, 10}, {20, 0}});
  EXPECT_EQ(*three->Center(), QPointF(10, 0));
  EXPECT_DOUBLE_EQ(*three->Radius(), 10);

  // The same points as the circle above, with radius 10 round (10, 0): half a turn, so pi and 10
  // pi.
  const auto arc = Made(CircleKind::Arc, {{0, 0}, {10, 10}, {20, 0}});
  EXPECT_DOUBLE_EQ(*arc->Angle(), kPi);
  EXPECT_DOUBLE_EQ(*arc->Length(), 10 * kPi);
  EXPECT_EQ(*arc->EndPoint(), QPointF(20, 0)) << "the arc starts at the end the middle point turns from";
  EXPECT_EQ(*arc->StartPoint(), QPointF(0, 0));
  // Only the middle point has moved to the other side of the chord, and that alone swaps start and
  // end.
  const auto over = Made(CircleKind::Arc, {{0, 0}, {10, -10}, {20, 0}});
  EXPECT_EQ(*over->EndPoint(), QPointF(0, 0));
  EXPECT_DOUBLE_EQ(*over->Angle(), kPi);

  const auto ring = Made(CircleKind::Annulus2, {{0, 0}, {10, 0}, {0, 5}});
  EXPECT_DOUBLE_EQ(*ring->Area(), 100 * kPi);
  // Outline areas for radii 10 and 5. Once filled, the figure has the one area 100 pi - 25 pi, and
  // the pair goes empty.
  EXPECT_EQ(*ring->AreaPair(), std::pair(100 * kPi, 25 * kPi));
  ring->brushOn = true;
  EXPECT_DOUBLE_EQ(*ring->Area(), 75 * kPi) << "filled, it measures its ring";
  EXPECT_FALSE(ring->AreaPair());

  // Radii 10 and 5 give areas of 100 pi and 25 pi; the second is 25 percent of the first.
  const auto hollow = Made(CircleKind::Hollowness, {{-10, 0}, {0, 10}, {10, 0}, {95, 100}, {100, 105}, {105, 100}});
  EXPECT_EQ(FormatHollowness(*hollow), "25.00");
}

TEST_F(CircleTest, TheHollownessRowIsTheSameRowAsAPolygonsHollowness) {
  const auto hollow = Made(CircleKind::Hollowness, {{-10, 0}, {0, 10}, {10, 0}, {95, 100}, {100, 105}, {105, 100}});
  ResultItems items{.request = ResultItems::kValues};
  hollow->AddResultItems(items, false);
  ASSERT_FALSE(items.values.empty());
  EXPECT_EQ(items.values.back().name, Tr("ids_hollowness"));
  EXPECT_EQ(items.values.back().value, "25.00");
  EXPECT_EQ(items.values.back().id, ValueRowId::Hollowness);
}

TEST_F(CircleTest, TheAngleRowsListEveryUnitWhenTheUserAsksForAll) {
  host.display.allAngleUnits = true;
  const auto angles = [](const CircleMobj& figure) {
    ResultItems items{.request = ResultItems::kValues};
    figure.AddResultItems(items, false);
    std::vector<QString> values;
    for (const ValueRow& row : items.values) {
      // Figures list other values as well, so rows are picked by their id, not by position.
      if (row.id == ValueRowId::Angle) values.push_back(row.value);
    }
    return values;
  };
  const auto arc = Made(CircleKind::Arc, {{0, 0}, {10, 10}, {20, 0}});
  EXPECT_EQ(angles(*arc), (std::vector<QString>{"3.14", "180.00", "1.00"}));
  // The angle of a pair is that of the line joining the centres, here (0, 0) and (100, 0), so it
  // is level and 0 in every unit.
  const auto two = Made(CircleKind::TwoCircle2, {{0, 0}, {10, 0}, {100, 0}, {110, 0}});
  EXPECT_EQ(angles(*two), (std::vector<QString>{"0.00", "0.00", "0.00"})) << "two circles side by side";
  const auto pair = Made(CircleKind::TwoCircle3, {{0, 0}, {10, 10}, {20, 0}, {50, 0}, {60, 10}, {70, 0}});
  EXPECT_EQ(angles(*pair), (std::vector<QString>{"0.00", "0.00", "0.00"}));
  // The first three points lie on one line. The rows stay in the list, one for each unit, with the
  // not-available text in place of a number.
  const auto unfound = Made(CircleKind::TwoCircle3, {{0, 0}, {10, 0}, {20, 0}, {50, 50}, {60, 60}, {70, 50}});
  EXPECT_EQ(angles(*unfound), (std::vector<QString>(3, Tr("ids_na")))) << "a centre that cannot be found";
}

TEST_F(CircleTest, TheLabelOfADiameterOrOfThreePointsInALineStandsAtTheirWholeMiddle) {
  const auto diameter = Made(CircleKind::Diameter, {{0, 0}, {3, -3}});
  const auto line = Made(CircleKind::ThreePoint, {{0, 0}, {2, 0}, {3, 0}});
  ASSERT_FALSE(line->Center()) << "three points in a line make no circle";
  // The middles are (1.5, -1.5) and 5 / 3 = 1.67 across. Rounding down would give -2 for the
  // first, and rounding to nearest would give 2 for the second.
  const std::pair<const CircleMobj*, QPointF> cases[] = {{diameter.get(), {1, -1}}, {line.get(), {1, 0}}};
  for (const auto& [figure, expected] : cases) {
    QPointF anchor;
    EXPECT_EQ(figure->LabelAnchor(anchor), LabelAnchorMode::BottomLeft);
    EXPECT_EQ(anchor, expected) << "halves and thirds cut toward zero";
  }
}

TEST_F(CircleTest, CtrlAndShiftHoldTheSecondPointOnAnAxisAndTheThirdOnALine) {
  // Both keys are held, so the result shows which wins: Ctrl keeps the height of the first point,
  // Shift its column.
  const auto diameter = Made(CircleKind::Diameter, {{10, 10}, {50, 40}}, kKeyCtrl | kKeyShift);
  EXPECT_EQ(diameter->points1[1], QPoint(50, 10)) << "Ctrl comes first for two-point circles";
  const auto pair = Made(CircleKind::TwoCircle2, {{10, 10}, {50, 40}}, kKeyCtrl | kKeyShift);
  EXPECT_EQ(pair->points1[1], QPoint(10, 40)) << "and Shift for the others";

  const auto three = Made(CircleKind::ThreePoint, {{0, 0}, {10, 0}});
  three->TrackPoint({3, 7}, kKeyShift);
  EXPECT_EQ(three->points1[2], QPoint(10, 7)) << "on the perpendicular through the second point";
  const auto ring = Made(CircleKind::Annulus2, {{0, 0}, {10, 10}});
  ring->TrackPoint({30, 0}, kKeyCtrl);
  // The pointer's x is kept and y follows the line: (30, 0) becomes (30, 30), not the nearest
  // point on the line, (15, 15).
  EXPECT_EQ(ring->points1[2], QPoint(30, 30)) << "on the line through the centre";
}

TEST_F(CircleTest, AnOutlineIsHitWithinFourScreenPixelsAndAFilledRingBetweenItsCircles) {
  const auto circle = Made(CircleKind::CenterRadius, {{300, 300}, {400, 300}});
  circle->pen.width = 2;
  // The outline is at x = 400. A distance of 3.9 hits and exactly 4 does not, so the limit is
  // exclusive.
  EXPECT_TRUE(circle->HitTest({403.9, 300}));
  EXPECT_FALSE(circle->HitTest({404, 300}));

  const auto ring = Made(CircleKind::Annulus2, {{300, 300}, {400, 300}, {350, 300}});
  ring->brushOn = true;
  // The circles have radii 100 and 50: 75 from the centre is in the ring, 20 is in the hole.
  EXPECT_TRUE(ring->HitTest({375, 300}));
  EXPECT_FALSE(ring->HitTest({320, 300})) << "the hole";
}

TEST_F(CircleTest, TheCentreOfOneOfTwoCirclesMovesThatCircleWithinTheImage) {
  const auto pair = Made(CircleKind::TwoCircle2, {{100, 100}, {120, 100}, {300, 300}, {330, 300}});
  // Handles count from 1. For this kind, 1 and 3 are the centres, and dragging one carries its
  // radius point along, so the radius stays the same.
  pair->MoveHandle(1, {150, 110}, 0);
  EXPECT_EQ(pair->points1[0], QPoint(150, 110));
  EXPECT_EQ(pair->points1[1], QPoint(170, 110));
  EXPECT_EQ(pair->points2[0], QPoint(300, 300)) << "the other circle stays";
  pair->MoveHandle(3, {900, 300}, 0);
  // The drag asks for 600 to the right, but the radius point at 330 can go only 470 before x =
  // 800, so the whole circle stops there.
  EXPECT_EQ(pair->points2[1], QPoint(800, 300)) << "stopped where its radius point meets the edge";
}

TEST_F(CircleTest, TheHandlesOfTwoCirclesLeaveOutTheCentreOfOneThatCannotBeFound) {
  for (const bool collinear : {false, true}) {
    const QPoint middle = collinear ? QPoint(10, 0) : QPoint(10, 10);
    const auto pair = Made(CircleKind::TwoCircle3, {{0, 0}, middle, {20, 0}, {50, 50}, {60, 60}, {70, 50}});
    std::vector<QPointF> handles;
    for (int handle = 1; handle <= pair->HandleCount(); ++handle) handles.push_back(*pair->HandlePos(handle));
    // Handles come in a fixed order: three points and the centre of the first circle, then the
    // same for the second. A centre that is missing closes the gap, so later handle numbers drop
    // by one: 8 handles become 7.
    std::vector<QPointF> expected{QPointF(0, 0), QPointF(middle), QPointF(20, 0)};
    if (!collinear) expected.push_back({10, 0});
    expected.insert(expected.end(), {QPointF(50, 50), QPointF(60, 60), QPointF(70, 50), QPointF(60, 50)});
    EXPECT_EQ(handles, expected) << collinear;
    EXPECT_EQ(pair->HandleCursor(static_cast<int>(expected.size())), Qt::OpenHandCursor) << "the last is a centre";
  }
}

TEST_F(CircleTest, RecordsWithCountsTheFigureCannotHaveAreRefused) {
  const auto pair = Made(CircleKind::TwoCircle3, {{0, 0}, {10, 10}, {20, 0}, {50, 50}, {60, 60}, {70, 50}});
  // The count follows the kind (4 bytes) and the first triple (three points of 8 bytes).
  const size_t countAt = kRecordHeadSize + 28;
  EXPECT_TRUE(ReadsPatched(*pair, countAt, 6));
  EXPECT_FALSE(ReadsPatched(*pair, countAt, 7)) << "two triples hold six points";
  EXPECT_FALSE(ReadsPatched(*pair, countAt, 0));

  // A record of version 3: the short head, then the kind, the first triple, the count and the second triple; the
  // label offsets and the flags came later and read as zero.
  orvex::ByteWriter out;
  // The head is 4 + 4 + 52 = 60 bytes; the body is 4 for the kind, 24 for a triple, 4 for the
  // count and 24 for the other triple, 56 in all.
  out.Le<uint32_t>(60 + 56).Le<int32_t>(10);
  out.Append(orvex::Bytes(52, 0));
  out.Le<int32_t>(static_cast<int32_t>(CircleKind::TwoCircle3));
  for (const QPoint p : pair->points1) out.Le<int32_t>(p.x()).Le<int32_t>(p.y());
  out.Le<int32_t>(6);
  for (const QPoint p : pair->points2) out.Le<int32_t>(p.x()).Le<int32_t>(p.y());
  const orvex::Bytes bytes = out.Take();
  orvex::ByteReader in(bytes);
  const auto older = CreateMobjFromRecord(in, 3);
  ASSERT_TRUE(older);
  const auto& read = dynamic_cast<const CircleMobj&>(*older);
  EXPECT_EQ(read.points2, pair->points2);
  EXPECT_EQ(read.circleFlags, 0) << "not the default of new circles";
  EXPECT_EQ(read.GetMeaType(), MeaType::TwoCircle3);
}

// A record of a figure that a newer program added is kept as an object that does nothing, whatever its count says, and
// is written back as it was read.
TEST_F(CircleTest, AFigureOfAKindOfANewerProgramIsKeptAndDoesNothing) {
  auto made = Made(CircleKind::ThreePoint, {{10, 10}, {60, 10}, {35, 40}});
  // A three-point circle does not use the second triple. Filling it puts nonzero bytes there, so
  // the last comparison also shows that unused points survive.
  made->points2 = {QPoint(100, 100), QPoint(120, 100), QPoint(110, 130)};
  const orvex::Bytes sound = WriteMobjRecord(*made);
  // Counts such as 1000 and -5 do not fit two triples, yet must not get the record refused or lead
  // to points being read past the arrays.
  for (const auto& [kind, count] : {std::pair{9, 3}, {-1, 3}, {1000, 1000}, {0x7fffffff, -5}}) {
    SCOPED_TRACE(kind);
    orvex::Bytes bytes = sound;
    orvex::StoreLe<int32_t>(bytes.data() + kRecordHeadSize, kind);
    orvex::StoreLe<int32_t>(bytes.data() + kRecordHeadSize + 28, count);
    orvex::ByteReader in(bytes);
    std::unique_ptr<Mobj> object = CreateMobjFromRecord(in, kNewestRecordVersion);
    ASSERT_TRUE(object);
    object->SetHost(&host);
    auto& read = dynamic_cast<CircleMobj&>(*object);
    EXPECT_EQ(read.GetKind(), MobjKind::Circle);
    EXPECT_EQ(read.GetMeaType(), MeaType::None);
    EXPECT_FALSE(read.Center() || read.CenterPair() || read.Radius() || read.RadiusPair() || read.Length() ||
                 read.Length2() || read.Area() || read.AreaPair() || read.Angle() || read.EndPoint() ||
                 read.StartPoint() || read.Distance() || read.StatisticsRegion());
    ShapeDesc shape;
    read.DescribeShape(shape);
    EXPECT_EQ(shape.code, MobjKind::None);
    EXPECT_EQ(read.HandleCount(), 0);
    EXPECT_FALSE(read.HandlePos(1));
    EXPECT_TRUE(read.DefiningPoints().empty());
    EXPECT_FALSE(read.HitTest({35, 10}));
    // The rectangle encloses all the stored points, and still the object is not picked.
    EXPECT_FALSE(read.IsInRect({0, 0, 800, 600}));
    EXPECT_FALSE(read.ApplyPointEdit(0, {1, 1}));
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QImage blank = image;
    QPainter painter(&image);
    read.Draw(painter, {});
    // Ends painting before the image is compared.
    painter.end();
    EXPECT_EQ(image, blank);
    ResultItems items;
    read.AddResultItems(items, false);
    EXPECT_TRUE(items.points.empty());
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(ValueTexts(items).empty()) << ValueTexts(items).front().toStdString();
    read.Move({5, 5}, 0);
    // Equal bytes after Move prove that the points did not shift, and that the unknown kind and
    // its count were written back unchanged.
    EXPECT_EQ(WriteMobjRecord(read), bytes);
  }
}

}  // namespace
}  // namespace skylarq
