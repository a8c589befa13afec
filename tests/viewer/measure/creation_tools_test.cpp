#include "viewer/measure/creation_tools.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include "tests/viewer/formats/test_images.h"
#include "tests/viewer/measure/model/fake_host.h"
#include "tests/viewer/support/shell/shell_test.h"

#include "viewer/base/image_convert.h"
#include "viewer/calibration/options_store.h"
#include "viewer/calibration/units.h"
#include "viewer/files/files.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/measure/measure_layers.h"
#include "viewer/measure/model/rect.h"
#include "viewer/measure/model/scale_bar.h"
#include "viewer/measure/model/text.h"
#include "viewer/view/image_commands.h"
#include "viewer/view/image_window.h"

namespace skylarq {
namespace {

class CreationToolsTest : public ShellTest {
 protected:
  CreationToolsTest() { StartShell({RegisterImageView, RegisterFiles, RegisterMeasureLayers, RegisterMeasureCanvas}); }

  /// A 640 x 480 still at a micrometre a pixel.
  ImageWindow& Still() {
    auto* window = dynamic_cast<ImageWindow*>(
        shell->OpenImageWindow({.image = Share(NoiseImage(640, 480, {24})), .resolution = 1e6}));
    EXPECT_TRUE(window);
    window->Canvas().SetZoom({1, 1});
    return *window;
  }

  /// Presses at `from`, drags and releases at `to`, in image pixels at zoom 1.
  void Draw(ImageWindow& window, QPoint from, QPoint to) {
    Overlay& tool = *window.Canvas().Tool();
    const auto at = [](QPoint p) { return PointerEvent{.image = p, .zoom = {1, 1}, .button = Qt::LeftButton}; };
    ASSERT_TRUE(tool.Press(at(from)));
    tool.Drag(at((from + to) / 2));
    tool.Release(at(to));
  }

