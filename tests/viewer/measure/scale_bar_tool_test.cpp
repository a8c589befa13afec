/*
 * Draws a vertical scale bar with the measuring tool, then checks the stored object, the pixels it
 * burns and a later change of its length. The stored turn is set before the shell starts, and the
 * unit before the tool is chosen. Each dialog's answer is queued before the click that opens it,
 * and processEvents then lets the dialog run.
 */
#include <QLineEdit>

#include "tests/viewer/formats/test_images.h"
#include "tests/viewer/measure/model/fake_host.h"
#include "tests/viewer/support/shell/shell_test.h"
#include "viewer/base/image_convert.h"
#include "viewer/calibration/options_store.h"
#include "viewer/measure/creation_tools.h"
#include "viewer/measure/measure_layers.h"
#include "viewer/measure/model/scale_bar.h"
#include "viewer/view/image_commands.h"
#include "viewer/view/image_window.h"

namespace skylarq {
namespace {

class ScaleBarToolTest : public ShellTest {};

TEST_F(ScaleBarToolTest, WithTheStoredTurnABarStandsUpWithItsTextOnTheRight) {
  SettingsStore::Current().SetValue("layerdll/SCALEBAR_rotate", "1");
  StartShell({RegisterImageView, RegisterMeasureLayers, RegisterMeasureCanvas});
  shell->Service<OptionsStore>().SetCurrentUnit(kMicrometres);
  // At 1e6 pixels per metre one pixel is one micrometre, so the 200 typed below gives 200 pixels
  // and the text 200µm.
  auto* window = dynamic_cast<ImageWindow*>(
      shell->OpenImageWindow({.image = Share(NoiseImage(640, 480, {24})), .resolution = 1e6}));
  ASSERT_TRUE(window);
  window->Canvas().SetZoom({1, 1});
  shell->ChooseTool("scalebar");
  dialogs.Then([](QDialog& dialog) {
    dialog.findChild<QLineEdit*>()->setText("200");
    dialog.accept();
  });
  Overlay& tool = *window->Canvas().Tool();
  const PointerEvent at{.image = QPointF(300, 240), .zoom = {1, 1}, .button = Qt::LeftButton};
  ASSERT_TRUE(tool.Press(at));
  tool.Release(at);
  QCoreApplication::processEvents();

  const auto set = window->Document()->AnnotationAs<LayerSet>(kMeasureLayers);
  ASSERT_TRUE(set);
  const auto& bar = dynamic_cast<const ScaleBarMobj&>(set->LayerAt(0).At(0));
  EXPECT_EQ(bar.rotation, 1);
  EXPECT_EQ(bar.PixelLength(), 200);
  EXPECT_EQ(bar.FormatText(), "200µm");

  const ImageDib& image = *window->Document()->Image();
  // Burning the same picture without and with the objects leaves the bar and its text as the only
  // difference, whatever the noise below them.
  const QImage plain = ToQImage(Share(window->Canvas().Burn(image, OverlayLevel::Picture, OverlayLevel::Grid)));
  const QImage burnt = ToQImage(Share(window->Canvas().Burn(image, OverlayLevel::Objects, OverlayLevel::Objects)));
  const int p = bar.PenPixels();
  const auto changed = [&](QRect area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) count += plain.pixel(x, y) != burnt.pixel(x, y);
    }
    return count;
  };
  // With a pen of 4 pixels this covers columns 298 to 302 over 181 rows, and more than 360 pixels
  // must differ: about half the pen's width along the whole height.
  EXPECT_GT(changed(QRect(QPoint(300 - p / 2, 150), QPoint(300 + p / 2, 330))), 180 * std::max(1, p / 2))
      << "the bar runs down through its anchor";
  EXPECT_EQ(changed(QRect(QPoint(0, 150), QPoint(300 - p - 2, 330))), 0) << "nothing on the left";
  EXPECT_GT(changed(QRect(QPoint(300 + p + 1, 150), QPoint(639, 330))), 0) << "its text on the right";

  // A double click with the select tool asks for its length again.
  shell->ChooseTool("objects");
  dialogs.Then([](QDialog& dialog) {
    dialog.findChild<QLineEdit*>()->setText("100");
    dialog.accept();
  });
  EXPECT_TRUE(window->Canvas().Tool()->DoubleClick(at));
  QCoreApplication::processEvents();
  const auto edited = window->Document()->AnnotationAs<LayerSet>(kMeasureLayers);
  EXPECT_EQ(dynamic_cast<const ScaleBarMobj&>(edited->LayerAt(0).At(0)).PixelLength(), 100);
  EXPECT_EQ(edited->CountObjects(), 1);
}

}  // namespace
}  // namespace skylarq
