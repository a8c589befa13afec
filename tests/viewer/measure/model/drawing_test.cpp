/*
 * Draws measuring objects, their labels, and samples of arrow heads and pen styles onto small
 * images, then checks single pixels or counts the pixels of a colour in a rectangle. The fixture
 * holds a white 200 x 200 canvas and a fake host. A test sets the host's zoom, picture rectangle
 * or calibration, attaches an object with SetHost, draws it and reads the canvas. Drawings add up
 * on that canvas, so a test that draws more than once has to clear it or choose its order with
 * care.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "tests/viewer/measure/model/fake_host.h"
#include "tests/viewer/support/model/model_test.h"
#include "viewer/base/export_options.h"
#include "viewer/measure/model/drawing.h"
#include "viewer/measure/model/rect.h"
#include "viewer/measure/model/scale_bar.h"
#include "viewer/measure/model/text.h"

namespace skylarq {
namespace {

constexpr uint32_t kRed = 0x0000ff;  // as stored: 0x00bbggrr
// Blue sits in the high byte, so this value is compared with Qt::blue and kRed with Qt::red.
constexpr uint32_t kBlue = 0xff0000;

class DrawingTest : public ModelTest {
 protected:
  DrawingTest() : image(200, 200, QImage::Format_RGB32) {
    image.fill(Qt::white);
    // The picture covers the canvas exactly, instead of the fake host's 640 x 480. Scale bars take
    // their pen and text sizes from this width.
    host.view.imageRect = {0, 0, 200, 200};
  }

  void Draw(const Mobj& object, DrawOptions options = {}) {
    // The painter lives only for this call, so painting has ended before a test reads the pixels.
    QPainter painter(&image);
    object.Draw(painter, options);
  }

  bool Painted(int x, int y, QColor colour) const { return image.pixelColor(x, y) == colour; }
  /// Text is smoothed: its pixels lean towards its colour.
  bool Inked(int x, int y, QColor colour) const {
    const QColor pixel = image.pixelColor(x, y);
    if (pixel == Qt::white) return false;
    const auto distance = [](QColor a, QColor b) {
      return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    // Distances are sums over three channels, so pure red is 510 from white. A half-covered pixel
    // (255, 128, 128) is 256 from red and 254 from white: 256 < 454, so it counts. A faint (255,
    // 230, 230) gives 460 against 50 + 200 and does not. The bound of 500 keeps out pure blue,
    // which is 510 from red, so a blue pen never passes for red text.
    return distance(pixel, colour) < distance(pixel, Qt::white) + 200 && distance(pixel, colour) < 500;
  }
  int CountInk(QRect rect, QColor colour) const {
    int count = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence <=. An empty
    // rectangle counts nothing.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      for (int x = rect.left(); x <= rect.right(); ++x) count += Inked(x, y, colour);
    }
    return count;
  }
  /// How many pixels of a colour lie in a rectangle.
  int Count(QRect rect, QColor colour) const {
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      for (int x = rect.left(); x <= rect.right(); ++x) count += Painted(x, y, colour);
    }
    return count;
  }

  QImage image;
  FakeHost host;
};

TEST_F(DrawingTest, ALineIsDrawnAtTheZoomWithAFilledHeadAtItsEnd) {
  host.view.zoom = {2, 1};
  // The ends are in image pixels: at zoom 2 the line from (10, 20) to (90, 20) runs from (20, 40)
  // to (180, 40) on the canvas.
  RectMobj line(RectSubtype::Line, {10, 20});
  line.box.x2 = 90;
  line.box.y2 = 20;
  line.pen.colour = kRed;
  line.endArrow = ArrowStyle::Filled;
  line.labelMix = 0;
  line.SetHost(&host);
  Draw(line);
  EXPECT_TRUE(Painted(100, 40, Qt::red));
  EXPECT_TRUE(Painted(30, 40, Qt::red));
  EXPECT_FALSE(Painted(100, 50, Qt::red));
  // The head: 16 view pixels long and wide, its tip at the end (180, 40).
  EXPECT_TRUE(Painted(170, 45, Qt::red));
  EXPECT_FALSE(Painted(150, 45, Qt::red));
  EXPECT_FALSE(Painted(181, 50, Qt::red));
}

TEST_F(DrawingTest, TheAuxiliaryLinesOfALineBeingEditedStopAtThePicturesEdges) {
  // The picture is half the canvas wide and high, so a line running past its edge would leave
  // pixels that can be counted.
  host.view.imageRect = {0, 0, 100, 100};
  RectMobj line(RectSubtype::Line, {20, 50});
  line.box.x2 = 80;
  line.box.y2 = 55;
  line.pen.colour = kRed;
  line.labelMix = 0;
  line.options |= kRectAuxiliaryLines;
  line.SetHost(&host);
  // The host reports an object as being edited by comparing addresses, so this must point at the
  // very object drawn.
  host.edited = &line;
  Draw(line);
  EXPECT_GT(Count({0, 0, 101, 101}, Qt::red), 100) << "the line and the perpendiculars through its ends";
  // The two rectangles cover all columns and rows from 102 on without overlapping. Pixels 100 and
  // 101 are left out as room for the pen at the edge.
  EXPECT_EQ(Count({0, 102, 200, 98}, Qt::red) + Count({102, 0, 98, 102}, Qt::red), 0) << "nothing beyond the picture";
}

TEST_F(DrawingTest, TheGuidesOfAThreePointLineBeingDrawnStopAtThePicturesEdges) {
  host.view.imageRect = {0, 0, 100, 100};
  // From (20, 50) these give a slanted, an upright and a level line, so the perpendiculars are
  // tried at a slant and along both axes.
  for (const QPoint second : {QPoint(80, 55), QPoint(20, 90), QPoint(80, 50)}) {
    image.fill(Qt::white);
    RectMobj line(RectSubtype::Line3P, {20, 50});
    line.pen.colour = kRed;
    line.labelMix = 0;
    line.SetHost(&host);
    // Only the second point follows the pointer; the third is not placed yet, which is the state
    // in which the guides show.
    line.TrackPoint(second, 0);
    Draw(line);
    // The perpendiculars through both ends cross the picture from edge to edge.
    EXPECT_GE(Count({0, 0, 101, 101}, Qt::red), 2 * 100) << second.x() << "," << second.y();
    EXPECT_EQ(Count({0, 102, 200, 98}, Qt::red) + Count({102, 0, 98, 102}, Qt::red), 0)
        << "nothing beyond the picture: " << second.x() << "," << second.y();
  }
}

TEST_F(DrawingTest, ALineShorterThanAPixelDrawsNothing) {
  // Both ends start at the given point. With no length there is no direction for the arrow head
  // either, so not even the head may appear.
  RectMobj line(RectSubtype::Line, {50, 50});
  line.pen.colour = kRed;
  line.endArrow = ArrowStyle::Filled;
  line.labelMix = 0;
  line.SetHost(&host);
  Draw(line);
  EXPECT_EQ(Count(image.rect(), Qt::red), 0);
}

TEST_F(DrawingTest, AScaleBarTurnedAQuarterStandsUpWithItsTextOnTheRight) {
  host.view.resolution = 1'000'000;
  host.units.currentUnit = kMicrometres;
  ScaleBarMobj bar({100, 100});
  // 100e-6 m at 1,000,000 pixels per metre is 100 pixels, so the upright bar spans y = 50 to 150
  // about its anchor.
  bar.length = 100e-6;
  bar.rotation = 1;
  bar.pen.colour = kBlue;
  bar.textColour = kRed;
  bar.SetHost(&host);
  Draw(bar);
  EXPECT_GT(Count({99, 55, 3, 90}, Qt::blue), 80);  // vertical, about the anchor
  // A bar left lying flat would cross this rectangle, since it would reach from x = 50 to 150 at y
  // = 100.
  EXPECT_EQ(Count({40, 98, 50, 4}, Qt::blue), 0);
  EXPECT_GT(CountInk({102, 60, 40, 80}, Qt::red), 0);  // the text stands on the right
  EXPECT_EQ(CountInk({0, 0, 98, 200}, Qt::red), 0);
  EXPECT_FALSE(bar.textSize.isEmpty());
  // A whole pen width plus one lies outside the bar, which reaches half its pen to either side, so
  // only the text can be hit here.
  EXPECT_TRUE(bar.HitTest(QPointF(100 + bar.PenPixels() + 1, 100)));  // and is hit there
}

TEST_F(DrawingTest, AScaleBarOnAPictureTooNarrowForItsTextToHaveAHeightWritesItInTheLeastSizeThatCanBeRead) {
  // Its height is a sixty-fourth of the width, rounded.
  host.view.imageRect = {0, 0, 30, 30};
  host.view.resolution = 1'000'000;
  host.units.currentUnit = kMicrometres;
  ScaleBarMobj bar({20, 100});
  bar.length = 20e-6;
  bar.pen.colour = kBlue;
  bar.textColour = kRed;
  bar.SetHost(&host);
  // 30 / 64 is 0.47, which rounds to 0. The assertion makes sure the test really meets the case
  // without a height.
  ASSERT_EQ(bar.TextPixels(), 0);
  Draw(bar);
  EXPECT_GE(bar.textSize.height(), kLeastReadablePixels);
  EXPECT_GT(CountInk({0, 80, 60, 20}, Qt::red), 20) << "the length above the bar";
}

TEST_F(DrawingTest, ATextBoxWritesItsTextInsideItsOutline) {
  TextMobj text({20, 20});
  text.box.x2 = 120;
  text.box.y2 = 80;
  text.SetText("ab");
  text.colour = kRed;
  text.alignment = 0;
  text.penOn = true;
  text.pen = {.width = 3, .colour = kBlue};
  text.SetHost(&host);
  host.view.zoom = {1, 1};
  Draw(text);
  EXPECT_TRUE(Painted(20, 50, Qt::blue));
  // The rectangle starts at 23, clear of the 3-pixel outline around x = 20 and y = 20. The next
  // one lies further right, where a short text at the left leaves no ink.
  EXPECT_GT(CountInk({23, 23, 30, 25}, Qt::red), 0);
  EXPECT_EQ(CountInk({60, 23, 55, 50}, Qt::red), 0);
}

TEST_F(DrawingTest, AClickedTextBoxFitsItsWholeTextAtTheZoomItIsPlacedAt) {
  struct Case {
    Zoom zoom;
    const char* text;
  };
  const Case cases[] = {{{1, 1}, "Cell A"}, {{1, 4}, "Cell A"}, {{2, 1}, "ab\ncd"}};
  for (const Case& c : cases) {
    host.view.zoom = c.zoom;
    TextMobj text({4, 4});
    text.SetText(c.text);
    text.colour = kRed;
    text.alignment = 0;
    text.penOn = false;
    text.SetHost(&host);
    // Clears the canvas and redraws the same text in a box from (4, 4) to the given corner, so
    // that two counts differ only through the box.
    const auto inkOf = [&](QPoint second) {
      text.box = Box::Of({4, 4}, second);
      image.fill(Qt::white);
      Draw(text);
      return CountInk(image.rect(), Qt::red);
    };
    // Asked while the box is still the single clicked point. The size is in image pixels, as it is
    // added to the box's corner below.
    const QSize size = text.FittingSize(c.zoom.Factor());
    const int whole = inkOf({196, 196});
    // Without ink in the large box, the comparison below would hold as 0 == 0 and prove nothing.
    ASSERT_GT(whole, 0) << c.text;
    EXPECT_EQ(inkOf({4 + size.width(), 4 + size.height()}), whole) << c.text << " at " << c.zoom.Factor();
  }
}

TEST_F(DrawingTest, ASelectedLabelIsFramedOnScreenButNotInAnExportedImage) {
  RectMobj line(RectSubtype::Line, {10, 150});
  line.box.x2 = 150;
  line.labelMix = LabelBit(LabelValueId::Length);
  line.labelColour = kRed;
  line.SetHost(&host);
  host.selected = &line;
  // LabelRect is read from this layout, so it has to come first, with the font the host displays
  // labels in.
  line.LayoutLabel(QFontMetricsF(host.display.labelFont));
  const QRect label = line.LabelRect();
  ASSERT_FALSE(label.isEmpty());

  // The exported form is drawn first because the canvas is not cleared in between: a frame from
  // the screen form would still be there and be counted.
  Draw(line, {.render = true});
  EXPECT_GT(Count(label, Qt::red), 0);
  // The rectangle is widened by one pixel on each side to take in a frame drawn just around the
  // label.
  EXPECT_EQ(Count(label.adjusted(-1, -1, 1, 1), Qt::blue), 0);
  Draw(line);
  EXPECT_GT(Count(label.adjusted(-1, -1, 1, 1), Qt::blue), 0);
}

TEST(LineThroughRect, RunsPerpendicularThroughTheChosenPointToTheNearerEdgeOnEachSide) {
  const QRectF rect(0, 0, 100, 100);
  struct Case {
    QPointF first, second;
    int index;
    QLineF line;
  };
  // The perpendicular to the diagonal through (20, 20) is x + y = 40, which meets the edges at
  // (40, 0) and (0, 40); through (40, 40) it is x + y = 80. The order of the two ends is part of
  // the result.
  const Case cases[] = {
      {{20, 20}, {40, 40}, 0, {{40, 0}, {0, 40}}},
      {{20, 20}, {40, 40}, 1, {{80, 0}, {0, 80}}},
      {{10, 50}, {60, 50}, 1, {{60, 0}, {60, 100}}},  // along an axis: straight across
      {{30, 10}, {30, 90}, 0, {{100, 10}, {0, 10}}},
  };
  for (const Case& c : cases) {
    const auto line = LineThroughRect(rect, c.first, c.second, c.index);
    ASSERT_TRUE(line) << c.index;
    EXPECT_EQ(line->p1(), c.line.p1()) << c.first.x() << "," << c.first.y() << " " << c.index;
    EXPECT_EQ(line->p2(), c.line.p2()) << c.first.x() << "," << c.first.y() << " " << c.index;
  }
  // Two equal points give no direction, so there is no line to return.
  EXPECT_FALSE(LineThroughRect(rect, {5, 5}, {5, 5}, 0));
}

TEST(ChoiceSamples, DrawTheHeadsAndStylesTheyNameAndStopShortOfTheRightEdge) {
  // A 60 x 20 sample: the line runs along y = 10 up to x = 56, the head's barbs start 16 pixels before the tip.
  const auto arrow = [](ArrowStyle style) {
    QImage image(60, 20, QImage::Format_RGB32);
    // Red is neither the ink nor the background of the sample, so a corner that turns white shows
    // that the sample filled its background.
    image.fill(Qt::red);
    QPainter painter(&image);
    DrawArrowSample(painter, image.rect(), Qt::black, Qt::white, style);
    return image;
  };
  const auto dark = [](const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; };
  const struct {
    ArrowStyle style;
    bool barb, filled, bar;
  } kCases[] = {
      {ArrowStyle::None, false, false, false},  {ArrowStyle::Open, true, false, false},
      {ArrowStyle::Filled, true, true, false},  {ArrowStyle::Bar, false, false, true},
      {ArrowStyle::OpenBar, true, false, true}, {ArrowStyle::FilledBar, true, true, true},
  };
  for (const auto& [style, barb, filled, bar] : kCases) {
    const QImage image = arrow(style);
    const int number = static_cast<int>(style);
    EXPECT_TRUE(dark(image, 30, 10)) << number;
    EXPECT_FALSE(dark(image, 58, 10)) << number << ": the line stops 4 pixels short";
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255)) << number << ": the background is filled";
    EXPECT_EQ(dark(image, 40, 6), barb) << number;
    // (44, 9) lies between the upper barb and the shaft, so it is dark only when the head is
    // filled.
    EXPECT_EQ(dark(image, 44, 9), filled) << number;
    EXPECT_EQ(dark(image, 56, 6), bar) << number;
  }

  QImage styles(60, 20, QImage::Format_RGB32);
  styles.fill(Qt::red);
  QPainter painter(&styles);
  // Styles count from 0, so the count itself is the first number without a style.
  DrawPenStyleSample(painter, styles.rect(), Qt::black, Qt::white, kPenStyleCount);
  EXPECT_EQ(styles.pixel(0, 0), qRgb(255, 0, 0)) << "a style past the five draws nothing, not even the background";
  DrawPenStyleSample(painter, styles.rect(), Qt::black, Qt::white, 0);
  int solid = 0;
  for (int x = 0; x < 56; ++x) solid += dark(styles, x, 10);
  // Drawing over the solid sample works because a valid style fills the background first;
  // otherwise the old line would show through the gaps.
  DrawPenStyleSample(painter, styles.rect(), Qt::black, Qt::white, 2);
  int dotted = 0;
  for (int x = 0; x < 56; ++x) dotted += dark(styles, x, 10);
  EXPECT_EQ(solid, 56);
  EXPECT_GT(dotted, 0);
  EXPECT_LT(dotted, solid) << "a dotted pen leaves gaps";
}

}  // namespace
}  // namespace skylarq
