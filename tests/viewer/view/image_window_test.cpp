/*
 * Checks how a picture is placed, zoomed, scrolled, painted and read in an image window. The first
 * tests work on a bare Viewport, with sizes and zooms worked out by hand. The others open real
 * windows through the live shell, send them mouse, wheel and command input, and compare the view's
 * state, the status texts and grabbed pixels with what is expected. Where a result comes from a
 * later paint or layout, a test waits for a condition instead of reading at once.
 */
#include <QClipboard>
#include <QProcess>
#include <QScrollBar>

#include "tests/viewer/support/live/gestures.h"
#include "tests/viewer/support/live/live_test.h"
#include "viewer/base/app_settings.h"

namespace skylarq {
namespace {

class ImageWindowTest : public LiveTest {
 protected:
  // Starts the shell on the first call, so a test can call this several times, or start the shell
  // itself beforehand, as the scaled screen test does. The cast to a reference throws if the shell
  // opens another kind of window. Pending events are processed so that the window is laid out
  // before its canvas is used.
  ImageWindow& Open(SharedImage image, std::optional<Zoom> zoom = Zoom{}) {
    if (!shell) StartLiveShell();
    auto& window =
        dynamic_cast<ImageWindow&>(*shell->OpenImageWindow({.image = std::move(image)}, Activation::Activate, zoom));
    QCoreApplication::processEvents();
    return window;
  }

