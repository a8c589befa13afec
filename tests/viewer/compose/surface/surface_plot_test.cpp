/*
 * Builds surface plot dialogs over small pictures, works them through their widgets, synthetic
 * mouse, wheel and key events or the settings behind the view, and checks the settings, the
 * widgets' states or the drawn pixels. The view hands out its settings by reference, so a test can
 * change them without a widget and grab the next frame to see the effect. Frames are judged by
 * comparing them whole or by counting the pixels that are not white. The stored light flag and the
 * default locale are set before the dialog is constructed, as the tests expect it to start with
 * them. One test leaves the dialog out and checks the images of the axis characters alone.
 */
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

#include "tests/viewer/support/viewer_test.h"
#include "viewer/base/settings.h"
#include "viewer/compose/surface/surface_axes.h"
#include "viewer/compose/surface_plot.h"

namespace skylarq {
namespace {

using SurfacePlotTest = ViewerTest;

/// A bright square on a dark ground, so that the relief has a plateau.
SharedImage Plateau(int width, int height) {
  ImageDib image = ImageDib::Create(width, height, ImageFormat{24});
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Integer halves and quarters bound the square: at 200 x 150 it takes columns 51 to 149 and
      // rows 39 to 111.
      const bool inside = std::abs(x - width / 2) < width / 4 && std::abs(y - height / 2) < height / 4;
      uint8_t* pixel = image.Row(y) + 3 * x;
      // The bytes run blue, green, red, so the plateau is a bright green and the ground nearly
      // black.
      pixel[0] = inside ? 40 : 10, pixel[1] = inside ? 220 : 30, pixel[2] = inside ? 120 : 20;
    }
  return Share(std::move(image));
}

// Draws at once instead of waiting for the event loop, so settings changed just before through the
// reference are in the image returned.
QImage Frame(SurfaceView& view) {
  view.repaint();
  return view.grabFramebuffer();
}

// Relies on a pure white background: whatever differs from it counts, be it relief, axes or a
// blended edge.
int Painted(const QImage& frame) {
  int count = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) count += frame.pixel(x, y) != qRgb(255, 255, 255);
  return count;
}

TEST_F(SurfacePlotTest, TurnsTiltsZoomsShadesAndResets) {
  SurfacePlotDialog plot(Plateau(200, 150), nullptr);
  {
    SurfaceView& view = plot.View();
    plot.show();
    const QImage first = Frame(view);
    ASSERT_FALSE(first.isNull());
    EXPECT_GT(Painted(first), 1000) << "the relief is drawn";

    // The sliders are told apart by their place among the dialog's children, turn first and tilt
    // second; a slider created ahead of them would shift both indices.
    const QList<QSlider*> sliders = plot.findChildren<QSlider*>();
    QSlider* const tilt = sliders.at(1);
    QSlider* const turn = sliders.at(0);
    EXPECT_EQ(turn->minimum(), -90);
    EXPECT_EQ(turn->maximum(), 90);
    EXPECT_EQ(tilt->minimum(), -90);
    EXPECT_EQ(tilt->maximum(), -10);
    turn->setValue(60);
    tilt->setValue(-80);
    EXPECT_EQ(view.Settings().turn, 60);
    const QImage turned = Frame(view);
    EXPECT_NE(turned, first);

    const int before = Painted(turned);
    // Changes the settings directly, past the view's wheel handling. One notch is 120, Qt's unit
    // for 15 degrees in eighths of a degree.
    ZoomByWheel(view.Settings(), 120, view.width());
    const QImage zoomed = Frame(view);
    EXPECT_GT(Painted(zoomed), before) << "zoomed in, the relief covers more";

    // Set behind the light's check box, so the difference in the frame comes from the drawing
    // alone.
    view.Settings().lighting = true;
    view.Settings().ambient = 0.2f;
    EXPECT_NE(Frame(view), zoomed) << "shading changes the pixels";

    for (QPushButton* button : plot.findChildren<QPushButton*>())
      if (button->text() == "Reset") button->click();
    EXPECT_FLOAT_EQ(view.Settings().scale, 0.1f);
    EXPECT_EQ(view.Settings().turn, 10);
    EXPECT_EQ(view.Settings().tilt, -44);
    // The slider has to follow the settings back; otherwise it would still show 60 beside a view
    // turned to 10.
    EXPECT_EQ(turn->value(), 10);
    // Equality of the whole frame also covers what is not checked by name, such as the light
    // switched on above.
    EXPECT_EQ(Frame(view), first);
  }
}

