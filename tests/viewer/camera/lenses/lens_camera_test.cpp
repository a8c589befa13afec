// The lens groups over simulated network cameras of the SDK: one with an electronic lens, one with a focus motor
// and a light source.

#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>

#include "include/orvex/options.h"
#include "tests/viewer/camera/sdk_features/sdk_feature_test.h"
#include "tests/viewer/support/dialog_script.h"
#include "viewer/base/sdk_library.h"
#include "viewer/camera/lens_widgets.h"

namespace skylarq::camera {
namespace {

class LensCameraTest : public SdkFeatureTest {
 protected:
  void OpenNetwork(const char* name) {
    StartSdkShell({RegisterCameraPane, RegisterCapture});
    // Network cameras have to be enabled in the SDK before a search can list them.
    ASSERT_GE(Sdk().GigeEnable(nullptr, nullptr), 0);
    Live().EnumerateCameras();
    // Searches the list afresh on each call, because every search for cameras may replace the list
    // and leave earlier iterators dangling.
    const auto found = [&] {
      return std::ranges::find_if(Live().Devices(), [name](const auto& one) { return one.name.contains(name); });
    };
    // The cameras answer the search in their own time, and only a search sees them.
    ASSERT_TRUE(WaitFor([&] {
      if (found() != Live().Devices().end()) return true;
      Live().EnumerateCameras();
      return false;
    }));
    // The camera is opened by its index in the list, which holds until the next search.
    OpenCamera(static_cast<int>(found() - Live().Devices().begin()));
  }
};

TEST_F(LensCameraTest, AFocusMotorWhosePositionCannotBeReadIsShownDisabled) {
  OpenNetwork("Net-rich");
  GroupSection& group = Group(GroupId::Focus);
  EXPECT_EQ(group.Caption().text(), "Focus");
  EXPECT_TRUE(group.findChildren<LensAxis*>().isEmpty());  // no electronic lens
  int position = 0;
  // Confirms what the test rests on: the SDK refuses to tell the position, so the controls have
  // nothing to start from and must be disabled.
  ASSERT_LT(Camera().get_Option(ORVEX_OPTION_FOCUS_POS, &position), 0);
  for (QWidget* control : group.findChildren<QSlider*>()) EXPECT_FALSE(control->isEnabled());
  for (QPushButton* control : group.findChildren<QPushButton*>()) EXPECT_FALSE(control->isEnabled());
}

TEST_F(LensCameraTest, ATriggerCameraWithALightSourceSetsItsLevel) {
  OpenNetwork("Net-rich");
  GroupSection& group = Group(GroupId::LightSource);
  auto* level = group.findChild<QSlider*>();
  ASSERT_TRUE(level);
  ASSERT_TRUE(level->isEnabled());
  int maximum = 0;
  ASSERT_GE(Camera().get_Option(ORVEX_OPTION_LIGHT_SOURCE_MAX, &maximum), 0);
  EXPECT_EQ(level->maximum(), maximum);
  // Setting the slider is enough to send the level, which is then read back from the SDK and not
  // from the slider.
  level->setValue(maximum);
  // No level the test expects, so a read that leaves it untouched cannot pass.
  int value = -1;
  EXPECT_GE(Camera().get_Option(ORVEX_OPTION_LIGHT_SOURCE, &value), 0);
  EXPECT_EQ(value, maximum);
}

TEST_F(LensCameraTest, AnElectronicLensIsReadAfterItsCalibrationAndMovedByItsGroup) {
  OpenNetwork("Net-lens");
  GroupSection& group = Group(GroupId::Focus);
  QLineEdit* name = group.findChild<QLineEdit*>();
  ASSERT_TRUE(name);
  // The name appears once the lens has been read, which has to wait for its calibration.
  ASSERT_TRUE(WaitFor([&] { return !name->text().isEmpty(); }));
  LensAxis* focus = nullptr;
  for (LensAxis* axis : group.findChildren<LensAxis*>()) {
    if (axis->Slider().accessibleName() == "Focus:") focus = axis;
  }
  ASSERT_TRUE(focus);
  ASSERT_TRUE(WaitFor([&] { return focus->Slider().isEnabled(); }));
  // Taken before the press, since the lens may start moving at once.
  const int from = focus->Position();
  focus->Plus().click();
  OrvexLensInfo lens{};
  ASSERT_TRUE(WaitFor([&] {
    // The lens moves in its own time, so it is polled. Half a step is enough to show that it moved
    // the right way, without asking for the exact end.
    return Camera().get_LensInfo(&lens) >= 0 && lens.curFocusPos >= from + Sdk().FocusStep() / 2;
  })) << from
      << " " << lens.curFocusPos << " " << lens.maxFocusPos;
}

TEST_F(LensCameraTest, OnlyANewSizeOfTheFramesEndsAutomaticFocus) {
  // A reference must be bound when it is declared, but the session exists only once the camera is
  // open. The lambda does both in that order.
  LiveSession& session = [&]() -> LiveSession& {
    OpenNetwork("Net-lens");
    return *Live().Session();
  }();
  GroupSection& group = Group(GroupId::Focus);
  QRadioButton* automatic = nullptr;
  for (QRadioButton* radio : group.findChildren<QRadioButton*>()) {
    if (radio->text() == "Auto") automatic = radio;
  }
  ASSERT_TRUE(automatic);
  ASSERT_TRUE(WaitFor([&] { return automatic->isEnabled(); }));
  automatic->click();
  const auto mode = [&] {
    OrvexAfState state{};
    // A failed read gives -1, which matches none of the modes expected below: 3 for automatic and
    // 1 for manual focus.
    return Camera().get_AFState(&state) >= 0 ? static_cast<int>(state.mode) : -1;
  };
  ASSERT_TRUE(WaitFor([&] { return mode() == 3; }));
  // A mirrored picture has the size it had.
  ASSERT_GE(session.SetFlip(true, false), 0);
  // Checked without waiting, as the mode must not have changed when the call returns.
  EXPECT_EQ(mode(), 3);
  EXPECT_TRUE(automatic->isChecked());
  // Another resolution ends it in the SDK, and the lens goes over to manual focus.
  ASSERT_GE(session.SetResolution(1), 0);
  EXPECT_EQ(mode(), 1);
  EXPECT_FALSE(automatic->isChecked());
}

TEST_F(LensCameraTest, TheRegionThatAnElectronicLensFocusesOnIsShownWhileItsGroupIsOpen) {
  OpenNetwork("Net-lens");
  LiveWindow& window = *Live().Window();
  GroupSection& group = Group(GroupId::Focus);
  EXPECT_TRUE(window.IsAreaShown(kavrel::Area::Focus));
  // Folding the group hides the region and unfolding it brings it back, with no other action
  // needed.
  group.SetCollapsed(true);
  EXPECT_FALSE(window.IsAreaShown(kavrel::Area::Focus));
  group.SetCollapsed(false);
  EXPECT_TRUE(window.IsAreaShown(kavrel::Area::Focus));
}

TEST_F(LensCameraTest, AFocusMotorHasNoRegionToFocusOn) {
  OpenNetwork("Net-rich");
  // Fetched as in the test above, where this was enough for the region to be shown, so here its
  // absence is due to the kind of lens.
  Group(GroupId::Focus);
  EXPECT_FALSE(Live().Window()->IsAreaShown(kavrel::Area::Focus));
}

}  // namespace
}  // namespace skylarq::camera
