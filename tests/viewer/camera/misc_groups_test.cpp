// The group of the remaining image settings of a network camera, and what other groups tell its exposure group.

#include "tests/viewer/camera/fake_net_source.h"
#include "tests/viewer/support/dialog_script.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/slider_row.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq::camera {
namespace {

using MiscGroupTest = FakeNetCameraTest;

// Both constants serve twice: as keys of the record that OpenCamera takes and as indexes into
// camera->values, where a test reads back what the pane sent.
constexpr unsigned kSharpness = QUINTEL_PARA_MISC, kDenoise = 22;

// Compares the slider's accessible name with the translated caption and returns the first match. A
// missing row throws, so callers need no null check.
SliderRow& Row(GroupSection& group, const char* caption) {
  for (SliderRow* row : group.findChildren<SliderRow*>()) {
    if (row->Slider().accessibleName() == Tr(caption)) return *row;
  }
  throw std::runtime_error("There is no such slider.");
}

TEST_F(MiscGroupTest, SharpnessAndDenoiseGoBackToTheCamerasOwnValues) {
  CameraPane& pane = OpenCamera(0, {{kSharpness, {0, 0, 100, 40}}, {kDenoise, {0, 0, 10, 2}}});
  GroupSection& group = *pane.Section(GroupId::Misc);
  SliderRow& sharpness = Row(group, "ids_sharpness");
  EXPECT_EQ(sharpness.ValueText().text(), "40");
  // Written past the pane, so the text still says 40 until Refresh reads the camera again.
  camera->values[kSharpness] = 90;
  camera->values[kDenoise] = 7;
  group.Body().Refresh();
  EXPECT_EQ(sharpness.ValueText().text(), "90");
  ASSERT_TRUE(ClickButton(group, Tr("ids_default")));
  // Default sends the last number of each record, 40 and 2, not the 90 and 7 that were read last.
  EXPECT_EQ(camera->values[kSharpness], 40);
  EXPECT_EQ(camera->values[kDenoise], 2);
  EXPECT_EQ(Row(group, "ids_den").ValueText().text(), "2");
}

TEST_F(MiscGroupTest, ACameraWithoutThemShowsThemDisabled) {
  CameraPane& pane = OpenCamera(0);
  GroupSection& group = *pane.Section(GroupId::Misc);
  EXPECT_FALSE(Row(group, "ids_sharpness").isEnabled());
  EXPECT_FALSE(Row(group, "ids_den").isEnabled());
}

TEST_F(MiscGroupTest, ACameraWhoseMainsFrequencyNeedsAutomaticExposureIsSwitchedOverByTheNews) {
  for (const uint32_t flags : {0U, unsigned{QUINTEL_FLAG_AE_FOLLOWS_HZ}}) {
    // A shell left by the previous pass is closed and dropped before the next camera opens.
    if (shell) {
      Live().Close();
      shell.reset();
    }
    CameraPane& pane = OpenCamera(flags, {{QUINTEL_PARA_HZ, {0, 0, 2, 2}}});
    auto& power = *pane.Section(GroupId::Power)->findChild<ChoiceRow*>();
    power.setCurrentIndex(1);
    // In Qt setCurrentIndex does not emit activated, which stands for the user's choice, so the
    // test emits it.
    emit power.activated(1);
    EXPECT_EQ(camera->values[QUINTEL_PARA_HZ], ORVEX_HZ_50) << flags;
    EXPECT_EQ(camera->values[QUINTEL_PARA_AUTO_EXPO], flags ? 1 : 0) << flags;
  }
}

TEST_F(MiscGroupTest, DirectCurrentLeavesTheExposureAsItIs) {
  // The record starts at 50 Hz, so choosing direct current is a real change, and the flag alone
  // must not turn automatic exposure on.
  CameraPane& pane = OpenCamera(QUINTEL_FLAG_AE_FOLLOWS_HZ, {{QUINTEL_PARA_HZ, {0, 0, 2, ORVEX_HZ_50}}});
  auto& power = *pane.Section(GroupId::Power)->findChild<ChoiceRow*>();
  const int dc = power.findText(Tr("ids_hzdc"));
  ASSERT_GE(dc, 0);
  power.setCurrentIndex(dc);
  emit power.activated(dc);
  EXPECT_EQ(camera->values[QUINTEL_PARA_HZ], ORVEX_HZ_DC);
  EXPECT_EQ(camera->values[QUINTEL_PARA_AUTO_EXPO], 0);
}

}  // namespace
}  // namespace skylarq::camera