// Returns the first descendant of that button type whose text matches exactly, or null if there is
// none. Callers that click the result at once depend on the caption being there.
template <typename Button>
Button* Find(QWidget& parent, const QString& text) {
  for (Button* button : parent.findChildren<Button*>())
    if (button->text() == text) return button;
  return nullptr;
}

// Sends the three events synchronously, so the settings can be checked as soon as it returns. As
// Qt has it, the move names no button of its own but lists the left one as held, and the release
// lists none.
void Drag(QWidget& view, QPoint from, QPoint to) {
  QMouseEvent press(QEvent::MouseButtonPress, from, view.mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, {});
  QMouseEvent move(QEvent::MouseMove, to, view.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
  QMouseEvent release(QEvent::MouseButtonRelease, to, view.mapToGlobal(to), Qt::LeftButton, Qt::NoButton, {});
  for (QMouseEvent* event : {&press, &move, &release}) QApplication::sendEvent(&view, event);
}

TEST_F(SurfacePlotTest, LineModeKeepsPolygonsMarkThroughTurnsAndTheLight) {
  // Line mode draws no polygons; going back to quadrilaterals or triangles fills them again as Polygon says, whatever
  // happened in between.
  const std::function<void(SurfacePlotDialog&)> between[] = {[](SurfacePlotDialog& plot) {
                                                               // The drag goes 30 right and 10 up, at a degree a
                                                               // pixel from the defaults of 10 and -44: turn 10 -
                                                               // 30 = -20, tilt -44 + 10 = -34.
                                                               Drag(plot.View(), {100, 100}, {130, 90});
                                                               EXPECT_EQ(plot.View().Settings().turn, -20);
                                                               EXPECT_EQ(plot.View().Settings().tilt, -34);
                                                             },
                                                             [](SurfacePlotDialog& plot) {
                                                               Find<QCheckBox>(plot, "Enable Light")->click();
                                                               EXPECT_TRUE(plot.View().Settings().lighting);
                                                             }};
  for (const auto& step : between) {
    SurfacePlotDialog plot(Plateau(40, 30), nullptr);
    Find<QRadioButton>(plot, "Line")->click();
    EXPECT_FALSE(plot.View().Settings().fill);
    step(plot);
    // Line mode clears the fill setting but not the check box, which is what lets the fill come
    // back with Triangle.
    EXPECT_TRUE(Find<QCheckBox>(plot, "Polygon")->isChecked());
    Find<QRadioButton>(plot, "Triangle")->click();
    EXPECT_TRUE(plot.View().Settings().fill);
    EXPECT_EQ(plot.View().Settings().mode, SurfaceMode::Triangles);
  }
}

TEST_F(SurfacePlotTest, StartsWithTheStoredLight) {
  Setting<bool>("3DDlg/EnableLight").Set(true);
  SurfacePlotDialog plot(Plateau(40, 30), nullptr);
  EXPECT_TRUE(plot.View().Settings().lighting);
  // A light that starts on brings true colour with it.
  EXPECT_TRUE(plot.View().Settings().trueColour);
}

TEST_F(SurfacePlotTest, TheLightsSlidersAndTheirTextsAreEnabledExactlyWhileItIsOn) {
  SurfacePlotDialog plot(Plateau(40, 30), nullptr);
  QWidget& page = *plot.findChild<QTabWidget*>()->widget(1);
  // Makes a step that looks its check box up when it runs, not when the table is built.
  const auto click = [&plot](const char* text) { return [&plot, text] { Find<QCheckBox>(plot, text)->click(); }; };
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"at the start", [] {}},
      {"Enable Light on", click("Enable Light")},
      {"Enable Light off", click("Enable Light")},
      {"on again", click("Enable Light")},
      {"True Color off", click("True Color")},
      {"True Color on", click("True Color")},
      {"on once more", click("Enable Light")},
      {"Reset", [&plot] { Find<QPushButton>(plot, "Reset")->click(); }},
  };
  // The steps share one dialog and build on each other, so their order matters. The expected state
  // is read from the settings after each step instead of being listed, and the widgets must agree
  // with it.
  for (const auto& [name, step] : steps) {
    step();
    const bool on = plot.View().Settings().lighting;
    EXPECT_EQ(Find<QCheckBox>(plot, "Enable Light")->isChecked(), on) << name;
    const QList<QWidget*> dependents = page.findChildren<QWidget*>();
    // Guards the loop below, which would pass without checking anything if the page had no
    // children.
    ASSERT_EQ(page.findChildren<QSlider*>().size(), 6) << name;
    for (const QWidget* widget : dependents) {
      // The switch itself is exempt: disabled with the rest, it could not turn the light on again.
      if (widget == Find<QCheckBox>(plot, "Enable Light")) continue;
      const auto* label = qobject_cast<const QLabel*>(widget);
      EXPECT_EQ(widget->isEnabled(), on) << name << ": " << (label ? qPrintable(label->text()) : "a slider or group");
    }
  }
}

