/*
 * Checks where a rectangle's label is placed and which pixels its frame paints. Placement is a
 * plain calculation, compared with a table. The frame is compared pixel by pixel with one drawn by
 * ordinary pens on the same speckled picture, in two image formats, with the overlays reused from
 * case to case so that what they keep between paints is tested as well.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <random>

#include "viewer/view/rectangle_overlay.h"

namespace skylarq {
namespace {

TEST(RectangleOverlay, ItsLabelStaysInTheVisiblePicture) {
  const QSize label(60, 16);
  const QRect picture(0, 0, 400, 300);
  struct Case {
    const char* what;
    QRect box;
    QRect bounds;
    QRect expected;
    int row = 0;
  };
  // Above the box, the label ends 7 pixels over it: 100 - 16 - 7 = 77. Inside, it is 7 from the
  // top and the side: x = 100 + 7, or 400 - 60 - 7 = 333 at the right. The second row shifts by
  // the label's height of 16, up to 61 when above and down to 23 when inside.
  const Case cases[] = {
      {"room above: over the top left corner", {100, 100, 50, 50}, picture, {100, 77, 60, 16}},
      {"at the top: inside, below the edge", {100, 0, 50, 50}, picture, {107, 7, 60, 16}},
      {"at the right: ends where the rectangle does", {370, 100, 30, 50}, picture, {340, 77, 60, 16}},
      {"at the top right: inside, clear of the corner", {360, 0, 40, 50}, picture, {333, 7, 60, 16}},
      {"reaching past the visible left edge", {-50, 100, 80, 50}, picture, {0, 77, 60, 16}},
      {"scrolled so that the top is out of sight", {100, -80, 50, 200}, {0, 0, 400, 300}, {107, 0, 60, 16}},
      {"a picture smaller than the view", {150, 0, 50, 20}, {0, 0, 200, 100}, {133, 7, 60, 16}},
      {"second row: one label higher", {100, 100, 50, 50}, picture, {100, 61, 60, 16}, 1},
      {"second row at the top: one label lower, inside", {100, 0, 50, 50}, picture, {107, 23, 60, 16}, 1},
  };
  for (const Case& one : cases) {
    const QRect placed = RectangleOverlay::PlaceLabel(label, one.box, one.bounds, one.row);
    EXPECT_EQ(placed, one.expected) << one.what;
    EXPECT_TRUE(one.bounds.contains(placed)) << one.what;
  }
}

constexpr QSize kCanvas(90, 70);
/// Where the picture's corner lies in the window.
constexpr QPoint kCorner(7, 5);

QImage Speckled(QSize size, QImage::Format format) {
  QImage image(size, format);
  // Default seeding gives the same speckles on each run. The alpha is forced to full, so that the
  // picture is opaque and valid in the premultiplied format too.
  std::minstd_rand random;
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, random() | 0xFF000000);
  }
  return image;
}

// The dark translucent line is drawn from strips kept between paints; the pixels are those that its pen blends, over
// any picture, wherever the rectangle goes, and for as much of it as can be seen.
TEST(RectangleOverlay, ItsFrameHasThePixelsOfItsPens) {
  const QColor shadow(0, 0, 0, 160);
  const QColor colour(0x5C, 0xE0, 0x7A);
  struct Case {
    const char* what;
    QRect rect;
    bool dashed = false;
    // The whole window in the picture's coordinates: the painter is moved by kCorner, so the
    // window begins at (-7, -5).
    QRect visible = QRect(-kCorner, kCanvas);
    bool seen = true;
  };
  const Case cases[] = {
      {"large", {10, 8, 60, 40}},
      {"moved by a pixel", {11, 8, 60, 40}},
      {"resized", {11, 8, 61, 39}},
      {"thin: the lines meet", {20, 20, 3, 30}},
      {"flat", {20, 20, 40, 1}},
      {"two pixels square", {30, 30, 2, 2}},
      {"over the edges of the picture", {-6, -4, 100, 90}},
      {"partly in sight", {10, 8, 60, 40}, false, {0, 0, 30, 25}},
      {"out of sight", {10, 8, 60, 40}, false, {200, 200, 30, 25}, false},
      {"in the middle of it: out of sight", {10, 8, 60, 40}, false, {20, 15, 30, 25}, false},
      {"dashed", {10, 8, 60, 40}, true},
  };
  for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
    // One overlay for all, as live video paints the same one again and again.
    RectangleOverlay overlay({.color = colour, .dashed = false});
    RectangleOverlay dashed({.color = colour, .dashed = true});
    for (const Case& one : cases) {
      RectangleOverlay& painted = one.dashed ? dashed : overlay;
      painted.SetRect(one.rect);
      const QImage picture = Speckled(kCanvas, format);
      QImage shown = picture;
      QImage expected = picture;
      // The second round paints with what the first one left in the overlay. It starts again from
      // the bare picture, since a translucent line over itself would come out darker.
      for (int round = 0; round < 2; ++round) {
        shown = picture;
        QPainter painter(&shown);
        painter.translate(kCorner);
        painter.setClipRect(one.visible);
        painted.Paint(painter, {.imageSize = kCanvas, .zoom = {}, .visible = one.visible, .burning = true});
      }
      {
        QPainter painter(&expected);
        painter.translate(kCorner);
        painter.setClipRect(one.visible);
        // A pen of width 1 covers one pixel more than the rectangle's width, so taking 1 off keeps
        // the line on the outermost pixels: columns 10 to 69 for a box at 10 that is 60 wide.
        const QRect box = one.rect.adjusted(0, 0, -1, -1);
        // Under a solid line the shadow shows one pixel on each side; under a dashed one it is as
        // thin as the line and shows in the gaps.
        painter.setPen(QPen(shadow, one.dashed ? 1 : 3));
        painter.drawRect(box);
        painter.setPen(QPen(colour, 1, one.dashed ? Qt::DashLine : Qt::SolidLine));
        painter.drawRect(box);
      }
      EXPECT_EQ(shown, expected) << one.what << " in format " << format;
      // Keeps a case from passing because neither picture had anything drawn, and checks that
      // nothing is drawn when no line is in sight.
      EXPECT_EQ(shown != picture, one.seen) << one.what;
    }
  }
}

}  // namespace
}  // namespace skylarq
