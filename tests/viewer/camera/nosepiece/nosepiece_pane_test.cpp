// A motorised nosepiece on the simulator's serial line, through the service and the pane's group.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QTableWidget>
#include <QTest>

#include "tests/support/simulator_order.h"
#include "tests/viewer/support/dialog_script.h"
#include "tests/viewer/support/live/live_test.h"
#include "viewer/base/paths.h"
#include "viewer/calibration/calibration.h"
#include "viewer/calibration/options_store.h"
#include "viewer/camera/camera_pane.h"
#include "viewer/camera/nosepiece_dialog.h"
#include "viewer/camera/nosepiece_service.h"
#include "viewer/capture/capture.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/options/calibration_dialog.h"
#include "viewer/options/options.h"
#include "viewer/view/image_canvas.h"
#include "viewer/view/live_video.h"
#include "viewer/view/live_window.h"
#include "viewer/view/shell.h"

namespace skylarq::camera {
namespace {

/// Makes these the magnifications of the run.
bool UseMagnifications(Shell& shell, const QStringList& names) {
  MagnificationTable table;
  for (const QString& name : names) table.Add({name, 1e6, "µm"});
  return shell.Service<OptionsStore>().SetMagnifications(table);
}

void Order(const std::string& order) { orvex::Order("nosepiece " + order); }

class NosepiecePaneTest : public LiveTest {
 protected:
  void SetUp() override {
    LiveTest::SetUp();
    const NosepieceDefinition definition{
        NOSEPIECE_LINK, NOSEPIECE_VENDOR, true, {{0, "4x", ""}, {0, "10x", ""}, {0, "40x", ""}}};
    ASSERT_TRUE(SaveNosepieceFile(SettingsFilePath(".jnose"), definition));
  }

  void Start() {
    StartSdkShell({RegisterOptions, RegisterCameraPane, RegisterCapture});
    OpenCamera(0);
    // At its own pixels the live video can be calibrated without a question.
    Live().Window()->Canvas().SetZoom({1, 1});
  }

  Nosepiece& Service() { return shell->Service<Nosepiece>(); }
  /// The definitions, which stay open beside the live video.
  NosepieceDialog& Definitions() {
    EXPECT_TRUE(shell->Commands().Run("setup.nosepiece"));
    for (NosepieceDialog* dialog : shell->MainWindow()->findChildren<NosepieceDialog*>()) {
      if (dialog->isVisible()) return *dialog;
    }
    throw std::runtime_error("The definitions are not open.");
  }
  CameraPane& Pane() { return *shell->MainWindow()->findChild<CameraPane*>(); }

