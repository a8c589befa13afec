/*
 * Checks how measuring objects react to being moved, dragged by a handle or label, hit, created
 * and edited, and what they report to their host, along with the geometry and point storage they
 * share. The fixture is a fake host with a 640 x 480 picture that counts repaints and value
 * changes and records notices. Tests change its view or units between calls, and the objects
 * follow without being attached again. Positions are image pixels, so the limits of moves hold
 * alike at every zoom tried.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "tests/viewer/measure/model/fake_host.h"
#include "tests/viewer/support/model/model_test.h"
#include "viewer/base/settings_store.h"
#include "viewer/measure/model/geometry.h"
#include "viewer/measure/model/point.h"
#include "viewer/measure/model/rect.h"
#include "viewer/measure/model/scale_bar.h"
#include "viewer/measure/model/text.h"

namespace skylarq {
namespace {

class EditingTest : public ModelTest {
 protected:
  FakeHost host;
};

constexpr Zoom kQuarter{1, 4};
constexpr Zoom kFourTimes{4, 1};

TEST_F(EditingTest, MovesAndHandlesStopAtTheImagesEdgeAtEveryZoom) {
  for (const Zoom zoom : {kQuarter, Zoom{}, kFourTimes}) {
    host.view.zoom = zoom;
    RectMobj rect(RectSubtype::Rect2);
    rect.box = {600, 400, 620, 450};
    rect.SetHost(&host);
    // Move takes an offset and shortens it on each axis separately: 640 - 620 leaves 20 across and
    // 480 - 450 leaves 30 down. The size of the box stays as it was.
    rect.Move({100, 100}, 0);
    EXPECT_EQ(rect.box, (Box{620, 430, 640, 480})) << zoom.numerator;
    // MoveHandle takes the target position, not an offset. Handle 1 is the first corner and handle
    // 2 the second.
    rect.MoveHandle(1, {-50, -50}, 0);
    EXPECT_EQ(rect.box.First(), QPoint(0, 0));

    RectMobj vertical(RectSubtype::VLine, {10, 10});
    vertical.box.y2 = 50;
    vertical.SetHost(&host);
    vertical.MoveHandle(2, {30, 900}, 0);
    EXPECT_EQ(vertical.box, (Box{10, 10, 10, 480}));  // slides along itself, up to the edge
    vertical.MoveHandle(1, {-30, 20}, kKeyCtrl);
    EXPECT_EQ(vertical.box, (Box{0, 20, 0, 480}));  // with Ctrl the whole line moves sideways

    PointMobj point({5, 5});
    point.SetHost(&host);
    point.MoveHandle(1, {5, 900}, 0);
    // A point keeps both corners of its box equal, so the handle moves them together.
    EXPECT_EQ(point.box, (Box{5, 480, 5, 480}));
  }
}

TEST_F(EditingTest, AnObjectThatSticksOutMayStillMoveBackTowardsTheImage) {
  RectMobj rect(RectSubtype::Rect2);
  rect.box = {-20, 10, 30, 40};
  rect.SetHost(&host);
  // Only the movement asked for is made: -20 + 15 is -5. Forcing the box inside the image would
  // have made it jump to 0.
  rect.Move({15, 0}, 0);
  EXPECT_EQ(rect.box.x1, -5);
  rect.Move({-100, 0}, 0);
  EXPECT_EQ(rect.box.x1, -5);  // but no further out than it is
}

TEST_F(EditingTest, LabelsDraggedPastTheEdgeStopAtIt) {
  for (const Zoom zoom : {kQuarter, kFourTimes}) {
    host.view.zoom = zoom;
    RectMobj line(RectSubtype::Line, {100, 100});
    line.box.x2 = 200;
    line.labelMix = LabelBit(LabelValueId::Length);
    line.SetHost(&host);
    // The label has no rectangle to drag until it has been laid out.
    line.LayoutLabel(QFontMetricsF(QFont()));
    const QRect before = line.LabelRect();
    ASSERT_FALSE(before.isEmpty());
    line.MoveLabel({100000, 0}, 0);
    const int viewRight = ZoomInt(640, zoom);
    EXPECT_LE(line.LabelRect().right() + 1, viewRight) << zoom.numerator;
    // right() is the last column inside, hence the + 1. The offset moves in whole image pixels, so
    // at zoom 4 the label may stop up to 3 view pixels short of 2560, while at a quarter it must
    // end exactly at 160.
    EXPECT_GT(line.LabelRect().right() + 1, viewRight - zoom.numerator) << zoom.numerator;
    // The offset is kept in image pixels: laid out anew, the label stays where it was dragged.
    const QRect dragged = line.LabelRect();
    line.LayoutLabel(QFontMetricsF(QFont()));
    EXPECT_NEAR(line.LabelRect().left(), dragged.left(), zoom.numerator);
  }
}

TEST_F(EditingTest, ThinObjectsAreHitWithinTheLeastExtentOnTheScreen) {
  RectMobj line(RectSubtype::Line, {0, 100});
  line.box.x2 = 200;
  line.SetHost(&host);
  EXPECT_TRUE(line.HitTest({50, 101.5}));
  EXPECT_FALSE(line.HitTest({50, 104}));
  host.view.zoom = kFourTimes;  // the extent shrinks in image pixels
  // 1.5 image pixels are 6 on the screen at this zoom, too far from the line, while the 0.3 below
  // are only 1.2.
  EXPECT_FALSE(line.HitTest({50, 101.5}));
  EXPECT_TRUE(line.HitTest({50, 100.3}));
  line.pen.width = 8;  // a wide pen is hit across its width
  // 3.5 is within half the pen only if its width of 8 counts in image pixels; as view pixels it
  // would reach just 1 image pixel to each side.
  EXPECT_TRUE(line.HitTest({50, 103.5}));

  RectMobj rect(RectSubtype::Rect2);
  rect.box = {10, 10, 100, 100};
  rect.SetHost(&host);
  EXPECT_TRUE(rect.HitTest({10, 50}));
  // An outline without a brush is hollow: its inside is hit only once brushOn is set.
  EXPECT_FALSE(rect.HitTest({50, 50}));
  rect.brushOn = true;
  EXPECT_TRUE(rect.HitTest({50, 50}));

  RectMobj flat(RectSubtype::Ellipse2P);
  flat.box = {10, 10, 10, 100};
  flat.SetHost(&host);
  // An ellipse without width has no outline to hit, not even on its own axis.
  EXPECT_FALSE(flat.HitTest({10, 50}));
}

TEST_F(EditingTest, ADragKeepsTheValuesUntilTheArrowKeysOrAPolygonPointMoveIt) {
  RectMobj line(RectSubtype::Line, {10, 10});
  line.SetHost(&host);
  line.MoveHandle(2, {50, 50}, 0);
  line.MoveHandle(2, {60, 50}, kKeyArrowMove);
  // The second field tells whether the values were kept. The plain drag keeps them; the arrow key
  // move does not, and it alone raises valueChanges to 1.
  EXPECT_EQ(host.notices,
            (std::vector<FakeHost::Notice>{{LayerCode::ObjectChanged, true}, {LayerCode::ObjectChanged, false}}));
  EXPECT_EQ(host.valueChanges, 1);
}

TEST_F(EditingTest, NothingIsSentForAMoveOfNothingOrAnUnchangedProperty) {
  RectMobj line(RectSubtype::Line, {10, 10});
  line.SetHost(&host);
  line.Move({0, 0}, 0);
  // 0 is the arrow style the line already has. The edit still returns true, as the property is
  // known, but nothing is reported.
  EXPECT_TRUE(line.ApplyPropertyEdit({.id = ResultItemId::EndArrow, .value1 = 0}));
  EXPECT_TRUE(host.notices.empty());
  EXPECT_EQ(host.repaints, 0);
  EXPECT_TRUE(line.ApplyPropertyEdit({.id = ResultItemId::EndArrow, .value1 = 2}));
  EXPECT_EQ(line.endArrow, ArrowStyle::Filled);
  EXPECT_EQ(host.notices, (std::vector<FakeHost::Notice>{{LayerCode::PropertyChanged, false}}));

  RectMobj lone(RectSubtype::Line, {10, 10});  // without a layer it is edited in silence
  lone.Move({5, 5}, 0);
  EXPECT_EQ(lone.box.First(), QPoint(15, 15));
}

TEST_F(EditingTest, CreationFollowsThePointerWithinTheLinesConstraint) {
  RectMobj horizontal(RectSubtype::HLine, {10, 10});
  horizontal.SetHost(&host);
  horizontal.TrackPoint({80, 60}, 0);
  // A horizontal line takes only x from the pointer; y stays at 10.
  EXPECT_EQ(horizontal.box, (Box{10, 10, 80, 10}));
  EXPECT_FALSE(horizontal.AddPoint({1, 1}, 0));

  RectMobj line(RectSubtype::Line, {10, 10});
  line.TrackPoint({80, 60}, kKeyShift);
  // With Shift the line turns upright here, although the pointer went further across (70) than
  // down (50).
  EXPECT_EQ(line.box, (Box{10, 10, 10, 60}));

  TextMobj text({10, 10});
  text.TrackPoint({90, 40}, 0);
  EXPECT_EQ(text.box, (Box{10, 10, 90, 40}));
}

TEST_F(EditingTest, AScaleBarScalesWithTheImageAndIsHitWithItsPenInPixels) {
  host.view.imageRect = {0, 0, 2048, 1024};
  host.view.resolution = 1'000'000;
  ScaleBarMobj bar({1000, 500});
  bar.SetHost(&host);
  bar.length = 200e-6;
  // Pen and text sizes follow the picture's width: at 2048 pixels, 100 percent is 16 for the pen
  // and 32 for the text.
  EXPECT_EQ(bar.PenPixels(), 16);
  EXPECT_EQ(bar.TextPixels(), 32);
  EXPECT_EQ(bar.PixelLength(), 200);
  for (const double metres : {1e4, 1e300}) {
    ScaleBarMobj far = bar;
    far.SetHost(&host);
    far.length = metres;
    // 1e4 m at 1,000,000 pixels per metre would be 1e10 pixels, more than an int holds, so the
    // length stops at 2^30.
    EXPECT_EQ(far.PixelLength(), 1 << 30) << metres << " m is the longest bar, not one wrapped round";
  }
  ScaleBarMobj damaged = bar;
  damaged.SetHost(&host);
  damaged.pen.width = damaged.fontPercent = std::numeric_limits<int32_t>::max();
  // 2147483647 percent of 16 is 343597383.52, rounded up. The product before dividing by 100 does
  // not fit 32 bits.
  EXPECT_EQ(damaged.PenPixels(), 343'597'384) << "the percentage of a damaged file, not one wrapped round";
  EXPECT_EQ(damaged.TextPixels(), 687'194'767);
  EXPECT_TRUE(bar.HitTest({1000, 507}));   // inside half the 16-pixel pen
  EXPECT_FALSE(bar.HitTest({1000, 530}));  // the 100 % would have reached here
  bar.rotation = 1;
  EXPECT_TRUE(bar.HitTest({1007, 590}));
  // The flat bar reached from x = 900 to 1100 and would have been hit here; turned, it spans y =
  // 400 to 600 instead.
  EXPECT_FALSE(bar.HitTest({1090, 500}));
}

TEST_F(EditingTest, AScaleBarWritesItsLengthInTheCurrentUnit) {
  host.view.resolution = 1'000'000;
  ScaleBarMobj bar;
  bar.SetHost(&host);
  bar.length = 0.0001;
  host.units.currentUnit = kMillimetres;
  EXPECT_EQ(bar.FormatText(), "0.1mm");
  host.units.currentUnit = kMicrometres;
  EXPECT_EQ(bar.FormatText(), "100µm");
  EXPECT_DOUBLE_EQ(*bar.Length(), 100);
  bar.length = 0.0009996;
  host.units.currentUnit = kMillimetres;
  // 0.9996 mm is rounded in the text and loses its trailing zeros, as 0.1 did above.
  EXPECT_EQ(bar.FormatText(), "1mm");
  host.units.currentUnit = kPixelUnit;
  // In pixels the text comes from pixelLength, not from the length in metres, and is empty until
  // that is set. Length() does convert: 999.6 pixels round to 1000.
  EXPECT_EQ(bar.FormatText(), "");
  EXPECT_DOUBLE_EQ(*bar.Length(), 1000);

  bar.pixelLength = 250;
  host.display.unitSpace = true;
  EXPECT_EQ(bar.FormatText(), "250 px");
}

TEST_F(EditingTest, AScaleBarsColourRowsDefaultToTheColoursOfNewScaleBars) {
  SettingsStore::Current().SetValue("layerdll/SCALEBAR_color", 0x00ff00);
  ScaleBarMobj bar;
  bar.SetHost(&host);
  // A colour unlike any of the defaults, so a row that offered the object's own colour as its
  // default would be noticed.
  bar.pen.colour = bar.textColour = bar.backColour = 0x123456;
  ResultItems items{.request = ResultItems::kProperties};
  bar.AddResultItems(items, false);
  const auto defaultOf = [&items](ResultItemId id) {
    const auto found = std::ranges::find(items.properties, id, &ResultItem::id);
    // The default travels in value2. A missing row gives -1, which equals no colour.
    return found == items.properties.end() ? -1 : found->value2;
  };
  EXPECT_EQ(defaultOf(ResultItemId::PenColour), 0x0000ff);  // nothing stored: the built-in red
  EXPECT_EQ(defaultOf(ResultItemId::TextColour), 0x00ff00);
  EXPECT_EQ(defaultOf(ResultItemId::BackgroundColour), 0xffffff);
  // The store is shared through Current(), so the colour is taken out again to keep it from
  // outlasting the test.
  SettingsStore::Current().Remove("layerdll/SCALEBAR_color");
}

TEST_F(EditingTest, SharedGeometryFollowsTheScreensSenseOfAngles) {
  EXPECT_DOUBLE_EQ(LineInclination({10, 5}, {90, 5}), 0);
  // A line has no direction: swapping its ends gives the same angle.
  EXPECT_DOUBLE_EQ(LineInclination({90, 5}, {10, 5}), 0);
  EXPECT_DOUBLE_EQ(LineInclination({5, 90}, {5, 10}), std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(LineInclination({0, 0}, {10, -10}), std::numbers::pi / 4);  // up and to the right on the screen
  EXPECT_DOUBLE_EQ(AngleBetweenLines({0, 0}, {0, 10}, {0, 0}, {10, 0}), std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(AngleBetweenLines({0, 0}, {10, 10}, {0, 0}, {10, 0}), std::numbers::pi / 4);

  // The first two points coincide, so one side has no length and no ellipse results.
  EXPECT_FALSE(EllipseFromThreePoints({0, 0}, {0, 0}, {10, 10}));
  // The side p1-p2 is the longer one, so the major axis runs along it.
  const auto ellipse = EllipseFromThreePoints({0, 0}, {6, 0}, {6, 10});
  ASSERT_TRUE(ellipse);
  // The sides are 6 and 10 long, so the half axes are 3 and 5 and the foci lie sqrt(25 - 9) = 4
  // from the centre: y = 5 + 4 and 5 - 4.
  EXPECT_DOUBLE_EQ(ellipse->major, 5);
  EXPECT_DOUBLE_EQ(ellipse->minor, 3);
  EXPECT_DOUBLE_EQ(ellipse->angle, std::numbers::pi / 2);
  EXPECT_EQ(ellipse->centre, QPointF(3, 5));
  EXPECT_NEAR(ellipse->focus1.y(), 9, 1e-12);
  EXPECT_NEAR(ellipse->focus2.y(), 1, 1e-12);
}

TEST_F(EditingTest, PointsAreStoredShiftedInEitherForm) {
  const QPoint points[] = {{100, 200}, {-5, 70000}};
  orvex::ByteWriter wide;
  // The shift is subtracted: (100, 200) less (10, 20) is stored as (90, 180).
  StorePoints(wide, points, {10, 20}, false);
  orvex::ByteWriter compact;
  StorePoints(compact, points, {10, 20}, true);
  orvex::ByteReader in(wide.View());
  EXPECT_EQ(in.Le<int32_t>(), 90);
  EXPECT_EQ(in.Le<int32_t>(), 180);
  EXPECT_EQ(in.Le<int32_t>(), -15);
  EXPECT_EQ(in.Le<int32_t>(), 69980);
  // Two points of two coordinates at two bytes each; the wide form takes four bytes a coordinate.
  EXPECT_EQ(compact.Size(), 8u);
  orvex::ByteReader small(compact.View());
  small.Skip(4);
  EXPECT_EQ(small.Le<int16_t>(), -15);
  // 69980 does not fit 16 bits, so only its low half is kept: 69980 - 65536 = 4444.
  EXPECT_EQ(small.Le<int16_t>(), static_cast<int16_t>(69980));
}

}  // namespace
}  // namespace skylarq