  static void Wheel(ImageCanvas& canvas, QPointF at, int notches, Qt::KeyboardModifiers modifiers) {
    // Qt counts 120 units of angle for one wheel notch, so 3 notches are sent as 360; negative
    // notches turn the wheel towards the user. The event is sent, not posted, so the canvas has
    // handled it on return.
    QWheelEvent event(at, at, {}, {0, 120 * notches}, {}, modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(canvas.viewport(), &event);
  }
};

TEST(Viewport, StepsThroughItsZoomsAndRoundsToNearest) {
  // A zoom between two steps goes to the neighbour on the side asked for: 0.37 goes up to 4/10 and
  // down to 1/3. At the ends, 16 and 1/20, a further step changes nothing.
  EXPECT_EQ(NextZoomStep({8, 1}, true), (Zoom{10, 1}));
  EXPECT_EQ(NextZoomStep({37, 100}, true), (Zoom{4, 10}));
  EXPECT_EQ(NextZoomStep({37, 100}, false), (Zoom{1, 3}));
  EXPECT_EQ(NextZoomStep({16, 1}, true), (Zoom{16, 1}));
  EXPECT_EQ(NextZoomStep({1, 20}, false), (Zoom{1, 20}));

  // At 2/3 the picture is 200 × 200 in a view of 400 × 100. Across there is room to spare, so it
  // is centred at (400 - 200) / 2 = 100 and the scroll of 50 has no effect. Down, the scroll of
  // 500 is held to 200 - 100 = 100, so the top lies at -100.
  Viewport view;
  view.SetImageSize({300, 300});
  view.SetViewSize({400, 100});
  view.SetZoom({2, 3}, {});
  view.ScrollTo({50, 500});
  EXPECT_EQ(view.ImageRect(), QRect(100, -100, 200, 200));
  // Column 1 lies at 100 + 0.67 and row 152 at 101.33 - 100, which round to 101 and 1. Back again,
  // (101 - 100) × 1.5 = 1.5 rounds to 2, and (3 + 100) × 1.5 = 154.5 rounds to 155.
  EXPECT_EQ(view.ToView(QPoint(1, 152)), QPoint(101, 1));
  EXPECT_EQ(view.ToImage(QPoint(101, 3)), QPoint(2, 155));
  EXPECT_EQ(view.VisiblePixels(), QRect(0, 150, 300, 150));
}

TEST(Viewport, MapsBothWaysAtEveryZoom) {
  // A picture of 300 × 90 in a view of 200 × 100; a smaller scaled picture is centred, a larger one scrolls.
  struct Case {
    Zoom zoom;
    QPoint scroll;
    QRect imageRect;
    QPointF image;
    QPointF view;
  };
  // In the first row 300 / 8 = 37.5 becomes 38 wide and 90 / 8 = 11.25 becomes 11 high, centred at
  // 81 and 44; image point 8 then lies one view pixel further in. In the third row only the width
  // exceeds the view, so the scroll counts across (-40) while the height of 90 is centred at 5.
  const Case cases[] = {
      {{1, 8}, {50, 50}, {81, 44, 38, 11}, {8, 8}, {82, 45}},
      {{1, 3}, {}, {50, 35, 100, 30}, {1.5, 1.5}, {50.5, 35.5}},
      {{1, 1}, {40, 9}, {-40, 5, 300, 90}, {40.5, 0.5}, {0.5, 5.5}},
      {{3, 1}, {10, 20}, {-10, -20, 900, 270}, {100.5, 50.5}, {291.5, 131.5}},
      {{8, 1}, {1000, 300}, {-1000, -300, 2400, 720}, {125.5, 38}, {4, 4}},
  };
  for (const Case& c : cases) {
    Viewport view;
    view.SetImageSize({300, 90});
    view.SetViewSize({200, 100});
    view.SetZoom(c.zoom, {});
    view.ScrollTo(c.scroll);
    SCOPED_TRACE(ZoomText(c.zoom).toStdString());
    EXPECT_EQ(view.ImageRect(), c.imageRect);
    EXPECT_EQ(view.ToView(c.image), c.view);
    EXPECT_EQ(view.ToImage(c.view), c.image);
  }
}

TEST_F(ImageWindowTest, ZoomsAboutThePointerAndPans) {
  ImageCanvas& canvas = Open(FlatImage({4000, 3000}, 9)).Canvas();
  canvas.CentreOn({2000, 1500});
  const QPointF pointer(70, 90);
  const QPointF under = canvas.View().ToImage(pointer);
  Wheel(canvas, pointer, 3, Qt::ControlModifier);
  EXPECT_EQ(StatusText(StatusField::Zoom), "300%");
  // Scrolling goes by whole view pixels, so the point under the pointer can't be held exactly. At
  // 300% one view pixel is a third of an image pixel, which the limit of 0.5 leaves room for.
  EXPECT_LT(QLineF(canvas.View().ToImage(pointer), under).length(), 0.5);

  QPoint scroll = canvas.View().Scroll();
  Wheel(canvas, pointer, -1, {});
  EXPECT_GT(canvas.View().Scroll().y(), scroll.y());
  // With the setting off, the plain wheel that scrolled just before now zooms: one notch back goes
  // from 300% to 200%.
  settings::kCtrlZoom.Set(false);
  Wheel(canvas, pointer, -1, {});
  EXPECT_EQ(StatusText(StatusField::Zoom), "200%");

  scroll = canvas.View().Scroll();
  DragOnView(canvas, {100, 100}, {130, 80});
  // The picture follows the pointer, so the scroll moves against it: 30 to the right takes 30 off
  // x, and 20 up adds 20 to y. The scroll bar has to agree with the view.
  EXPECT_EQ(canvas.View().Scroll(), scroll + QPoint(-30, 20));
  EXPECT_EQ(canvas.horizontalScrollBar()->value(), scroll.x() - 30);
}

TEST_F(ImageWindowTest, ANewPictureOfTheSameSizeRepaintsThePictureAlone) {
  struct PaintSpy : QObject {
    bool eventFilter(QObject*, QEvent* event) override {
      // Regions are joined, since one change may arrive as several paint events. Returning false
      // lets the canvas still handle each of them.
      if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
      return false;
    }
    QRegion painted;
  } spy;
  ImageCanvas& canvas = Open(FlatImage({40, 30}, 9)).Canvas();
  canvas.viewport()->installEventFilter(&spy);
  // Paints at once whatever is still due from opening the window; the record is then cleared, so
  // that only the effect of the new picture is counted.
  canvas.viewport()->repaint();
  spy.painted = {};

  canvas.SetImage(FlatImage({40, 30}, 10));
  ASSERT_TRUE(WaitFor([&] { return !spy.painted.isEmpty(); }));
  EXPECT_EQ(spy.painted, QRegion(canvas.View().ImageRect()));

  spy.painted = {};
  // Turning the sides round keeps the number of pixels but moves the picture's edges, so the
  // background that the old picture covered must be painted too.
  canvas.SetImage(FlatImage({30, 40}, 10));
  ASSERT_TRUE(WaitFor([&] { return !spy.painted.isEmpty(); }));
  EXPECT_EQ(spy.painted, QRegion(canvas.viewport()->rect()));
}

TEST_F(ImageWindowTest, StaysFittedWhileTheWindowChanges) {
  ImageCanvas& canvas = Open(FlatImage({1000, 3000}, 9)).Canvas();
  RunCommand("view.fitwidth");
  // A picture this tall scrolls down at full width, and showing or hiding a scroll bar changes the
  // viewport's own width. The sizes are therefore compared only once the view has caught up with
  // the viewport.
  ASSERT_TRUE(WaitFor([&] { return canvas.viewport()->size() == canvas.View().ViewSize(); }));
  EXPECT_EQ(canvas.View().ImageRect().width(), canvas.viewport()->width());
  EXPECT_FALSE(canvas.horizontalScrollBar()->isVisible());

  RunCommand("view.fitwindow");
  const int before = canvas.height();
  RunCommand("view.fullscreen");
  // The viewport equals the whole canvas only when no scroll bar takes room from it. The picture
  // is three times as high as wide, so its height is the side that fills the screen.
  ASSERT_TRUE(WaitFor([&] { return canvas.height() != before && canvas.viewport()->size() == canvas.size(); }));
  EXPECT_EQ(canvas.View().ImageRect().height(), canvas.height());
}

TEST_F(ImageWindowTest, SelectsResizesAndCopies) {
  ImageWindow& window = Open(FlatImage({200, 100}, 77), Zoom{2, 1});
  RunCommand("tool.select");
  // Dragging up and to the left still gives a rectangle with a positive size, from the smaller
  // corner (10, 20) to (60, 50).
  DragOnImage(window.Canvas(), {60, 50}, {10, 20});
  EXPECT_EQ(window.Selection(), QRect(10, 20, 50, 30));
  // This press is on the corner just drawn, so it resizes. Row 120 is held to the picture's height
  // of 100, which gives 100 - 20 = 80 high.
  DragOnImage(window.Canvas(), {60, 50}, {70, 120});
  EXPECT_EQ(window.Selection(), QRect(10, 20, 60, 80)) << "a corner stops at the edge";
  // This press is inside, so it moves the rectangle by (-40, -5). Its left side would come to -30
  // and stops at 0, its top goes from 20 to 15, and the size stays 60 × 80.
  DragOnImage(window.Canvas(), {40, 60}, {0, 55});
  EXPECT_EQ(window.Selection(), QRect(0, 15, 60, 80)) << "and so does a move, without shrinking";
  EXPECT_EQ(StatusText(StatusField::Selection), "60 × 80");
  EXPECT_EQ(StatusText(StatusField::Pixel), "(0, 55)  R 77  G 77  B 77");

  RunCommand("edit.copy");
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(60, 80));
  window.Document()->ReplaceImage(FlatImage({20, 20}, 0), "Crop");
  EXPECT_TRUE(window.Selection().isEmpty());
}

TEST_F(ImageWindowTest, PaintsOverlaysUnscaledAndBurnsThemIntoACopy) {
  struct Dot : Overlay {
    void Paint(QPainter& painter, const PaintContext& context) override {
      // The position is scaled with the picture but the size is not, so the dot is one screen
      // pixel at 400% as at any other zoom.
      painter.fillRect(QRectF(context.Scaled(QPointF(10, 5)), QSize(1, 1)), Qt::red);
    }
  };
  ImageWindow& window = Open(FlatImage({30, 20}, 50), Zoom{4, 1});
  ImageCanvas& canvas = window.Canvas();
  canvas.AddOverlay(std::make_shared<Dot>(), OverlayLevel::Objects);
  // The selection covers the picture's corner, so the check of the first burnt byte below shows
  // that it isn't burnt into the copy.
  window.SetSelection({0, 0, 5, 5});

  const QImage screen = canvas.viewport()->grab().toImage();
  const QPoint dot = canvas.View().ToView(QPoint(10, 5));
  EXPECT_EQ(screen.pixel(dot), qRgb(255, 0, 0));
  EXPECT_EQ(screen.pixel(dot + QPoint(1, 0)), qRgb(50, 50, 50));

  const ImageDib burnt = canvas.Burn(*canvas.Image(), OverlayLevel::Grid, OverlayLevel::Objects);
  // Pixels are stored as blue, green, red, so 3 * 10 + 2 is the red byte of column 10. Burn
  // returns a new picture; the canvas's own must still hold 50 there.
  EXPECT_EQ(burnt.Row(5)[3 * 10 + 2], 255);
  EXPECT_EQ(burnt.Row(0)[0], 50);
  EXPECT_EQ(canvas.Image()->Row(5)[3 * 10 + 2], 50);
}

/// A picture whose red holds the column and whose green holds the row.
SharedImage CoordinateImage(QSize size) {
  ImageDib image = ImageDib::Create(size.width(), size.height(), {24});
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      // One byte holds 0 to 255, so a coordinate reads back exactly up to a side of 256; the
      // largest side used here is 241.
      image.Row(y)[3 * x + 1] = static_cast<uint8_t>(y);
      image.Row(y)[3 * x + 2] = static_cast<uint8_t>(x);
    }
  }
  return Share(std::move(image));
}

