// The cooling group over a simulated cooled camera, in Fahrenheit.

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "include/orvex/options.h"
#include "tests/viewer/camera/sdk_features/sdk_feature_test.h"
#include "tests/viewer/support/dialog_script.h"
#include "viewer/base/app_settings.h"
#include "viewer/camera/camera_pane.h"
#include "viewer/camera/slider_row.h"
#include "viewer/capture/capture.h"
#include "viewer/view/live_video.h"

namespace skylarq::camera {
namespace {

// Drives the cooling group through its own widgets and reads the result back from the simulated
// camera. The unit is set before the camera is opened, so the group starts in Fahrenheit while the
// camera keeps tenths of a degree Celsius. The steps build on each other: the cooler goes on,
// takes a target, refuses one out of range, then goes off.
class CoolGroupTest : public SdkFeatureTest {
 protected:
  GroupSection& OpenInFahrenheit() {
    settings::kCentigrade.Set(false);
    Open("Orvex M09");
    return Group(GroupId::Cool);
  }

  QRadioButton& Radio(GroupSection& group, const QString& text) {
    // text() gives a copy, so dropping the mnemonic mark leaves the button's own label as it was.
    for (QRadioButton* radio : group.findChildren<QRadioButton*>()) {
      if (radio->text().remove('&') == text) return *radio;
    }
    throw std::runtime_error("There is no such switch.");
  }

  void Type(GroupSection& group, const QString& text) {
    auto* edit = group.findChild<QLineEdit*>();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  }
};

TEST_F(CoolGroupTest, TakesTargetsInFahrenheitAndShowsThePowerOfTheCooler) {
  GroupSection& group = OpenInFahrenheit();
  Radio(group, "On").click();
  int on = 0;
  Camera().get_TEC(&on);
  EXPECT_EQ(on, 1);

  Type(group, "14");
  int target = 0;
  Camera().get_TECTarget(&target);
  // (14 - 32) / 1.8 is -10 °C, which the camera holds as -100.
  EXPECT_EQ(target, -100);
  int packed = 0;
  ASSERT_GE(Camera().get_Option(ORVEX_OPTION_TEC_TARGET_RANGE, &packed), 0);
  // The low half is the lowest target and the high half the highest, both signed: 0xFE0C is -500,
  // so -50.0 °C or -58 °F.
  const double lowest = static_cast<int16_t>(packed & 0xFFFF) / 10.0 * 1.8 + 32;
  const double highest = static_cast<int16_t>(static_cast<uint32_t>(packed) >> 16) / 10.0 * 1.8 + 32;
  dialogs.Press("OK");
  Type(group, QString::number(lowest - 2));
  ASSERT_EQ(dialogs.Messages().size(), 1);
  EXPECT_TRUE(dialogs.Messages()[0].contains(QString::number(lowest, 'f', 1))) << dialogs.Messages()[0].toStdString();
  EXPECT_TRUE(dialogs.Messages()[0].contains(QString::number(highest, 'f', 1)));
  // The refused entry must leave the earlier target in the camera.
  Camera().get_TECTarget(&target);
  EXPECT_EQ(target, -100);

  // The fan and the heater run from "Off" to "High".
  const std::pair<QString, QString> ends{"Off", "High"};
  EXPECT_EQ(group.findChild<SliderRow*>()->EndTexts(), ends);
  EXPECT_EQ(Group(GroupId::Heat).findChild<SliderRow*>()->EndTexts(), ends);

  Radio(group, "Off").click();
  Camera().get_TEC(&on);
  EXPECT_EQ(on, 0);
  bool zero = false;
  for (QLabel* label : group.findChildren<QLabel*>()) zero |= label->text() == "0%";
  EXPECT_TRUE(zero);
  EXPECT_FALSE(group.findChild<QLineEdit*>()->isEnabled());
}

}  // namespace
}  // namespace skylarq::camera