TEST_F(SurfacePlotTest, EnterKeepsTheViewThatTheUserTurned) {
  SurfacePlotDialog plot(Plateau(40, 30), nullptr);
  plot.show();
  Find<QPushButton>(plot, ">>")->click();
  // Differs from the default of 10, so a Reset set off by Enter would show.
  plot.View().Settings().turn = 60;
  QCheckBox* shown = Find<QCheckBox>(plot, "Shown");
  shown->setFocus();
  // QDialog hands an Enter its child does not use to the default button, and push buttons in a
  // dialog can become that by themselves, so Reset or the pages' button might take the key.
  QTest::keyClick(shown, Qt::Key_Return);
  EXPECT_EQ(plot.View().Settings().turn, 60) << "Reset was not pressed";
  EXPECT_TRUE(Find<QPushButton>(plot, "<<")) << "nor the pages hidden";
  EXPECT_FALSE(plot.isVisible()) << "Enter closes the dialog";
}

TEST_F(SurfacePlotTest, AUniformPictureLiesFlat) {
  ImageDib grey = ImageDib::Create(64, 48, ImageFormat{24});
  // One level everywhere leaves no range between lowest and highest to scale the heights by, and
  // the view must still draw.
  std::ranges::fill(grey.Bytes(), uint8_t{90});
  SurfacePlotDialog plot(Share(std::move(grey)), nullptr);
  plot.show();
  plot.View().Settings().showAxes = true;
  EXPECT_GT(Painted(Frame(plot.View())), 100);
}

TEST_F(SurfacePlotTest, TheReliefAndItsAxisLabelsFitTheViewAsItOpens) {
  // The picture is drawn at a fixed scale, whatever the size of the view: one smaller than the dialog's cuts off the
  // numbers of the front axis.
  SurfacePlotDialog plot(Plateau(200, 150), nullptr);
  plot.View().Settings().showAxes = true;
  plot.show();
  const QImage frame = Frame(plot.View());
  // QRect's bottom and right are the last row and column inside it, hence the inclusive loops: a
  // top of height - 4 with a height of 4 covers the last four rows.
  const auto blank = [&frame](QRect edge) {
    for (int y = edge.top(); y <= edge.bottom(); ++y)
      for (int x = edge.left(); x <= edge.right(); ++x)
        if (frame.pixel(x, y) != qRgb(255, 255, 255)) return false;
    return true;
  };
  // Comes first because an empty frame would pass all four edge checks.
  EXPECT_GT(Painted(frame), 1000);
  EXPECT_TRUE(blank({0, frame.height() - 4, frame.width(), 4})) << "bottom";
  EXPECT_TRUE(blank({0, 0, frame.width(), 4})) << "top";
  EXPECT_TRUE(blank({0, 0, 4, frame.height()})) << "left";
  EXPECT_TRUE(blank({frame.width() - 4, 0, 4, frame.height()})) << "right";
}