  /// The objectives' buttons, which the mark checks.
  QList<QPushButton*> Buttons() {
    QList<QPushButton*> buttons;
    for (QPushButton* button : Pane().Section(GroupId::Nosepiece)->findChildren<QPushButton*>()) {
      if (button->isCheckable()) buttons << button;
    }
    return buttons;
  }
  QPushButton* CalibrateButton() {
    for (QPushButton* button : Pane().Section(GroupId::Nosepiece)->findChildren<QPushButton*>()) {
      if (button->text().remove(u'&') == "Calibrate...") return button;
    }
    return nullptr;
  }
  int Marked() {
    const QList<QPushButton*> buttons = Buttons();
    for (int i = 0; i < buttons.size(); ++i) {
      if (buttons[i]->isChecked()) return i;
    }
    return -1;
  }
};

TEST_F(NosepiecePaneTest, TheMarkFollowsTheNosepieceAndTheButtonsTurnIt) {
  Start();
  ASSERT_FALSE(Pane().Sections().empty());
  EXPECT_EQ(Pane().Sections().front()->Id(), GroupId::Nosepiece);
  ASSERT_EQ(Buttons().size(), 3);
  EXPECT_EQ(Buttons()[2]->text(), "40x");
  // It starts at the first objective.
  ASSERT_TRUE(WaitFor([&] { return Marked() == 0; }));
  EXPECT_TRUE(Buttons()[1]->isEnabled());

  Order("turn 3");
  ASSERT_TRUE(WaitFor([&] { return Marked() == 2; }));
  EXPECT_EQ(shell->Service<CurrentMagnification>().GetMagnificationName(), "40x");

  Buttons()[1]->click();
  ASSERT_TRUE(WaitFor([&] { return Marked() == 1 && Service().Current() == 1; }));
  EXPECT_EQ(shell->Service<CurrentMagnification>().GetMagnificationName(), "10x");

  // The list of magnifications leads with the objectives, follows the nosepiece and turns it.
  QComboBox* magnifications = nullptr;
  for (QComboBox* combo : shell->MainWindow()->findChildren<QComboBox*>()) {
    if (combo->toolTip() == "Magnification") magnifications = combo;
  }
  ASSERT_TRUE(magnifications);
  EXPECT_EQ(magnifications->itemText(0), "4x");
  EXPECT_EQ(magnifications->currentIndex(), 1);
  magnifications->setCurrentIndex(2);
  emit magnifications->activated(2);
  // Till the nosepiece says it got there, the list shows the objective whose calibration is in force.
  EXPECT_EQ(magnifications->currentIndex(), 1);
  EXPECT_EQ(shell->Service<CurrentMagnification>().GetMagnificationName(), "10x");
  ASSERT_TRUE(WaitFor([&] { return Marked() == 2 && magnifications->currentIndex() == 2; }));
}

TEST_F(NosepiecePaneTest, TheObjectiveInUseCalibratesTillAMagnificationOfTheTableIsChosen) {
  Start();
  CurrentMagnification& current = shell->Service<CurrentMagnification>();
  ASSERT_TRUE(UseMagnifications(*shell, {"4X"}));
  current.GetObjectives().calibrate(1, 5e6, "um");
  Order("turn 2");
  ASSERT_TRUE(WaitFor([&] { return Service().Current() == 1; }));
  ASSERT_EQ(current.GetPixelResolution(), 5e6);

  // Editing the table leaves the objective in force.
  ASSERT_TRUE(UseMagnifications(*shell, {"4X", "20X"}));
  EXPECT_EQ(current.GetMagnificationName(), "10x");
  EXPECT_EQ(current.GetPixelResolution(), 5e6);

  // Choosing the table's current magnification in the list puts it in force again.
  QComboBox* magnifications = nullptr;
  for (QComboBox* combo : shell->MainWindow()->findChildren<QComboBox*>()) {
    if (combo->toolTip() == "Magnification") magnifications = combo;
  }
  ASSERT_TRUE(magnifications);
  ASSERT_EQ(magnifications->itemText(4), "20X");
  magnifications->setCurrentIndex(4);
  emit magnifications->activated(4);
  EXPECT_EQ(Service().Current(), -1);
  EXPECT_EQ(current.GetMagnificationName(), "20X");
  EXPECT_EQ(current.GetPixelResolution(), 1e6);
  EXPECT_EQ(Live().Window()->Document()->Resolution(), 1e6);

  // So does a magnification that a drawn line adds while the objective is in use.
  Order("turn 2");
  ASSERT_TRUE(WaitFor([&] { return Service().Current() == 1 && current.GetPixelResolution() == 5e6; }));
  CalibrationDialog* dialog = StartCalibration(*shell, shell->Service<OptionsStore>(), *Live().Window());
  ASSERT_TRUE(dialog);
  dialog->findChild<QComboBox*>("magnification")->setEditText("63X");
  dialog->SetMeasuredLine({0, 0}, {300, 400});              // 500 pixels
  dialog->findChild<QLineEdit*>("length")->setText("250");  // micrometres
  dialog->accept();
  EXPECT_EQ(Service().Current(), -1);
  EXPECT_EQ(current.GetMagnificationName(), "63X");
  EXPECT_EQ(current.GetPixelResolution(), 2e6);
  EXPECT_EQ(Service().Definition().positions[1].resolution, 5e6) << "the objective keeps its own";
}

TEST_F(NosepiecePaneTest, AnObjectivesCalibrationSurvivesARestart) {
  Start();
  Order("turn 2");
  ASSERT_TRUE(WaitFor([&] { return Service().Current() == 1; }));
  // A calibration by a drawn line, while the objective is in use, is the objective's. The group's button draws it
  // on the live video.
  QPushButton* calibrate = CalibrateButton();
  ASSERT_TRUE(calibrate && calibrate->isEnabled());
  CalibrationDialog* dialog = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    calibrate->click();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* found = dynamic_cast<CalibrationDialog*>(widget); found && found->isVisible()) dialog = found;
    }
    return dialog != nullptr;
  }));
  EXPECT_EQ(dialog->findChild<QComboBox*>("magnification")->currentText(), "10x");
  dialog->SetMeasuredLine({0, 0}, {300, 400});              // 500 pixels
  dialog->findChild<QLineEdit*>("length")->setText("100");  // micrometres
  dialog->accept();
  QCoreApplication::processEvents();
  ASSERT_EQ(Service().Definition().positions[1].resolution, 5e6);
  EXPECT_EQ(shell->Service<CurrentMagnification>().GetPixelResolution(), 5e6);

  Start();
  ASSERT_EQ(Service().Definition().positions.size(), 3u);
  EXPECT_EQ(Service().Definition().positions[1].resolution, 5e6);
  EXPECT_EQ(Service().Definition().positions[1].unit, "um");
}

