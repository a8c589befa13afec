#include "viewer/widgets/bound_controls.h"

#include <QSignalSpy>

#include "tests/viewer/support/viewer_test.h"

namespace skylarq {
namespace {

using BoundControlsTest = ViewerTest;

const Setting<bool> kOn{"Test/On", true};
const Setting<int> kCount{"Test/Count", 5, 2, 40};
const Setting<int> kFree{"Test/Free", 7};
const Setting<double> kGain{"Test/Gain", 1.5, 0.5, 8};
const Setting<int> kStyle{"Test/Style", 1, 0, 2};

TEST_F(BoundControlsTest, ControlsShowWriteAndFollowTheirSetting) {
  BoundCheck check(kOn, "On");
  const QSignalSpy toggled(&check, &QCheckBox::toggled);
  EXPECT_TRUE(check.isChecked());
  check.click();
  EXPECT_FALSE(kOn.Get());
  kOn.Set(true);
  EXPECT_TRUE(check.isChecked());
  EXPECT_EQ(toggled.size(), 2) << "the rest of a dialog hears of changes from elsewhere too";

  BoundSpin count(kCount);
  EXPECT_EQ(std::pair(count.minimum(), count.maximum()), std::pair(2, 40));
  count.setValue(99);
  EXPECT_EQ(kCount.Get(), 40);
  kCount.Set(3);
  EXPECT_EQ(count.value(), 3);
  EXPECT_EQ(BoundSpin(kFree).maximum(), std::numeric_limits<int>::max());

  BoundDoubleSpin gain(kGain, 2);
  EXPECT_EQ(std::pair(gain.minimum(), gain.maximum()), std::pair(0.5, 8.0));
  gain.setValue(2.25);
  EXPECT_EQ(kGain.Get(), 2.25);
  kGain.Set(4);
  EXPECT_EQ(gain.value(), 4);

  BoundCombo style(kStyle, {"solid", "dash", "dot"});
  EXPECT_EQ(style.currentText(), "dash");
  style.setCurrentIndex(2);
  EXPECT_EQ(kStyle.Get(), 2);
  kStyle.Reset();
  EXPECT_EQ(style.currentIndex(), 1);
}

TEST_F(BoundControlsTest, AComboShorterThanTheSettingsRangeShowsItsLastItem) {
  kStyle.Set(2);
  const BoundCombo style(kStyle, {"solid", "dash"});
  EXPECT_EQ(style.currentIndex(), 1);
  EXPECT_EQ(kStyle.Get(), 2) << "showing a value does not write it";
}

}  // namespace
}  // namespace skylarq
