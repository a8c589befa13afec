// The options of triggered capture, over the real SDK and the simulated camera with IO lines.

#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include "tests/viewer/support/live/live_test.h"
#include "viewer/camera/camera_pane.h"
#include "viewer/camera/capture_sequence.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/trigger_sheet.h"
#include "viewer/capture/capture.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq::camera {
namespace {

class TriggerSheetTest : public LiveTest {
 protected:
  void SetUp() override {
    LiveTest::SetUp();
    StartSdkShell({RegisterCameraPane});
    shell->Service<Capture>();
  }

  /// The camera with IO lines.
  int IoCamera() {
    const auto& devices = Live().Devices();
    const auto found =
        std::ranges::find_if(devices, [](const auto& one) { return one.model && one.model->ioLineCount > 0; });
    EXPECT_NE(found, devices.end());
    return static_cast<int>(found - devices.begin());
  }

  /// Opens the camera with IO lines in software trigger mode.
  void Open() {
    OpenCamera(IoCamera());
    capture_ = Pane().Section(GroupId::Capture);
    for (const QString& item : {QStringLiteral("Trigger"), Tr("ids_sw")}) {
      for (QComboBox* box : capture_->findChildren<QComboBox*>()) {
        const int at = box->findText(item);
        if (at < 0) continue;
        box->setCurrentIndex(at);
        emit box->activated(at);
      }
    }
  }

  CameraPane& Pane() { return *shell->MainWindow()->findChild<CameraPane*>(); }
  orvex::ICam& Camera() { return *Live().Session()->Camera(); }
  int Option(unsigned id) {
    int value = -1;
    EXPECT_GE(Camera().get_Option(id, &value), 0) << std::hex << id;
    return value;
  }

  /// Opens the options and hands them to `step`, which must close them.
  void Options(std::function<void(QDialog&, QTabWidget&)> step) {
    dialogs.Then([step = std::move(step)](QDialog& dialog) { step(dialog, *dialog.findChild<QTabWidget*>()); });
    for (QPushButton* button : capture_->findChildren<QPushButton*>()) {
      if (button->text() == Tr("ids_triggeroptionsbutton")) button->click();
    }
    EXPECT_TRUE(dialogs.IsDone());
  }

  static QStringList Titles(QTabWidget& tabs) {
    QStringList titles;
    for (int index = 0; index < tabs.count(); ++index) titles << tabs.tabText(index);
    return titles;
  }

  static void Select(QWidget& page, const QString& item) {
    for (QComboBox* box : page.findChildren<QComboBox*>()) {
      if (const int at = box->findText(item); at >= 0) box->setCurrentIndex(at);
    }
  }

  GroupSection* capture_ = nullptr;
};

TEST_F(TriggerSheetTest, ThePagesComeInOrderAndTheSheetReopensWhereTheLastApplyLeftIt) {
  Open();
  QStringList titles;
  Options([&](QDialog& dialog, QTabWidget& tabs) {
    titles = Titles(tabs);
    tabs.setCurrentIndex(tabs.count() - 1);
    Select(*tabs.widget(0), Tr("ids_plan"));  // something to apply
    EXPECT_TRUE(ClickButton(dialog, "Cancel"));
  });
  EXPECT_EQ(titles.front(), Tr("ids_squ"));
  EXPECT_EQ(titles.back(), Tr("ids_adv"));
  EXPECT_FALSE(kTriggerSheetPage.IsStored()) << "Cancel stores nothing";
  int opened = -1;
  Options([&](QDialog& dialog, QTabWidget& tabs) {
    opened = tabs.currentIndex();
    tabs.setCurrentIndex(tabs.count() - 1);
    EXPECT_TRUE(ClickButton(dialog, "OK"));
  });
  EXPECT_EQ(opened, 0);
  Options([&](QDialog& dialog, QTabWidget& tabs) {
    opened = tabs.currentIndex();
    EXPECT_EQ(opened, tabs.count() - 1);
    EXPECT_TRUE(ClickButton(dialog, "Cancel"));
  });
}

TEST_F(TriggerSheetTest, HardwareModeProgramsEveryStepAfterTheFirstFromTheLastValuesGiven) {
  // The sequence of the model's last session, read when the camera opens.
  const OrvexModelDescriptor& model = *Live().Devices()[IoCamera()].model;
  StoreCurrentSequence(QString::fromUtf8(reinterpret_cast<const char*>(model.name)),
                       {{}, {10'000, 200, 0}, {}, {20'000, 0, 0}});
  Open();
  Options([&](QDialog& dialog, QTabWidget& tabs) {
    Select(*tabs.widget(0), Tr("ids_hw"));
    EXPECT_TRUE(ClickButton(dialog, "Apply"));
    EXPECT_TRUE(dialog.isVisible()) << "Apply keeps the sheet open";
    EXPECT_TRUE(ClickButton(dialog, "Cancel"));
  });
  EXPECT_EQ(Option(ORVEX_OPTION_SEQUENCER), 1);
  EXPECT_EQ(Option(52), 4);
  const std::array<int, 3> times{10'000, 10'000, 20'000};
  for (unsigned step = 1; step <= 3; ++step) {
    EXPECT_EQ(Option(0x01000000 | step), times[step - 1]) << step;
    EXPECT_EQ(Option(0x02000000 | step), 200) << step;
  }
}

}  // namespace
}  // namespace skylarq::camera