TEST_F(NosepiecePaneTest, UnpluggingWarnsOnceAndRepluggingRecoversSilently) {
  Start();
  Order("turn 1");
  ASSERT_TRUE(WaitFor([&] { return Service().IsLinked() && Marked() == 0; }));
  dialogs.Press("OK");
  Order("unplug");
  ASSERT_TRUE(WaitFor([&] { return !Service().IsLinked(); }));
  EXPECT_EQ(dialogs.Messages().size(), 1);
  EXPECT_FALSE(Buttons()[0]->isEnabled());
  EXPECT_FALSE(CalibrateButton()->isEnabled());
  // Tries to open it again meanwhile say nothing.
  QTest::qWait(1500);
  EXPECT_EQ(dialogs.Messages().size(), 1);
  Order("turn 2");
  Order("plug");
  ASSERT_TRUE(WaitFor([&] { return Service().IsLinked() && Marked() == 1; }));
  EXPECT_TRUE(Buttons()[0]->isEnabled());
  EXPECT_EQ(dialogs.Messages().size(), 1);
  // Junk on the line changes nothing.
  Order("junk");
  Buttons()[2]->click();
  ASSERT_TRUE(WaitFor([&] { return Marked() == 2; }));
}

TEST_F(NosepiecePaneTest, TheDefinitionIsEditedAndTheGroupFollowsIt) {
  Start();
  ASSERT_TRUE(UseMagnifications(*shell, {"20X"}));
  NosepieceDialog& dialog = Definitions();
  QStringList captions;
  for (const QLabel* label : dialog.findChildren<QLabel*>()) captions << label->text();
  EXPECT_EQ(captions, QStringList({"Vendor:", "Type:", "COM:", "Slot:"}));
  dialog.findChild<QSpinBox*>()->setValue(4);
  auto* list = dialog.findChild<QTableWidget*>();
  ASSERT_EQ(list->rowCount(), 4);
  EXPECT_EQ(list->item(3, 0)->text(), "#4");
  list->item(3, 0)->setText("100x");
  // A name that another objective has is refused.
  dialogs.Press("OK");
  list->item(0, 0)->setText("10x");
  EXPECT_EQ(list->item(0, 0)->text(), "4x");
  // And so is one of the magnifications, in any letter case.
  dialogs.Press("OK");
  list->item(1, 0)->setText("20x");
  EXPECT_EQ(list->item(1, 0)->text(), "10x");
  EXPECT_EQ(&Definitions(), &dialog) << "one is open at most";
  ClickButton(dialog, "OK");
  ASSERT_EQ(Service().Definition().positions.size(), 4u);
  EXPECT_EQ(Service().Definition().positions[3].name, "100x");
  ASSERT_EQ(Buttons().size(), 4);
  EXPECT_EQ(Buttons()[3]->text(), "100x");

  // Without a vendor there is no nosepiece, and no group.
  NosepieceDialog& again = Definitions();
  again.findChildren<QComboBox*>().front()->setCurrentIndex(0);
  ClickButton(again, "OK");
  EXPECT_FALSE(Pane().Section(GroupId::Nosepiece));
}

