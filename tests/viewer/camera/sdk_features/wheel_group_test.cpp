// The filter wheel beside a simulated camera.

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "tests/support/simulator_order.h"
#include "tests/viewer/camera/sdk_features/sdk_feature_test.h"
#include "tests/viewer/support/dialog_script.h"
#include "viewer/camera/camera_pane.h"
#include "viewer/camera/wheel.h"
#include "viewer/capture/capture.h"
#include "viewer/view/live_video.h"

namespace skylarq::camera {
namespace {

/// The wheel comes after the four cameras in the simulator's list.
constexpr int kWheelDevice = 4;

using orvex::Order;

class WheelGroupTest : public SdkFeatureTest {
 protected:
  static QList<QPushButton*> Slots(GroupSection& group) {
    QList<QPushButton*> buttons;
    for (QPushButton* button : group.findChildren<QPushButton*>()) {
      if (button->isCheckable() && button->isVisibleTo(&group)) buttons << button;
    }
    return buttons;
  }

  static int Marked(GroupSection& group) {
    const QList<QPushButton*> buttons = Slots(group);
    for (int i = 0; i < buttons.size(); ++i) {
      if (buttons[i]->isChecked()) return i;
    }
    return -1;
  }
};

TEST_F(WheelGroupTest, NamesMovesAndCalibratesTheSlotsAndLetsGoOnUnplug) {
  Open("Orvex M22");
  GroupSection& group = Group(GroupId::FilterWheel);
  FilterWheel& wheel = shell->Service<FilterWheel>();
  ASSERT_TRUE(wheel.Current());
  const int count = WheelSlots().Get();
  ASSERT_EQ(Slots(group).size(), count);
  EXPECT_EQ(Slots(group)[2]->text(), "3");

  group.findChild<QCheckBox*>()->setChecked(false);
  const int before = Marked(group);
  Slots(group)[2]->click();
  // While the wheel turns no mark moves.
  auto* status = group.findChild<QLabel*>();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->text(), "Status: Moving");
  EXPECT_EQ(Marked(group), before);
  ASSERT_TRUE(WaitFor([&] { return Marked(group) == 2; }));
  EXPECT_EQ(status->text(), "Status: Idle");

  // The group is made anew with the pane, and keeps the wheel that is open.
  orvex::ICam* opened = wheel.Current();
  shell->MainWindow()->findChild<CameraPane*>()->ReloadAll();
  EXPECT_EQ(wheel.Current(), opened);

  // A name is typed in place, and takes no more than 32 characters.
  const QString longName(40, QChar('x'));
  dialogs.Then([&longName](QDialog& dialog) {
    auto* names = dialog.findChild<QTableWidget*>();
    names->item(1, 0)->setText("Red");
    names->setCurrentCell(3, 0);
    names->editItem(names->item(3, 0));
    auto* editor = names->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, longName);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the name is taken once the key is handled
    dialog.accept();
  });
  ASSERT_TRUE(ClickButton(group, "Define"));
  EXPECT_EQ(Slots(group)[1]->text(), "Red");
  EXPECT_EQ(Slots(group)[3]->text(), longName.left(32));

  ASSERT_TRUE(ClickButton(group, "Calibrate"));
  ASSERT_TRUE(WaitFor([&] { return Marked(group) == 0; }));

  // A move that finds the wheel gone says so, and lets the wheel go.
  Order("unplug " + std::to_string(kWheelDevice));
  dialogs.Press("OK");
  Slots(group)[1]->click();
  EXPECT_EQ(dialogs.Messages().size(), 1);
  ASSERT_TRUE(WaitFor([&] { return wheel.Current() == nullptr; }));
  EXPECT_FALSE(Slots(group)[0]->isEnabled());
  // Back, it is taken again when the pane reads the camera anew.
  Order("plug " + std::to_string(kWheelDevice));
  ASSERT_TRUE(WaitFor([&] {
    Pane().ReloadAll();
    return wheel.Current() != nullptr;
  }));
  EXPECT_TRUE(Slots(group)[0]->isEnabled());
}

}  // namespace
}  // namespace skylarq::camera