  std::shared_ptr<const LayerSet> Layers(ImageWindow& window) {
    return window.Document()->AnnotationAs<LayerSet>(kMeasureLayers);
  }
};

TEST_F(CreationToolsTest, ALineDrawnOnACalibratedStillLabelsItsLengthInTheUsersUnit) {
  struct Case {
    int unit;
    int decimals;
    const char* label;
  };
  const Case cases[] = {{kMicrometres, 2, "500.00µm"}, {kMillimetres, 2, "0.50mm"}, {kMillimetres, 3, "0.500mm"}};
  OptionsStore& store = shell->Service<OptionsStore>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    store.SetCurrentUnit(c.unit);
    kDecimals.Set(c.decimals);
    ImageWindow& window = Still();
    shell->ChooseTool("line");
    Draw(window, {0, 0}, {300, 400});
    const auto set = Layers(window);
    ASSERT_TRUE(set);
    ASSERT_EQ(set->CountObjects(), 1);
    LayerSet shown(*set);
    shown.SetDisplay(CurrentMeasureDisplay(store));
    const Mobj& line = shown.LayerAt(0).At(0);
    EXPECT_TRUE(line.finished);
    EXPECT_EQ(line.ComposeLabel(), QString::fromUtf8(c.label));
    EXPECT_TRUE(window.Document()->CanUndo());
  }
}

TEST_F(CreationToolsTest, EscapeAndUndoDropAHalfMadeObjectAndKeepTheDocumentsLayers) {
  ImageWindow& window = Still();
  shell->ChooseTool("line3p");
  Draw(window, {10, 10}, {100, 10});
  EXPECT_FALSE(Layers(window)) << "a three-point line waits for its third point";
  window.Canvas().CancelTools();
  EXPECT_FALSE(window.Canvas().FindOverlay<LayerSetOverlay>()->IsEditing());

  Draw(window, {10, 10}, {100, 10});
  Overlay& tool = *window.Canvas().Tool();
  tool.Hover({.image = QPointF(50, 40), .zoom = {1, 1}});
  ASSERT_TRUE(tool.Press({.image = QPointF(50, 40), .zoom = {1, 1}, .button = Qt::LeftButton}));
  tool.Release({.image = QPointF(50, 40), .zoom = {1, 1}, .button = Qt::LeftButton});
  const auto set = Layers(window);
  ASSERT_TRUE(set);
  const auto& line = dynamic_cast<const RectMobj&>(set->LayerAt(0).At(0));
  EXPECT_EQ(line.pointCount, 3);
  EXPECT_EQ(line.thirdPoint, QPoint(50, 40));

  shell->ChooseTool("rect");
  Overlay& rect = *window.Canvas().Tool();
  ASSERT_TRUE(rect.Press({.image = QPointF(5, 5), .zoom = {1, 1}, .button = Qt::LeftButton}));
  rect.Drag({.image = QPointF(700, 900), .zoom = {1, 1}, .button = Qt::LeftButton});
  window.Document()->Undo();
  EXPECT_FALSE(window.Canvas().FindOverlay<LayerSetOverlay>()->IsEditing());
  EXPECT_FALSE(Layers(window)) << "the undo took back the line, and the rectangle was never handed over";
}

TEST_F(CreationToolsTest, ADrawnLineIsSavedWithTheImageAndShownWhenItIsOpenedAgain) {
  ImageWindow& window = Still();
  shell->ChooseTool("line");
  Draw(window, {20, 30}, {320, 430});
  const QString path = TempPath("line.png");
  dialogs.Then([path](QDialog& dialog) {
    dialog.findChild<QLineEdit*>("fileNameEdit")->setText(path);
    dialog.accept();
  });
  RunCommand("file.saveas");
  RunCommand("window.close");

  shell->OpenPath(path);
  auto* opened = dynamic_cast<ImageWindow*>(shell->ActiveWindow());
  ASSERT_TRUE(opened);
  const auto set = Layers(*opened);
  ASSERT_TRUE(set);
  ASSERT_EQ(set->CountObjects(), 1);
  const auto& line = dynamic_cast<const RectMobj&>(set->LayerAt(0).At(0));
  EXPECT_EQ(line.box.First(), QPoint(20, 30));
  EXPECT_EQ(line.box.Second(), QPoint(320, 430));
  EXPECT_TRUE(opened->Canvas().FindOverlay<LayerSetOverlay>()) << "the reopened image shows its layers";
}

TEST_F(CreationToolsTest, TheTextAndScaleBarToolsAskForTheirContentAfterTheClick) {
  OptionsStore& store = shell->Service<OptionsStore>();
  store.SetCurrentUnit(kMicrometres);
  ImageWindow& window = Still();
  shell->ChooseTool("text");
  dialogs.Then([](QDialog& dialog) {
    dialog.findChild<QPlainTextEdit*>()->setPlainText("ab");
    dialog.accept();
  });
  Draw(window, {10, 10}, {110, 60});
  QCoreApplication::processEvents();
  auto set = Layers(window);
  ASSERT_TRUE(set);
  ASSERT_EQ(set->CountObjects(), 1);
  EXPECT_EQ(dynamic_cast<const TextMobj&>(set->LayerAt(0).At(0)).Text(), "ab");

  shell->ChooseTool("scalebar");
  dialogs.Then([](QDialog& dialog) {
    dialog.findChild<QLineEdit*>()->setText("200");
    dialog.accept();
  });
  Draw(window, {300, 300}, {300, 300});
  QCoreApplication::processEvents();
  set = Layers(window);
  ASSERT_EQ(set->CountObjects(), 2);
  const auto& bar = dynamic_cast<const ScaleBarMobj&>(set->LayerAt(0).At(1));
  EXPECT_EQ(bar.PixelLength(), 200) << "200 um at a micrometre a pixel";

  shell->ChooseTool("text");
  dialogs.Then([](QDialog& dialog) { dialog.reject(); });
  Draw(window, {10, 10}, {110, 60});
  QCoreApplication::processEvents();
  EXPECT_EQ(Layers(window)->CountObjects(), 2) << "cancelled";
  EXPECT_FALSE(window.Canvas().FindOverlay<LayerSetOverlay>()->IsEditing());
}

TEST_F(CreationToolsTest, TheBurntCopyShowsTheObjects) {
  ImageWindow& window = Still();
  shell->ChooseTool("line");
  Draw(window, {0, 240}, {639, 240});
  const ImageDib& image = *window.Document()->Image();
  const QImage plain = ToQImage(Share(window.Canvas().Burn(image, OverlayLevel::Picture, OverlayLevel::Grid)));
  const QImage burnt = ToQImage(Share(window.Canvas().Burn(image, OverlayLevel::Objects, OverlayLevel::Objects)));
  EXPECT_NE(plain.pixel(320, 240), burnt.pixel(320, 240));
}

}  // namespace
}  // namespace skylarq