// A number of positions typed beyond the range is refused with it, and the objectives that its first digits would
// have left out stay: a plain box would keep the 2 of 25, and the 40x with it gone.
TEST_F(NosepiecePaneTest, ANumberOfPositionsBeyondTheRangeIsRefusedAndDropsNoObjective) {
  Start();
  NosepieceDialog& dialog = Definitions();
  auto* count = dialog.findChild<QSpinBox*>();
  auto* list = dialog.findChild<QTableWidget*>();
  for (const QString typed : {"25", "10", ""}) {
    count->setFocus();
    count->selectAll();
    QTest::keyClick(count, Qt::Key_Delete);
    QTest::keyClicks(count, typed);
    dialogs.Press("OK");
    ClickButton(dialog, "OK");
    EXPECT_TRUE(dialog.isVisible()) << typed;
    EXPECT_EQ(count->text(), typed);
    EXPECT_EQ(Service().Definition().positions.size(), 3u) << typed;
  }
  EXPECT_EQ(dialogs.Messages(),
            (QStringList{Tr("ids_intminmax", 2, 9), Tr("ids_intminmax", 2, 9), Tr("ids_integerinvalid")}));
  count->selectAll();
  QTest::keyClicks(count, "4");
  ASSERT_EQ(list->rowCount(), 4);
  ClickButton(dialog, "OK");
  EXPECT_FALSE(dialog.isVisible());
  QStringList names;
  for (const NosepiecePosition& position : Service().Definition().positions) names << position.name;
  EXPECT_EQ(names, (QStringList{"4x", "10x", "40x", "#4"}));
}

// An objective left out by a smaller number of positions is not in the definition being edited: its name is free,
// and the position comes back without it, as one that was never there.
TEST_F(NosepiecePaneTest, TheNameOfAnObjectiveLeftOutIsFreeForOneShown) {
  Start();
  NosepieceDialog& dialog = Definitions();
  auto* count = dialog.findChild<QSpinBox*>();
  auto* list = dialog.findChild<QTableWidget*>();
  count->setValue(2);
  list->item(1, 0)->setText("40x");
  EXPECT_EQ(list->item(1, 0)->text(), "40x");
  count->setValue(3);
  ASSERT_EQ(list->rowCount(), 3);
  EXPECT_EQ(list->item(2, 0)->text(), "#3");
  ClickButton(dialog, "OK");
  EXPECT_FALSE(dialog.isVisible());
  QStringList names;
  for (const NosepiecePosition& position : Service().Definition().positions) names << position.name;
  EXPECT_EQ(names, (QStringList{"4x", "40x", "#3"}));
  EXPECT_TRUE(dialogs.Messages().isEmpty()) << dialogs.Messages().join("; ").toStdString();
}

TEST_F(NosepiecePaneTest, ADefinitionThatCouldNotBeSavedStaysOpenTillItIs) {
  Start();
  const QString path = SettingsFilePath(".jnose");
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QDir().mkdir(path));  // nothing can be written in its place
  QPointer<NosepieceDialog> dialog = &Definitions();
  dialog->findChild<QSpinBox*>()->setValue(4);
  dialogs.Press("OK");
  ClickButton(*dialog, "OK");
  ASSERT_EQ(dialogs.Messages().size(), 1);
  EXPECT_TRUE(dialog && dialog->isVisible());
  EXPECT_EQ(Service().Definition().positions.size(), 4u) << "in use all the same";
  // The same definition again is still not saved: said again, and the dialog stays.
  dialogs.Press("OK");
  ClickButton(*dialog, "OK");
  EXPECT_EQ(dialogs.Messages().size(), 2);
  ASSERT_TRUE(dialog && dialog->isVisible());
  ASSERT_TRUE(QDir().rmdir(path));
  ClickButton(*dialog, "OK");
  EXPECT_TRUE(!dialog || !dialog->isVisible());
  NosepieceDefinition saved;
  ASSERT_EQ(LoadNosepieceFile(path, saved).outcome, NosepieceLoad::Outcome::Loaded);
  EXPECT_EQ(saved.positions.size(), 4u);
}