// A frame that follows another is scaled straight into the window's pixels when all of it is to be painted, and
// otherwise, and for a repaint, copied from the scaled pixels kept: the window shows the same either way.
TEST_F(ImageWindowTest, APictureScaledStraightIntoTheWindowLooksAsOneCopiedThere) {
  struct Mark : Overlay {
    void Paint(QPainter& painter, const PaintContext& context) override {
      // Half transparent, so painting the mark twice over the same pixels, or over old ones, gives
      // another colour than painting it once.
      painter.fillRect(QRectF(context.Scaled(QPointF(40, 30)), QSize(9, 5)), QColor(255, 0, 0, 128));
    }
  };
  ImageCanvas& canvas = Open(CoordinateImage({230, 170}), Zoom{2, 3}).Canvas();
  canvas.AddOverlay(std::make_shared<Mark>(), OverlayLevel::Objects);
  const QRect picture = canvas.View().ImageRect() & canvas.viewport()->rect();
  ASSERT_FALSE(picture.isEmpty());
  const QColor untouched(Qt::magenta);
  const auto shown = [&](const QRegion& region) {
    QImage screen(canvas.viewport()->size(), QImage::Format_RGB32);
    // Magenta marks what the canvas leaves unpainted, which lets the checks below tell a skipped
    // pixel from a painted one.
    screen.fill(untouched);
    canvas.viewport()->render(&screen, {}, region);
    return screen;
  };
  const QRegion whole(canvas.viewport()->rect());
  // One column of the picture left out keeps the painter from writing all of it.
  const QRegion allButOne = whole - QRect(picture.right(), picture.top(), 1, picture.height());

  QImage straight;
  // The second round is sure to be a frame that follows a painted one; its image replaces that of
  // the first.
  for (int frame = 0; frame < 2; ++frame) {
    canvas.SetImage(CoordinateImage({230, 170}));
    straight = shown(whole);
  }
  // A new frame painted in part takes the path by way of the kept pixels, and painting the same
  // frame again in whole must then agree with the direct path.
  canvas.SetImage(CoordinateImage({230, 170}));
  const QImage copied = shown(allButOne);
  const QImage repainted = shown(whole);
  EXPECT_EQ(repainted, straight);
  // Leaves out the column that was not painted, and what lies to the right of it.
  const QRect compared(QPoint(), QPoint(picture.right() - 1, straight.height() - 1));
  EXPECT_EQ(copied.copy(compared), straight.copy(compared));
  EXPECT_EQ(copied.pixelColor(picture.right(), picture.top()), untouched) << "nothing outside the region is painted";
  EXPECT_NE(straight.pixelColor(picture.topLeft()), untouched);
}

