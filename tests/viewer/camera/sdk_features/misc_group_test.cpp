// The group of the remaining image settings of an SDK camera: negative, the sensor's power modes, demosaicing, the
// tone curve and the tail light.

#include <QCheckBox>
#include <QLabel>

#include "include/orvex/options.h"
#include "tests/viewer/camera/sdk_features/sdk_feature_test.h"
#include "viewer/camera/exposure_scale.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/camera/slider_row.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq::camera {
namespace {

class MiscGroupTest : public SdkFeatureTest {
 protected:
  ChoiceRow* List(const char* caption) {
    for (QLabel* label : Group(GroupId::Misc).findChildren<QLabel*>()) {
      if (label->text() == Tr(caption)) return dynamic_cast<ChoiceRow*>(label->buddy());
    }
    return nullptr;
  }
  QCheckBox* Box(const char* caption) {
    for (QCheckBox* box : Group(GroupId::Misc).findChildren<QCheckBox*>()) {
      if (box->text() == Tr(caption)) return box;
    }
    return nullptr;
  }
};

TEST_F(MiscGroupTest, PassesTheChoicesToTheCameraAndRestoresItsDefaults) {
  Open("Orvex M22");
  ChoiceRow* demosaic = List("ids_debayer");
  ASSERT_TRUE(demosaic);
  ASSERT_EQ(demosaic->count(), 4);
  EXPECT_TRUE(demosaic->isEnabled());
  demosaic->activated(demosaic->findText(Tr("ids_vng")));
  EXPECT_EQ(Option(ORVEX_OPTION_DEMOSAIC), 1);
  demosaic->activated(demosaic->findText(Tr("ids_ea")));
  EXPECT_EQ(Option(ORVEX_OPTION_DEMOSAIC), 4);

  QCheckBox* negative = Box("ids_negative");
  ASSERT_TRUE(negative);
  negative->click();
  int on = 0;
  Camera().get_Negative(&on);
  EXPECT_EQ(on, 1);

  if (ChoiceRow* tone = List("ids_tonemap"); tone && tone->isEnabled()) {
    // The first entry, logarithmic, is the curve that the camera computes.
    tone->activated(0);
    EXPECT_EQ(Option(ORVEX_OPTION_CURVE), 2);
    tone->activated(2);
    EXPECT_EQ(Option(ORVEX_OPTION_CURVE), 0);
  }

  EXPECT_TRUE(ClickButton(Group(GroupId::Misc), Tr("ids_default")));
  Camera().get_Negative(&on);
  EXPECT_EQ(on, 0);
  EXPECT_FALSE(negative->isChecked());
  EXPECT_EQ(Option(ORVEX_OPTION_DEMOSAIC), 0);
  EXPECT_EQ(demosaic->currentText(), Tr("ids_bilinear"));
}

TEST_F(MiscGroupTest, ShowsThePowerModesThatTheCameraLacksGreyed) {
  Open("Orvex M22");
  for (const QString& caption : {LowNoiseCaption(), Tr("ids_lowpower")}) {
    QCheckBox* box = nullptr;
    for (QCheckBox* each : Group(GroupId::Misc).findChildren<QCheckBox*>()) {
      if (each->text() == caption) box = each;
    }
    ASSERT_TRUE(box) << caption.toStdString();
    EXPECT_FALSE(box->isHidden()) << caption.toStdString();
    EXPECT_FALSE(box->isEnabled()) << caption.toStdString();
  }
}

TEST_F(MiscGroupTest, AListThatTheCameraLacksStandsGreyedAtItsDefault) {
  const struct {
    const char* model;
    unsigned option;
    const char* caption;
    int count;
    QString shown;
  } cases[] = {
      // Off and On as a list shows them, without the mark of a key.
      {"Orvex M22", ORVEX_OPTION_TAIL_LIGHT, "ids_taillight", 2, "On"},
      // A grey camera has no tone curve.
      {"Orvex M09", ORVEX_OPTION_CURVE, "ids_tonemap", 3, Tr("ids_dis")},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.caption);
    Open(one.model);
    ASSERT_EQ(Camera().get_Option(one.option, nullptr), ORVEX_E_NOTIMPL) << "a camera with the option";
    ChoiceRow* list = List(one.caption);
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->isEnabled());
    EXPECT_EQ(list->count(), one.count);
    EXPECT_EQ(list->currentText(), one.shown);
    Pane().ReloadAll();
    list = List(one.caption);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->currentText(), one.shown) << "read again";
  }
}

TEST_F(MiscGroupTest, StandsBeforeTheFilterWheelAndThePresets) {
  Open("Orvex M22");
  const std::vector<GroupId> ids = Ids();
  const auto misc = std::ranges::find(ids, GroupId::Misc);
  ASSERT_NE(misc, ids.end());
  EXPECT_EQ(*(misc - 1), GroupId::PseudoColour);
}

TEST_F(MiscGroupTest, AMainsFrequencyChosenHasTheExposureGroupReadTheTimeAgain) {
  Open("Orvex M22");
  Camera().put_AutoExpoEnable(0);
  Pane().ReloadAll();
  SliderRow& time = Row(GroupId::Exposure, Tr("ids_exposuretime"));
  // Set behind the group's back, as the camera does when it fits the time to the mains.
  ASSERT_GE(Camera().put_ExpoTime(12'345), 0);
  ASSERT_TRUE(WaitFor([&] {
    unsigned real = 0;
    return Camera().get_RealExpoTime(&real) >= 0 && real == 12'345;
  }));
  EXPECT_EQ(time.ValueText().text(), "10ms");
  auto* power = Group(GroupId::Power).findChild<ChoiceRow*>();
  ASSERT_TRUE(power);
  // Direct current leaves the time as it is.
  power->activated(power->findText(Tr("ids_hzdc")));
  EXPECT_EQ(time.ValueText().text(), "12.345ms");
}

}  // namespace
}  // namespace skylarq::camera
