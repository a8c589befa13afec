// Whether a calibration may start on what a view shows: its zoom, and for live video the capture's size and binning.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include "tests/viewer/support/live/live_test.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/options/calibration_dialog.h"
#include "viewer/options/options.h"
#include "viewer/view/image_canvas.h"
#include "viewer/view/live_window.h"

namespace skylarq {
namespace {

using CalibrationStartTest = LiveTest;

// Looks for a calibration that is visible, so one that was closed but not yet destroyed does not
// count. Null means that none is open.
CalibrationDialog* OpenCalibration() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = dynamic_cast<CalibrationDialog*>(widget); dialog && dialog->isVisible()) return dialog;
  }
  return nullptr;
}

// Runs the calibration command on a still and on live video under different zooms, sizes and
// binnings, and compares both the message and whether the dialog opens.
TEST_F(CalibrationStartTest, TheViewIsCheckedBeforeTheCalibrationOpens) {
  StartLiveShell({RegisterOptions});
  LiveSession& session = OpenCamera();
  NextFrame();
  LiveWindow& live = *Live().Window();
  auto* still = dynamic_cast<ImageWindow*>(shell->OpenImageWindow({.image = Share(ImageDib::Create(400, 300, {24}))}));
  ASSERT_TRUE(still);
  // The fake camera's geometry is changed behind the session's back, so the session has to be told
  // to read it again.
  const auto binned = [&](int binning) {
    Fake().geometry.binning = binning;
    session.RefreshGeometry();
  };
  // Waiting for a frame makes sure that the window shows the new size before the command looks at
  // it.
  const auto resolution = [&](int index) {
    ASSERT_GE(session.SetResolution(index), 0);
    NextFrame();
  };

  // The rows depend on their order, since they share one camera. The smaller size of resolution(1)
  // lasts until the binned row calls resolution(0), and the binning of 2 lasts until the next row
  // sets it back to 1.
  const struct {
    const char* name;
    ImageWindow* window;
    Zoom zoom;
    std::function<void()> setUp;
    QString message;  ///< empty when none comes
    const char* answer;
    bool opens;
  } cases[] = {
      {"a still at 50 % asks, and No cancels", still, {1, 2}, {}, Tr("ids_videozoomfloat", "50%"), "No", false},
      {"a still at 50 % asks, and Yes goes on", still, {1, 2}, {}, Tr("ids_videozoomfloat", "50%"), "Yes", true},
      {"a still at 100 % opens at once", still, {1, 1}, {}, {}, nullptr, true},
      {"live video at a smaller size is refused",
       &live,
       {1, 1},
       [&] { resolution(1); },
       Tr("ids_videocalibratemax1"),
       "OK",
       false},
      {"binned live video is refused",
       &live,
       {1, 1},
       [&] {
         resolution(0);
         binned(2);
       },
       Tr("ids_calibratebin"),
       "OK",
       false},
      {"live video at 50 % asks", &live, {1, 2}, [&] { binned(1); }, Tr("ids_videozoomint"), "Yes", true},
      {"live video at 100 % opens at once", &live, {1, 1}, {}, {}, nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.setUp) c.setUp();
    // The command works on the active window, so the row's window must be in front before it runs.
    shell->ActivateWindow(*c.window);
    c.window->Canvas().SetZoom(c.zoom);
    // The messages of earlier rows stay in the list; counting them first lets mid(seen) pick out
    // this row's alone.
    const qsizetype seen = dialogs.Messages().size();
    if (c.answer) dialogs.Press(c.answer);
    shell->Commands().Run("setup.calibrate");
    EXPECT_TRUE(dialogs.IsDone());
    EXPECT_EQ(dialogs.Messages().mid(seen), c.message.isEmpty() ? QStringList() : QStringList{c.message});
    CalibrationDialog* dialog = OpenCalibration();
    ASSERT_EQ(dialog != nullptr, c.opens);
    if (!dialog) continue;
    EXPECT_EQ(dialog->Window(), c.window);
    // The open calibration goes on without asking again.
    shell->Commands().Run("setup.calibrate");
    EXPECT_EQ(OpenCalibration(), dialog);
    dialog->reject();
    // Lets the closing finish, so that the next row does not come upon this dialog.
    QCoreApplication::processEvents();
  }
}

TEST_F(CalibrationStartTest, LiveVideoCalibratedWithAMagnificationNamesItInTheStatusBar) {
  StartLiveShell({RegisterOptions});
  OpenCamera();
  NextFrame();
  EXPECT_EQ(StatusText(StatusField::Magnification), Tr("ids_uncalibrated"));

  shell->Commands().Run("setup.calibrate");
  CalibrationDialog* dialog = OpenCalibration();
  ASSERT_TRUE(dialog);
  dialog->SetMeasuredLine({0, 0}, {300, 400});              // 500 pixels
  dialog->findChild<QLineEdit*>("length")->setText("100");  // micrometres, the unit it opens on
  dialog->findChild<QComboBox*>("magnification")->setCurrentText("10");
  dialog->accept();
  QCoreApplication::processEvents();

  EXPECT_EQ(StatusText(StatusField::Magnification), "10X: 5.00 px/µm");
  EXPECT_EQ(StatusText(StatusField::Unit), "Micrometre");
}

}  // namespace
}  // namespace skylarq