// The screen's scale is fixed when the program starts, so the test runs itself again on scaled screens.
TEST_F(ImageWindowTest, OnAScaledScreenThePointerReadsThePixelThatTheScreenShowsUnderIt) {
  // The child process has the variable set, so it skips this branch and runs the checks below
  // instead of starting more children. The filter names this test alone, and the child's output is
  // joined to the message when it fails.
  if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
    for (const char* scale : {"1.25", "1.5", "2"}) {
      QProcess scaled;
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      environment.insert("QT_SCALE_FACTOR", scale);
      scaled.setProcessEnvironment(environment);
      scaled.setProcessChannelMode(QProcess::MergedChannels);
      const auto* test = testing::UnitTest::GetInstance()->current_test_info();
      scaled.start(QCoreApplication::applicationFilePath(),
                   {QString("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
      ASSERT_TRUE(scaled.waitForFinished(60000));
      EXPECT_EQ(scaled.exitCode(), 0) << "at " << scale << ":\n" << scaled.readAll().toStdString();
    }
    return;
  }

  // A live window before its first frame has no picture to count screen pixels against: the pointer over it reads
  // no pixel, and gives no point that is not a number.
  StartLiveShell();
  OpenCamera();
  ImageCanvas& empty = Live().Window()->Canvas();
  ASSERT_TRUE(empty.View().ImageSize().isEmpty());
  // Makes sure that the scale from the environment took effect; at a ratio of 1 the checks would
  // show nothing about scaled screens.
  ASSERT_NE(empty.devicePixelRatio(), 1);
  std::optional<QPointF> mapped;
  QObject::connect(&empty, &ImageCanvas::PointerMoved, [&mapped](std::optional<QPointF> point) { mapped = point; });
  const QPointF over = QRectF(empty.viewport()->rect()).center() + QPointF(0.3, 0.3);
  QMouseEvent hover(QEvent::MouseMove, over, empty.viewport()->mapToGlobal(over), Qt::NoButton, {}, {});
  QCoreApplication::sendEvent(empty.viewport(), &hover);
  ASSERT_TRUE(mapped);
  EXPECT_TRUE(std::isfinite(mapped->x()) && std::isfinite(mapped->y())) << mapped->x() << ", " << mapped->y();
  EXPECT_EQ(StatusText(StatusField::Pixel), QString());

  struct Case {
    QSize size;
    Zoom zoom;
  };
  // Sizes and zooms whose screen sizes are whole and, in the last rows, are not; the last is scrolled both ways.
  const Case cases[] = {{{200, 120}, {1, 1}}, {{200, 120}, {3, 2}}, {{200, 120}, {3, 1}},
                        {{200, 120}, {2, 3}}, {{201, 121}, {1, 1}}, {{201, 121}, {3, 2}},
                        {{150, 90}, {1, 1}},  {{150, 90}, {3, 2}},  {{241, 201}, {7, 3}}};
  for (const auto& [size, zoom] : cases) {
    ImageWindow& window = Open(CoordinateImage(size));
    ImageCanvas& canvas = window.Canvas();
    // Without blending, each screen pixel holds the colour of one image pixel, and so its exact
    // column and row.
    canvas.SetInterpolation(Interpolation::Nearest);
    ASSERT_NE(canvas.devicePixelRatio(), 1);
    canvas.SetZoom(zoom);
    canvas.CentreOn({size.width() / 2.0, size.height() / 2.0});
    const QImage screen = canvas.window()->grab().toImage();
    const qreal density = screen.devicePixelRatio();
    const QPointF offset = canvas.viewport()->mapTo(canvas.window(), QPointF());
    const QRectF picture = canvas.View().ImageRect() & canvas.viewport()->rect();
    // From logical to screen pixels: the viewport's offset in the window is added first, then both
    // place and size are multiplied by the density.
    const QRect inside = QRectF((picture.topLeft() + offset) * density, picture.size() * density).toRect();
    int wrong = 0;
    // Along a row and down a column through the middle, every screen pixel that shows the picture whole.
    const QPoint middle = inside.center();
    std::vector<QPoint> pixels;
    // The outermost pixels are skipped, since at a fractional scale they may show the picture only
    // in part.
    for (int x = inside.left() + 1; x < inside.right(); ++x) pixels.emplace_back(x, middle.y());
    for (int y = inside.top() + 1; y < inside.bottom(); ++y) pixels.emplace_back(middle.x(), y);
    for (const QPoint pixel : pixels) {
      // The way back from a screen pixel to the pointer's place: at a density of 1.5, pixel 150 is
      // 100 in the window, less the viewport's offset. The result may be fractional, so the event
      // takes a QPointF.
      const QPointF at = QPointF(pixel) / density - offset;
      QMouseEvent move(QEvent::MouseMove, at, canvas.viewport()->mapToGlobal(at), Qt::NoButton, {}, {});
      QCoreApplication::sendEvent(canvas.viewport(), &move);
      const QRgb shown = screen.pixel(pixel);
      const QString expected = QString("(%1, %2)").arg(qRed(shown)).arg(qGreen(shown));
      const QString read = StatusText(StatusField::Pixel);
      // Only a mismatch reaches the increment, so `wrong` counts the misread pixels and the first
      // three of each case are reported.
      if (!read.startsWith(expected) && ++wrong <= 3) {
        ADD_FAILURE() << size.width() << " x " << size.height() << " at zoom " << zoom.numerator << "/"
                      << zoom.denominator << ", screen pixel " << pixel.x() << ", " << pixel.y() << " shows "
                      << expected.toStdString() << ", read " << read.toStdString();
      }
    }
  }
}

}  // namespace
}  // namespace skylarq
