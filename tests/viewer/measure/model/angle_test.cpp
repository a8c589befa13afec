/*
 * Puts three-point and four-point angles through creation, measuring, drawing, labelling and
 * record round trips, and checks the free function that compares two lines. The fixture feeds
 * presses to an angle the way the creation tool does, and the tests then read back its points,
 * values, pixels or bytes. Display settings live in the fixture's host, so a test that needs other
 * units sets them there before it asks for text. The last test needs no host and stands outside
 * the fixture.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <numbers>

#include "tests/viewer/measure/model/fake_host.h"
#include "tests/viewer/support/model/model_test.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/angle.h"
#include "viewer/measure/model/geometry.h"
#include "viewer/measure/model/values.h"

namespace skylarq {
namespace {

class AngleTest : public ModelTest {
 protected:
  // The crossing tests depend on this rectangle: its left edge at x = 0 is what puts a crossing at
  // -0.2 outside the picture.
  AngleTest() { host.view.imageRect = {0, 0, 800, 600}; }

  /// An angle made as the creation tool makes it; `keys` are held for the last press.
  std::unique_ptr<AngleMobj> Pressed(AngleMobj::Form form, std::initializer_list<QPoint> presses, int keys = 0) {
    // The constructor takes the first press, so the loop starts at the second and three points
    // make two AddPoint calls.
    auto angle = std::make_unique<AngleMobj>(form, *presses.begin());
    angle->SetHost(&host);
    for (auto press = presses.begin() + 1; press != presses.end(); ++press) {
      const int held = press + 1 == presses.end() ? keys : 0;
      angle->TrackPoint(*press, held);
      // Overwritten at each press, so after the loop it tells whether the last one finished the
      // angle. It is not reset between calls: read it before making another angle in the same
      // test.
      completed = angle->AddPoint(*press, held);
    }
    return angle;
  }

  /// What a four-point angle shows of its crossing: the intersection row, and where its label stands.
  struct Crossing {
    QString row;
    QPointF anchor;
  };
  static Crossing Shown(const AngleMobj& angle) {
    ResultItems items{.request = ResultItems::kValues};
    angle.AddResultItems(items, false);
    Crossing shown;
    EXPECT_EQ(items.values.size(), 2u) << "the angle, then the intersection";
    // The helper returns a value, so it cannot use ASSERT, which needs a void function. This check
    // keeps a missing row from being indexed.
    if (items.values.size() == 2) shown.row = items.values[1].value;
    EXPECT_EQ(angle.LabelAnchor(shown.anchor), LabelAnchorMode::BottomLeft);
    return shown;
  }

  QImage Drawn(const AngleMobj& angle) {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    angle.Draw(painter, {});
    return image;
  }

  FakeHost host;
  bool completed = false;
};

TEST_F(AngleTest, TheThirdPressWithShiftMakesARightAngleAtTheVertex) {
  host.display.showUnit = true;
  // The first arm runs level from (100, 100), so Shift holds the third point at x = 100 and keeps
  // its own height: (130, 260) becomes (100, 260).
  auto angle = Pressed(AngleMobj::Form::ThreePoint, {{300, 100}, {100, 100}, {130, 260}}, kKeyShift);
  EXPECT_TRUE(completed);
  EXPECT_EQ(angle->points[2], QPoint(100, 260)) << "on the perpendicular through the vertex";
  angle->labelMix = LabelBit(LabelValueId::Angle);
  EXPECT_EQ(angle->ComposeLabel(), "90.00" + Tr("ids_anglesym1"));
  EXPECT_DOUBLE_EQ(*angle->Angle(), std::numbers::pi / 2);
}

TEST_F(AngleTest, TheMarkerIsASquareAtARightAngleAnArcOtherwiseAndNothingBelowTenDegrees) {
  struct Case {
    QPoint third;
    bool marked;
    bool square;
  };
  const Case cases[] = {
      {{100, 260}, true, true},
      {{250, 250}, true, false},   // 45 degrees
      {{300, 132}, false, false},  // 9 degrees
  };
  for (const Case& c : cases) {
    auto angle = Pressed(AngleMobj::Form::ThreePoint, {{300, 100}, {100, 100}, c.third});
    // With no label drawn, the two pictures can differ only by the marker.
    angle->labelMix = 0;
    angle->markerFlags = 0;
    const QImage plain = Drawn(*angle);
    angle->markerFlags = kAngleMarker;
    const QImage marked = Drawn(*angle);
    EXPECT_EQ(plain != marked, c.marked) << c.third.y();
    if (!c.marked) continue;
    // The square's far corner stands 13 pixels along each arm; the arc crosses the bisector 13 pixels out.
    const bool corner = marked.pixelColor(113, 106) != Qt::white;
    EXPECT_EQ(corner, c.square) << c.third.y();
    if (!c.square) {
      EXPECT_NE(marked.pixelColor(112, 105), Qt::white) << "on the arc";
    }
  }
}

TEST_F(AngleTest, AFourPointAngleTakesFourPressesAndReportsWhereItsLinesCross) {
  // Three of the four points only, so the angle stays unfinished and the fourth can be tracked and
  // pressed by hand below.
  auto angle = Pressed(AngleMobj::Form::FourPoint, {{0, 0}, {100, 0}, {100, 10}});
  EXPECT_FALSE(completed);
  angle->TrackPoint({0, 110}, 0);
  EXPECT_EQ(angle->point4, QPoint(0, 110)) << "the fourth point follows the pointer";
  EXPECT_TRUE(angle->AddPoint({0, 110}, 0));
  // The lines run along (100, 0) and (-100, 100), which are 135 degrees apart. Extended, the
  // second meets y = 0 at x = 110, past the end of the first line.
  EXPECT_NEAR(*angle->Angle(), 3 * std::numbers::pi / 4, 1e-12) << "drawn against the first line: the obtuse side";
  EXPECT_EQ(*angle->Crossing(), QPointF(110, 0));

  auto parallel = Pressed(AngleMobj::Form::FourPoint, {{10, 10}, {100, 10}, {10, 50}, {100, 50}});
  EXPECT_FALSE(parallel->Crossing());
  const Crossing shown = Shown(*parallel);
  EXPECT_EQ(shown.row, Tr("ids_na"));
  EXPECT_EQ(shown.anchor, QPointF(10, 10)) << "lines that never cross are labelled at their first point";
}

TEST_F(AngleTest, ACrossingAPartOfAPixelBeyondTheEdgeIsOutsideThePicture) {
  // The lines cross at (-0.2, 100), which rounds to a pixel on the edge but lies outside the picture.
  const auto angle = Pressed(AngleMobj::Form::FourPoint, {{10, 100}, {100, 100}, {0, 150}, {-1, -100}});
  // The second line moves 1 to the left over 250 rows; from (0, 150) up to row 100 that is 50 /
  // 250 = 0.2.
  ASSERT_NEAR(angle->Crossing()->x(), -0.2, 1e-9);
  const Crossing shown = Shown(*angle);
  EXPECT_EQ(shown.row, Tr("ids_na"));
  EXPECT_EQ(shown.anchor, QPointF(10, 100)) << "at the end of the first line nearer to the crossing";
}

TEST_F(AngleTest, TheAngleRowsListEveryUnitWhenTheUserAsksForAll) {
  host.display.allAngleUnits = true;
  auto angle = Pressed(AngleMobj::Form::ThreePoint, {{300, 100}, {100, 100}, {100, 300}});
  ResultItems items{.request = ResultItems::kValues};
  angle->AddResultItems(items, false);
  ASSERT_EQ(items.values.size(), 3u);
  // One right angle in radians, in degrees and as a part of pi, in the order of kAngleUnitKeys.
  const char* expected[] = {"1.57", "90.00", "0.50"};
  for (size_t unit = 0; unit < 3; ++unit) {
    EXPECT_EQ(items.values[unit].name, QStringLiteral("%1 (%2)").arg(Tr("ids_angle"), Tr(kAngleUnitKeys[unit])));
    EXPECT_EQ(items.values[unit].value, expected[unit]);
  }
}

TEST_F(AngleTest, RecordsOfEveryVersionTellTheFormsApart) {
  auto three = Pressed(AngleMobj::Form::ThreePoint, {{30, 10}, {10, 10}, {10, 40}});
  three->markerFlags = kAngleMarker;
  auto four = Pressed(AngleMobj::Form::FourPoint, {{0, 0}, {100, 0}, {100, 10}, {0, 110}});
  four->arrow = ArrowStyle::Filled;
  for (const AngleMobj* angle : {three.get(), four.get()}) {
    const orvex::Bytes bytes = WriteMobjRecord(*angle);
    ASSERT_EQ(bytes.size(), angle->RecordSize());
    orvex::ByteReader in(bytes);
    const auto back = CreateMobjFromRecord(in, kNewestRecordVersion);
    ASSERT_TRUE(back);
    // Comparing the rewritten bytes covers every stored field, including those no getter is asked
    // for here.
    EXPECT_EQ(WriteMobjRecord(*back), bytes);
  }

  // A version-18 record: a head of 206 bytes, then the points, and for four points an arrow byte.
  const auto older = [](std::initializer_list<QPoint> points, bool arrow) {
    orvex::ByteWriter out;
    // Gives 206 + 24 = 230 bytes for three points and 206 + 32 + 1 = 239 for four. The heads are
    // otherwise alike and hold no form, so only the length tells the two apart.
    const uint32_t size = 206 + 8 * static_cast<uint32_t>(points.size()) + (arrow ? 1 : 0);
    out.Le<uint32_t>(size).Le<int32_t>(1);
    out.Append(orvex::Bytes(206 - 8, 0));
    for (const QPoint p : points) out.Le<int32_t>(p.x()).Le<int32_t>(p.y());
    if (arrow) out.U8(2);
    const orvex::Bytes bytes = out.Take();
    orvex::ByteReader in(bytes);
    return CreateMobjFromRecord(in, 18);
  };
  const auto threeRead = older({{1, 2}, {3, 4}, {5, 6}}, false);
  ASSERT_TRUE(threeRead);
  EXPECT_EQ(threeRead->GetMeaType(), MeaType::Angle3);
  const auto fourRead = older({{1, 2}, {3, 4}, {5, 6}, {7, 8}}, true);
  ASSERT_TRUE(fourRead);
  EXPECT_EQ(fourRead->GetMeaType(), MeaType::Angle4);
  EXPECT_EQ(dynamic_cast<const AngleMobj&>(*fourRead).arrow, ArrowStyle::Filled);

  orvex::Bytes unknown = WriteMobjRecord(*three);
  // In the newest layout the form comes straight after the head. A form that is not known makes
  // the whole record fail to read, unlike a circle of unknown kind, which is kept.
  unknown[kRecordHeadSize] = 2;
  orvex::ByteReader in(unknown);
  EXPECT_FALSE(CreateMobjFromRecord(in, kNewestRecordVersion)) << "neither form";
}

TEST(AngleBetweenLines, IsFoldedIntoARightAngleAtMostWhicheverWayTheLinesRun) {
  struct Case {
    QPointF p1, p2, p3, p4;
    double degrees;
  };
  // The first pair of directions is 135 degrees apart and folds to 180 - 135 = 45.
  // AngleMobj::Angle does not fold, and gives the obtuse side for such lines.
  const Case cases[] = {
      {{0, 0}, {0, 10}, {0, 0}, {-10, -10}, 45},  // an upright line against one running up and left
      {{0, 0}, {0, 10}, {0, 0}, {-10, 0}, 90},
      {{0, 0}, {-10, 10}, {0, 0}, {0, -10}, 45},
      {{0, 0}, {0, 10}, {5, 0}, {5, 20}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(AngleBetweenLines(c.p1, c.p2, c.p3, c.p4) * 180 / std::numbers::pi, c.degrees, 1e-9)
        << c.p4.x() << "," << c.p4.y();
  }
}

}  // namespace
}  // namespace skylarq
