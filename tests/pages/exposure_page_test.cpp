/*
 * Checks ExposurePage, its time slider and the automatic exposure options against a fake camera.
 * The camera counts time in microseconds, while the page's texts and the options use milliseconds.
 * The opened event makes the page read the camera; after that, moves, typed times and Defaults
 * write to it. The options go through two free functions, one reading them and one checking all
 * the texts before writing.
 */
#include "pages/exposure_page.h"

#include <gtest/gtest.h>

#include <map>

#include "pages/camera_page.h"

namespace orvex::pages {
namespace {

class FakeExposure final : public ExposurePort {
 public:
  bool IsOpen() const override { return true; }
  std::optional<bool> AutoExposure() override { return autoOn; }
  void SetAutoExposure(bool on) override { autoOn = on; }
  std::optional<int> Target() override { return target; }
  void SetTarget(int value) override { target = value; }
  // Shortest, longest and default time; Defaults goes back to the third number.
  std::optional<std::array<unsigned, 3>> TimeRange() override { return std::array<unsigned, 3>{100, 1000000, 20000}; }
  std::optional<unsigned> Time() override { return time; }
  void SetTime(unsigned value) override { time = value; }
  std::optional<unsigned> RealTime() override { return time; }
  std::optional<std::array<int, 3>> GainRange() override { return std::array<int, 3>{100, 5000, 100}; }
  std::optional<int> Gain() override { return gain; }
  void SetGain(int value) override { gain = value; }
  std::optional<int> Option(unsigned id) override {
    const auto found = options.find(id);
    if (found == options.end()) return std::nullopt;
    return found->second;
  }
  void SetOption(unsigned id, int value) override { options[id] = value; }
  std::optional<std::pair<unsigned, int>> MaxAutoTimeGain() override { return std::pair{maxTime, maxGain}; }
  void SetMaxAutoTimeGain(unsigned microseconds, int value) override {
    maxTime = microseconds;
    maxGain = value;
  }

  bool autoOn = false;
  int target = 120;
  unsigned time = 20000;
  int gain = 200;
  std::map<unsigned, int> options;
  unsigned maxTime = 350000;
  int maxGain = 500;
};

// The time at a position is its cube divided by 1000 in this range, so short times get more of the
// slider: position 500 gives 125000, an eighth of the maximum at 1000.
TEST(ExposurePage, TheTimeSliderIsACubeLawWithExactEnds) {
  const TimeSlider slider{100, 1000000};
  EXPECT_EQ(slider.Last(), 1000);
  // 46 cubed gives 97, below the minimum of 100, and 47 cubed gives 103, so 47 comes first. The
  // end positions return the limits themselves, hence 100 and not 103.
  EXPECT_EQ(slider.First(), 47);
  EXPECT_EQ(slider.TimeAt(47), 100u);
  EXPECT_EQ(slider.TimeAt(1000), 1000000u);
  EXPECT_EQ(slider.TimeAt(500), 125000u);
  EXPECT_EQ(slider.PositionOf(1000000), 1000);
  EXPECT_EQ(slider.PositionOf(100), 47);
}

TEST(ExposurePage, SlidersAndTheTimeDialogActOnTheCamera) {
  FakeExposure camera;
  ExposurePage page(camera, true);
  page.OnEvent(kOpened);
  EXPECT_TRUE(page.Enabled());
  EXPECT_EQ(page.RealTimeText(), "20.000ms");
  EXPECT_EQ(page.GainText(), "2.00");
  page.MoveTime(1000);
  EXPECT_EQ(camera.time, 1000000u);
  EXPECT_EQ(page.RealTimeText(), "1000.000ms");
  page.MoveGain(300);
  EXPECT_EQ(camera.gain, 300);
  page.MoveTarget(80);
  EXPECT_EQ(camera.target, 80);

  struct Case {
    const char* text;
    std::optional<std::string> error;
    // What the camera holds after the entry. Rejected texts leave the 12500 set by the first case,
    // so that case must stay first. 0.05 ms is 50 microseconds, under the minimum of 100.
    unsigned time;
  };
  for (const Case& c : {Case{"12.5", std::nullopt, 12500}, Case{"12,5", "The exposure time is invalid.", 12500},
                        Case{"", "The exposure time must not be empty.", 12500},
                        Case{"0.05", "The exposure time is out of range.", 12500}}) {
    EXPECT_EQ(page.EnterTime(c.text), c.error) << c.text;
    EXPECT_EQ(camera.time, c.time) << c.text;
  }
  page.Defaults();
  EXPECT_EQ(camera.time, 20000u);
  EXPECT_EQ(camera.target, 120);
  EXPECT_EQ(camera.gain, 100);
}

TEST(ExposurePage, ThePolicyDecidesWhatAutomaticExposureLeavesToTheUser) {
  FakeExposure camera;
  camera.autoOn = true;
  // Automatic exposure steers only the gain under this policy, so the time stays with the user.
  // The target matters only while it is on, so CheckAuto(false) frees the gain and locks the
  // target.
  camera.options[kOptionAutoExposurePolicy] = static_cast<int>(AutoExposurePolicy::GainOnly);
  ExposurePage page(camera, true);
  page.OnEvent(kOpened);
  EXPECT_TRUE(page.TargetEnabled());
  EXPECT_TRUE(page.TimeEnabled());
  EXPECT_FALSE(page.GainEnabled());
  page.CheckAuto(false);
  EXPECT_FALSE(camera.autoOn);
  EXPECT_TRUE(page.GainEnabled());
  EXPECT_FALSE(page.TargetEnabled());

  // The policy is still GainOnly, but a page built without gain does not follow it: automatic
  // exposure then locks the time.
  ExposurePage noGain(camera, false);
  camera.autoOn = true;
  noGain.OnEvent(kOpened);
  EXPECT_FALSE(noGain.TimeEnabled());
  EXPECT_FALSE(noGain.GainEnabled());
}

TEST(ExposurePage, TheOptionsAreCheckedBeforeAnyReachesTheCamera) {
  FakeExposure camera;
  // A percentage of 0 on the camera means that peak is off; the 30 passed in is then reported in
  // its place.
  camera.options[kOptionAutoExposurePercent] = 0;
  const AutoExposureOptions read = ReadAutoExposureOptions(camera, true, 30);
  EXPECT_FALSE(read.peak);
  EXPECT_EQ(read.percent, 30);
  EXPECT_EQ(read.maxTimeMs, 350u);

  AutoExposureTexts texts{"400", "600", "5", "0", 2, true};
  // Fields count from 0, so 3 is the percentage text. Once the time in field 0 is bad too, the
  // lower number is reported. The maximum time stays 350000 because one bad field holds back every
  // write.
  EXPECT_EQ(ApplyAutoExposureOptions(camera, true, texts).badField, 3);
  texts.maxTime = "9";
  EXPECT_EQ(ApplyAutoExposureOptions(camera, true, texts).badField, 0);
  EXPECT_EQ(camera.maxTime, 350000u);
  texts = {"400", "600", "5", "30", 2, false};
  // With the last member false the camera keeps 0, and the typed 30 is handed back for the caller
  // to store; the other options are written as usual.
  EXPECT_EQ(ApplyAutoExposureOptions(camera, true, texts).percentToStore, 30);
  EXPECT_EQ(camera.options[kOptionAutoExposurePercent], 0);
  EXPECT_EQ(camera.options[kOptionAutoExposurePolicy], 2);
  EXPECT_EQ(camera.maxTime, 400000u);
  EXPECT_EQ(camera.maxGain, 600);
}

}  // namespace
}  // namespace orvex::pages