TEST_F(SurfacePlotTest, EveryAxisGlyphShowsWholeInItsBox) {
  // The characters are light on dark; a pixel counts as ink when its strongest channel is above 64
  // of 255.
  const auto ink = [](const QImage& image, int x, int y) { return image.pixelColor(x, y).value() > 64; };
  for (const GlyphMetrics& metrics : kAxisGlyphs) {
    const QImage image = AxisGlyphImage(metrics);
    ASSERT_EQ(image.size(), QSize(metrics.width, metrics.height)) << metrics.glyph;
    // The ink reaches each side of the box: nothing of the character lies outside it, and it fills what it is given.
    bool left = false, right = false, top = false, bottom = false;
    for (int y = 0; y < image.height(); ++y) {
      left |= ink(image, 0, y);
      right |= ink(image, image.width() - 1, y);
    }
    for (int x = 0; x < image.width(); ++x) {
      top |= ink(image, x, 0);
      bottom |= ink(image, x, image.height() - 1);
    }
    EXPECT_TRUE(left && right && top && bottom) << metrics.glyph;
  }
  // A zero is closed on both sides, with its hole between.
  const QImage zero = AxisGlyphImage(*FindAxisGlyph('0'));
  const int middle = zero.height() / 2;
  EXPECT_TRUE(ink(zero, 1, middle));
  EXPECT_FALSE(ink(zero, zero.width() / 2, middle));
  EXPECT_TRUE(ink(zero, zero.width() - 2, middle));
}

TEST_F(SurfacePlotTest, ATouchpadZoomsByWholeNotches) {
  SurfacePlotDialog plot(Plateau(40, 30), nullptr);
  SurfaceView& view = plot.View();
  const auto turn = [&view](int delta) {
    QWheelEvent wheel(QPointF(50, 50), view.mapToGlobal(QPointF(50, 50)), {}, QPoint(0, delta), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
  };
  // Seven turns of 15 make 105, short of the 120 of a notch; the eighth completes it.
  for (int i = 0; i < 7; ++i) turn(15);
  EXPECT_FLOAT_EQ(view.Settings().scale, 0.1f) << "short of a notch";
  turn(15);
  EXPECT_FLOAT_EQ(view.Settings().scale, 0.2f) << "eight eighths: one notch in";
  turn(-120);
  EXPECT_FLOAT_EQ(view.Settings().scale, 0.1f) << "a mouse's notch at once";

  // Every notch zooms as one, however the turn comes; a part of a notch the other way counts for nothing.
  for (const auto& [deltas, notches] : std::initializer_list<std::pair<std::vector<int>, std::vector<int>>>{
           {{240}, {120, 120}}, {{100, 100}, {120}}, {{90, -120}, {-120}}, {{-60, 15, 90}, {}}}) {
    SurfacePlotDialog fresh(Plateau(40, 30), nullptr);
    // A copy, zoomed notch by notch as the reference. 100 and 100 make one notch with 80 left
    // over; in 90, -120 the 90 is dropped at the reversal; in -60, 15, 90 the rest is 105, so
    // nothing zooms.
    SurfaceSettings expected = fresh.View().Settings();
    for (const int notch : notches) ZoomByWheel(expected, notch, fresh.View().width());
    for (const int delta : deltas) {
      QWheelEvent wheel(QPointF(50, 50), fresh.View().mapToGlobal(QPointF(50, 50)), {}, QPoint(0, delta), Qt::NoButton,
                        {}, Qt::NoScrollPhase, false);
      QApplication::sendEvent(&fresh.View(), &wheel);
    }
    EXPECT_FLOAT_EQ(fresh.View().Settings().scale, expected.scale) << deltas.front() << " first";
  }
}

TEST_F(SurfacePlotTest, TheLightsCoefficientsReadInTheUsersLocale) {
  QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
  SurfacePlotDialog plot(Plateau(40, 30), nullptr);
  QWidget& page = *plot.findChild<QTabWidget*>()->widget(1);
  page.findChildren<QSlider*>().at(1)->setValue(25);
  QStringList texts;
  for (const QLabel* label : page.findChildren<QLabel*>()) texts << label->text();
  // The default locale belongs to the whole process, so it goes back to C once the texts are
  // collected, before anything is checked.
  QLocale::setDefault(QLocale::c());
  EXPECT_TRUE(texts.contains("1,00")) << qPrintable(texts.join(" "));
  EXPECT_TRUE(texts.contains("0,50")) << "specular at 25 of 50";
}

}  // namespace
}  // namespace skylarq
