#include "viewer/measure/model/label_glyphs.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <functional>

namespace skylarq {
namespace {

constexpr QSize kCanvas(360, 180);

/// Where a text goes and how the painter is set: its translation, its scale and its font.
struct Placing {
  QPointF at;  ///< the baseline's left end for one line, the top left corner for several
  QPointF shift;
  double scale = 1;
  QFont font;
  Qt::LayoutDirection direction = Qt::LeftToRight;
};

QImage Paint(const Placing& placing, const std::function<void(QPainter&)>& draw) {
  QImage image(kCanvas, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.translate(placing.shift);
  painter.scale(placing.scale, placing.scale);
  painter.setLayoutDirection(placing.direction);
  painter.setFont(placing.font);
  painter.setPen(QColor(200, 30, 0));
  draw(painter);
  return image;
}

/// What the painter draws of the text itself: at a baseline point for one line, in a rectangle for several.
QImage DrawnByThePainter(const Placing& placing, const QString& text) {
  return Paint(placing, [&](QPainter& painter) {
    if (text.contains('\n')) {
      painter.drawText(QRectF(placing.at, QSizeF(300, 150)), kLabelTextFlags, text);
    } else {
      painter.drawText(placing.at, text);
    }
  });
}

/// Drawn by `glyphs`; `kept` tells whether from the glyphs kept.
QImage DrawnFrom(LabelGlyphs& glyphs, const Placing& placing, const QString& text, bool* kept = nullptr) {
  return Paint(placing, [&](QPainter& painter) {
    const bool fromKept = text.contains('\n') ? glyphs.DrawLines(painter, QRectF(placing.at, QSizeF(300, 150)), text)
                                              : glyphs.DrawLine(painter, placing.at, text);
    if (kept) *kept = fromKept;
  });
}

QFont Font(const QString& family, int points) {
  QFont font = family.isEmpty() ? QFont() : QFont(family);
  font.setPointSize(points);
  return font;
}

TEST(LabelGlyphs, DrawEveryTextAsThePainterDoesToThePixelAtAnyPlaceSizeAndFont) {
  const QString texts[] = {
      "L1=123.45 \u00b5m",                                            // a label as the lines show it
      "A\nLength: 12.30 \u00b5m",                                     // several lines
      "fi ffl AVAT Wa 1.5\u00b0",                                     // ligatures and kerning
      "e\u0301a\u0308 n\u0303 \u2220",                                // combining marks, a glyph from another font
      "a\r\nb\tc\n  lead\ntrail  ",                                   // what the painter turns into spaces and lines
      "\u0645\u0631\u062d\u0628\u0627\n12 \u05e9\u05dc\u05d5\u05dd",  // right to left lines
  };
  // Between pixels, on halves, left of the picture's corner but on the device, and a painter moved by thirds.
  const std::pair<QPointF, QPointF> places[] = {
      {{10, 20}, {0, 0}},       {{10.3, 20.7}, {0, 0}}, {{33.4999, 25.25}, {0.33, 0.66}},
      {{100.5, 40.5}, {-1, 1}}, {{-5.5, 30}, {12, 0}},  {{-5.6486, 67.188}, {-1.0 / 3, 2.0 / 3}},
      {{20.25, 4}, {0, -5}},  // above the device's top, with only what hangs below the baseline on it
  };
  // The default font, one with space between its lines, and one too large for the painter's glyph cache.
  const QFont fonts[] = {Font({}, 8), Font({}, 11), Font("DejaVu Serif", 14), Font("DejaVu Math TeX Gyre", 11),
                         Font({}, 60)};
  int kept = 0;
  for (const QFont& font : fonts) {
    for (const QString& text : texts) {
      LabelGlyphs glyphs;
      for (const auto& [at, shift] : places) {
        // A widget's painter lays out left to right, a picture's as each text runs.
        for (const auto& [scale, direction] : {std::pair{1.0, Qt::LeftToRight}, std::pair{1.5, Qt::LeftToRight},
                                               std::pair{1.0, Qt::LayoutDirectionAuto}}) {
          const Placing placing{.at = at, .shift = shift, .scale = scale, .font = font, .direction = direction};
          SCOPED_TRACE(testing::Message()
                       << font.family().toStdString() << ' ' << font.pointSize() << "pt " << text.toStdString()
                       << " at " << at.x() << ',' << at.y() << " moved by " << shift.x() << ',' << shift.y()
                       << " scaled by " << scale << " direction " << direction);
          const QImage expected = DrawnByThePainter(placing, text);
          bool fromKept = false;
          EXPECT_EQ(DrawnFrom(glyphs, placing, text), expected);
          EXPECT_EQ(DrawnFrom(glyphs, placing, text, &fromKept), expected) << "again";
          kept += fromKept;
        }
      }
    }
  }
  EXPECT_GT(kept, 300) << "most are drawn from the glyphs kept";
}

TEST(LabelGlyphs, BlendGlyphsFromSeveralFontsInThePaintersOrder) {
  // This font takes some of these marks from another; where they overlap the letters, the order of blending shows at
  // some sizes.
  const QString text = "g\u0323\u0301q\u0317 y\u0330";
  for (int points = 5; points <= 40; ++points) {
    SCOPED_TRACE(points);
    LabelGlyphs glyphs;
    const Placing placing{.at = {10, 60}, .font = Font("DejaVu Math TeX Gyre", points)};
    bool kept = false;
    EXPECT_EQ(DrawnFrom(glyphs, placing, text, &kept), DrawnByThePainter(placing, text));
    EXPECT_TRUE(kept);
  }
}

TEST(LabelGlyphs, AreKeptWhereTheyDrawWhatThePainterDrawsAndOtherwiseLeftToThePainter) {
  QFont underlined = Font({}, 11);
  underlined.setUnderline(true);
  const struct {
    const char* what;
    QString text;
    Placing placing;
    bool kept;
  } cases[] = {
      {"a line", "L1=20.00 \u00b5m", {.at = {10.25, 30}, .font = Font({}, 11)}, true},
      {"lines on a scaled painter", "L1\n20.00", {.at = {10, 30}, .scale = 1.5, .font = Font({}, 11)}, true},
      {"a line on a scaled painter", "L1=20.00", {.at = {10, 30}, .scale = 1.5, .font = Font({}, 11)}, false},
      {"a line left of the device", "L1=20.00", {.at = {-4, 30}, .shift = {3.5, 0}, .font = Font({}, 11)}, false},
      {"a line right to left in part",
       "1 \u0645\u0631\u062d\u0628\u0627",
       {.at = {10, 30}, .font = Font({}, 11)},
       false},
      {"a line with a tab", "L1\t20.00", {.at = {10, 30}, .font = Font({}, 11)}, false},
      {"an underlined font", "L1\n20.00", {.at = {10, 30}, .font = underlined}, false},
      {"a painter laying out right to left",
       "L1\n20.00",
       {.at = {10, 30}, .font = Font({}, 11), .direction = Qt::RightToLeft},
       false},
  };
  for (const auto& [what, text, placing, expectKept] : cases) {
    SCOPED_TRACE(what);
    LabelGlyphs glyphs;
    bool kept = !expectKept;
    DrawnFrom(glyphs, placing, text);
    EXPECT_EQ(DrawnFrom(glyphs, placing, text, &kept), DrawnByThePainter(placing, text));
    EXPECT_EQ(kept, expectKept);
  }
}

TEST(LabelGlyphs, ShapeAgainForAnotherTextFontOrResolution) {
  LabelGlyphs glyphs;
  const Placing placing{.at = {10, 30}, .font = Font({}, 11)};
  ASSERT_EQ(DrawnFrom(glyphs, placing, "L1=20.00 \u00b5m"), DrawnByThePainter(placing, "L1=20.00 \u00b5m"));
  EXPECT_EQ(DrawnFrom(glyphs, placing, "L1=21.00 \u00b5m"), DrawnByThePainter(placing, "L1=21.00 \u00b5m"));
  const Placing larger{.at = {10, 30}, .font = Font({}, 14)};
  EXPECT_EQ(DrawnFrom(glyphs, larger, "L1=21.00 \u00b5m"), DrawnByThePainter(larger, "L1=21.00 \u00b5m"));

  // The same font on a device of twice the resolution has glyphs twice as large.
  const auto onDenseDevice = [&](const std::function<void(QPainter&)>& draw) {
    QImage image(kCanvas, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(image.dotsPerMeterX() * 2);
    image.setDotsPerMeterY(image.dotsPerMeterY() * 2);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(larger.font);
    draw(painter);
    return image;
  };
  bool kept = false;
  const QImage drawn = onDenseDevice([&](QPainter& painter) { glyphs.DrawLine(painter, {10, 30}, "L1=21.00"); });
  EXPECT_EQ(drawn, onDenseDevice([&](QPainter& painter) { painter.drawText(QPointF(10, 30), "L1=21.00"); }));
  onDenseDevice([&](QPainter& painter) { kept = glyphs.DrawLine(painter, {10, 30}, "L1=21.00"); });
  EXPECT_TRUE(kept);

  // A copy shapes its own.
  LabelGlyphs copy(glyphs);
  EXPECT_EQ(DrawnFrom(copy, placing, "L2"), DrawnByThePainter(placing, "L2"));
}

}  // namespace
}  // namespace skylarq
