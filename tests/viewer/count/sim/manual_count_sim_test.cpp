// Counting by hand on the simulated camera's live video, and the still that the marks are drawn into.

#include <QDialog>
#include <QSlider>
#include <QTableWidget>

#include "tests/viewer/support/live/live_test.h"
#include "viewer/count/count.h"
#include "viewer/count/manual_count.h"
#include "viewer/document/image_document.h"
#include "viewer/view/image_window.h"

namespace skylarq {
namespace {

using ManualCountSimTest = LiveTest;

TEST_F(ManualCountSimTest, FiveAndThreeMarksCountEightAndTheExportedStillShowsThemAtTheChosenSize) {
  StartSdkShell({RegisterCount});
  OpenCamera();
  NextFrame();
  auto* live = dynamic_cast<ImageWindow*>(shell->LiveWindow());
  ASSERT_TRUE(live);
  RunCommand("count.manual");
  ManualCountDialog* dialog = ManualCountDialog::Of(*live);
  ASSERT_TRUE(dialog);
  ManualMarks& marks = ManualMarks::Of(*live);
  for (int i = 0; i < 5; ++i) marks.Add(QPointF(40 + 60 * i, 60));
  marks.SetCurrentClass(1);
  for (int i = 0; i < 3; ++i) marks.Add(QPointF(40 + 60 * i, 160));
  NextFrame();  // the marks outlive the frame they were made on
  const QTableWidget& counts = dialog->Counts();
  EXPECT_EQ(counts.item(0, 1)->text(), "5");
  EXPECT_EQ(counts.item(1, 1)->text(), "3");
  EXPECT_EQ(counts.item(kManualClasses, 1)->text(), "8");

  const size_t windows = shell->Windows().size();
  dialogs.Then([](QDialog& options) {
    options.findChild<QSlider*>()->setValue(200);
    options.accept();
  });
  dialog->ExportImage();
  ASSERT_EQ(shell->Windows().size(), windows + 1);
  const DocumentPtr& exported = shell->Windows().back()->Document();
  EXPECT_TRUE(IsStillKind(exported->Kind()));
  const ImageDib& still = *exported->Image();
  // At zoom 200 a mark's circle has a radius of 8 pixels times twice the picture's height over 1024.
  // The scale is worked out in whole hundredths, as the exported picture was drawn.
  const int scale = 200 * (still.Height() * 100 / 1024) / 100;
  const double radius = 8 * scale / 100.0;
  const auto colourNear = [&](QPointF at, QRgb colour) {
    for (int y = static_cast<int>(at.y()) - 1; y <= at.y() + 1; ++y)
      for (int x = static_cast<int>(at.x()) - 1; x <= at.x() + 1; ++x) {
        const uint8_t* pixel = still.Row(y) + 3 * x;
        if (qRgb(pixel[2], pixel[1], pixel[0]) == colour) return true;
      }
    return false;
  };
  int drawn = 0;
  for (const ManualMark& mark : marks.Count().marks) {
    const QRgb colour = marks.Count().classes[mark.cls].colour;
    bool circle = true;
    for (const QPointF step : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)})
      circle = circle && colourNear(mark.at + radius * step, colour);
    drawn += circle ? 1 : 0;
  }
  EXPECT_EQ(drawn, 8);
}

}  // namespace
}  // namespace skylarq