TEST_F(NosepiecePaneTest, AnObjectiveOfTheDefinitionBeingEditedIsCalibratedOnTheLiveVideo) {
  Start();
  Order("turn 1");
  ASSERT_TRUE(WaitFor([&] { return Service().Current() == 0 && CalibrateButton()->isEnabled(); }));
  NosepieceDialog& dialog = Definitions();
  // The objective in use is left alone meanwhile, since OK would undo its calibration.
  EXPECT_FALSE(CalibrateButton()->isEnabled());
  auto* list = dialog.findChild<QTableWidget*>();
  QPushButton* calibrate = nullptr;
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
    if (PlainText(button->text()) == "Calibrate") calibrate = button;
  }
  ASSERT_TRUE(calibrate);
  EXPECT_FALSE(calibrate->isEnabled()) << "no objective is chosen";
  list->selectRow(2);
  ASSERT_TRUE(calibrate->isEnabled());
  // On the live video shown smaller, the question comes first, and No leaves the objective uncalibrated.
  Live().Window()->Canvas().SetZoom({1, 2});
  dialogs.Press("No");
  calibrate->click();
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_FALSE(dialog.Calibration());
  Live().Window()->Canvas().SetZoom({1, 1});
  calibrate->click();
  CalibrationDialog* calibration = dialog.Calibration();
  ASSERT_TRUE(calibration && calibration->isVisible());
  EXPECT_EQ(calibration->findChild<QComboBox*>("magnification")->currentText(), "40x");
  calibration->SetMeasuredLine({0, 0}, {300, 400});              // 500 pixels
  calibration->findChild<QLineEdit*>("length")->setText("100");  // micrometres
  calibration->accept();
  QCoreApplication::processEvents();
  EXPECT_EQ(list->item(2, 1)->text(), "5000000.00") << "in the measurements' decimals";
  EXPECT_EQ(Service().Definition().positions[2].resolution, 0) << "only the copy, until OK";
  // The objective in use, calibrated meanwhile from the menu, keeps its calibration through OK.
  shell->Service<CurrentMagnification>().GetObjectives().calibrate(0, 2e6, "um");
  EXPECT_EQ(list->item(0, 1)->text(), "2000000.00");
  ClickButton(dialog, "OK");
  EXPECT_EQ(Service().Definition().positions[0].resolution, 2e6);
  EXPECT_EQ(Service().Definition().positions[2].resolution, 5e6);
  EXPECT_EQ(Service().Definition().positions[2].unit, "um");
  EXPECT_TRUE(CalibrateButton()->isEnabled());

  // Closing the definitions ends a calibration that was under way, and it writes nowhere.
  NosepieceDialog& next = Definitions();
  next.findChild<QTableWidget*>()->selectRow(1);
  ClickButton(next, "Calibrate");
  QPointer<CalibrationDialog> unfinished = next.Calibration();
  ASSERT_TRUE(unfinished);
  unfinished->SetMeasuredLine({0, 0}, {0, 100});
  unfinished->findChild<QLineEdit*>("length")->setText("100");
  ClickButton(next, "Cancel");
  QCoreApplication::processEvents();
  EXPECT_TRUE(!unfinished || !unfinished->isVisible());
  EXPECT_EQ(Service().Definition().positions[1].resolution, 0);
}

}  // namespace
}  // namespace skylarq::camera
