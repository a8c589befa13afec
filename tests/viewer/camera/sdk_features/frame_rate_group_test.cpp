// The frame-rate group: speed levels, or a precise frame rate within the camera's limits and a bandwidth.

#include <QCheckBox>
#include <QLabel>

#include "include/orvex/options.h"
#include "tests/viewer/camera/sdk_features/sdk_feature_test.h"
#include "tests/viewer/support/dialog_script.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/camera/slider_row.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq::camera {
namespace {

class FrameRateGroupTest : public SdkFeatureTest {
 protected:
  /// "[lowest, highest]" in frames a second, as the camera gives them now.
  QString Limits() {
    return QStringLiteral("[%1, %2]")
        .arg(Option(ORVEX_OPTION_MIN_PRECISE_FRAMERATE) / 10.0, 0, 'f', 1)
        .arg(Option(ORVEX_OPTION_MAX_PRECISE_FRAMERATE) / 10.0, 0, 'f', 1);
  }

  bool ShowsLimits(const QString& text) {
    const auto labels = Group(GroupId::FrameRate).findChildren<QLabel*>();
    return std::ranges::any_of(labels, [&text](const QLabel* label) { return label->text() == text; });
  }
};

TEST_F(FrameRateGroupTest, SpeedLevelsGoFromLowToTheCamerasHighest) {
  Open("Orvex M22");
  // Right below the power frequency, as the table has it.
  const auto& sections = Pane().Sections();
  const auto power = std::ranges::find(sections, GroupId::Power, &GroupSection::Id);
  ASSERT_NE(power, sections.end());
  EXPECT_EQ((*std::next(power))->Id(), GroupId::FrameRate);

  SliderRow& speed = Row(GroupId::FrameRate, Tr("ids_speed"));
  EXPECT_TRUE(speed.isEnabled());
  EXPECT_EQ(speed.Slider().minimum(), 0);
  EXPECT_EQ(speed.Slider().maximum(), Camera().get_MaxSpeed());
  for (const int level : {0, 2, 1}) {
    speed.Slider().setValue(level);
    unsigned short taken = 99;
    ASSERT_GE(Camera().get_Speed(&taken), 0);
    EXPECT_EQ(taken, level);
  }
}

TEST_F(FrameRateGroupTest, ThePreciseRateFollowsTheLimitsThatTheBandwidthAndTheSizeLeave) {
  Open("Orvex M22", ORVEX_FLAG_PRECISE_FRAMERATE);
  SliderRow& rate = Row(GroupId::FrameRate, Tr("ids_preciserate"));
  SliderRow& bandwidth = Row(GroupId::FrameRate, Tr("ids_bandwidth"));
  ASSERT_TRUE(rate.isEnabled());
  EXPECT_EQ(rate.Slider().minimum(), Option(ORVEX_OPTION_MIN_PRECISE_FRAMERATE));
  EXPECT_EQ(rate.Slider().maximum(), Option(ORVEX_OPTION_MAX_PRECISE_FRAMERATE));
  EXPECT_TRUE(ShowsLimits(Limits())) << Limits().toStdString();

  const int target = (rate.Slider().minimum() + rate.Slider().maximum()) / 2;
  rate.Slider().setValue(target);
  EXPECT_EQ(Option(ORVEX_OPTION_PRECISE_FRAMERATE), rate.Slider().value());
  EXPECT_EQ(rate.ValueText().text(), QString::number(Option(ORVEX_OPTION_PRECISE_FRAMERATE) / 10.0, 'f', 1));

  // A smaller share of the bus lowers the highest rate, and the group shows that at once.
  const int highest = Option(ORVEX_OPTION_MAX_PRECISE_FRAMERATE);
  bandwidth.Slider().setValue(20);
  EXPECT_EQ(Option(ORVEX_OPTION_BANDWIDTH), 20);
  EXPECT_EQ(bandwidth.ValueText().text(), "20%");
  EXPECT_LT(Option(ORVEX_OPTION_MAX_PRECISE_FRAMERATE), highest);
  EXPECT_EQ(rate.Slider().maximum(), Option(ORVEX_OPTION_MAX_PRECISE_FRAMERATE));
  EXPECT_TRUE(ShowsLimits(Limits())) << Limits().toStdString();

  // So does whatever rebuilds the stream.
  Live().Session()->ChangeGeometry([](kavrel::Source& source) {
    source.Camera()->put_Option(ORVEX_OPTION_BANDWIDTH, 100);
    return source.Camera()->put_eSize(1);
  });
  EXPECT_GT(Option(ORVEX_OPTION_MAX_PRECISE_FRAMERATE), rate.Slider().minimum());
  EXPECT_EQ(rate.Slider().maximum(), Option(ORVEX_OPTION_MAX_PRECISE_FRAMERATE));
  EXPECT_EQ(bandwidth.ValueText().text(), "100%");
  EXPECT_TRUE(ShowsLimits(Limits())) << Limits().toStdString();
}

TEST_F(FrameRateGroupTest, GroupsThatSlowTheSensorHaveItReadTheLimitsAgain) {
  Open("Orvex M19");
  SliderRow& rate = Row(GroupId::FrameRate, Tr("ids_preciserate"));
  const auto lowNoise = [this] {
    for (QCheckBox* box : Group(GroupId::Misc).findChildren<QCheckBox*>()) {
      if (box->text() == LowNoiseCaption()) return box->click();
    }
    FAIL() << "There is no low-noise box.";
  };
  const auto conversionGain = [this] {
    auto* gain = Group(GroupId::ConversionGain).findChild<ChoiceRow*>();
    ASSERT_TRUE(gain);
    gain->activated(gain->currentIndex() == 0 ? 1 : 0);
  };
  // The defaults switch low noise to the camera's own choice.
  const auto defaults = [this] { ASSERT_TRUE(ClickButton(Group(GroupId::Misc), "Default")); };
  const std::pair<const char*, std::function<void()>> kChanges[] = {
      {"low noise", lowNoise}, {"conversion gain", conversionGain}, {"defaults", defaults}};
  int share = 100;
  for (const auto& [name, change] : kChanges) {
    // A change behind the group's back stands in for what the sensor's mode does to the limits.
    share = share == 100 ? 20 : 100;
    ASSERT_GE(Camera().put_Option(ORVEX_OPTION_BANDWIDTH, share), 0);
    ASSERT_NE(rate.Slider().maximum(), Option(ORVEX_OPTION_MAX_PRECISE_FRAMERATE)) << name;
    change();
    EXPECT_EQ(rate.Slider().maximum(), Option(ORVEX_OPTION_MAX_PRECISE_FRAMERATE)) << name;
    EXPECT_TRUE(ShowsLimits(Limits())) << name;
  }
}

}  // namespace
}  // namespace skylarq::camera
