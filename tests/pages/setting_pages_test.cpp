/*
 * Runs the radio, slider and check pages against an in-memory camera and checks what each one
 * shows and writes. A test puts raw numbers into the map, sends kOpened so that the page takes
 * them up, then clicks, moves or checks and compares the map again. Pages within one test share
 * the same map, so a value written through one page is what the next one finds. Expectations
 * therefore depend on the order of the steps.
 */
#include "pages/setting_pages.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "pages/camera_page.h"

namespace orvex::pages {
namespace {

class FakeSettings final : public SettingPort {
 public:
  bool IsOpen() const override { return true; }
  // A setting that was never put in the map answers nullopt rather than 0, which is how a test
  // plays a camera that cannot tell.
  std::optional<int> Get(Setting setting) override {
    const auto found = values.find(Key(setting));
    if (found == values.end()) return std::nullopt;
    return found->second;
  }
  void Set(Setting setting, int value) override {
    values[Key(setting)] = value;
    // The log takes the value as it was passed, before a default replaces it: a write of -1 to the
    // HDR threshold is logged as -1 while the map ends up with 2048.
    writes.emplace_back(Key(setting), value);
    // The camera's own defaults.
    if (setting == OptionSetting(ORVEX_OPTION_HDR_KB) && value == -1) values[Key(setting)] = 100 << 16;
    if (setting == OptionSetting(ORVEX_OPTION_HDR_THRESHOLD) && value == -1) values[Key(setting)] = 2048;
  }
  bool IsMono() override { return mono; }
  uint64_t ModelFlags() override { return flags; }
  void Announce(int event) override { announced.push_back(event); }

  static std::pair<int, unsigned> Key(Setting setting) { return {static_cast<int>(setting.kind), setting.option}; }
  std::map<std::pair<int, unsigned>, int> values;
  std::vector<std::pair<std::pair<int, unsigned>, int>> writes;
  std::vector<int> announced;
  bool mono = false;
  uint64_t flags = uint64_t{1} << 26;
};

TEST(SettingPages, RadiosWriteTheirValueAndFollowTheHdrFormats) {
  FakeSettings camera;
  camera.values[FakeSettings::Key(OptionSetting(kOptionConversionGain))] = 2;
  camera.values[FakeSettings::Key(OptionSetting(kOptionPixelFormat))] = 17;
  RadioPage cg(camera, RadioPageKind::ConversionGain);
  cg.OnEvent(kOpened);
  // The gain is 2, yet no button is checked: with pixel format 17 the page is disabled and shows
  // no choice.
  EXPECT_EQ(cg.Checked(), -1);
  EXPECT_FALSE(cg.Enabled());
  camera.values[FakeSettings::Key(OptionSetting(kOptionPixelFormat))] = 2;
  // The format was changed directly in the map, so this event is what brings the page word of it.
  cg.OnEvent(kFormatChanged);
  ASSERT_TRUE(cg.Enabled());
  cg.Click(0);
  EXPECT_EQ(camera.values[FakeSettings::Key(OptionSetting(kOptionConversionGain))], 1);

  RadioPage hml(camera, RadioPageKind::ConversionGainHml);
  hml.OnEvent(kOpened);
  hml.Click(1);  // the model lacks the middle gain
  // Still the 1 that the first page wrote, as both pages work on the same setting.
  EXPECT_EQ(camera.values[FakeSettings::Key(OptionSetting(kOptionConversionGain))], 1);

  RadioPage hz(camera, RadioPageKind::Frequency);
  hz.OnEvent(kOpened);
  EXPECT_EQ(hz.Checked(), 2);  // DC when the camera cannot tell
  hz.Click(0);
  // The whole list is compared, so the gain clicks before must have announced nothing.
  EXPECT_EQ(camera.announced, std::vector<int>{kRealTimeChanged});

  camera.mono = true;
  camera.values[FakeSettings::Key({SettingKind::Chrome})] = 1;
  RadioPage mode(camera, RadioPageKind::ColourMode);
  mode.OnEvent(kOpened);
  EXPECT_EQ(mode.Checked(), -1);
}

TEST(SettingPages, ASliderReplacesOnlyItsOwnBits) {
  FakeSettings camera;
  const auto sharpening = FakeSettings::Key(OptionSetting(ORVEX_OPTION_SHARPENING));
  // Three fields share one int: 100 in the low 16 bits, 10 in the next 8 and 200 in the top 8. 200
  // << 24 sets the sign bit, so the top field has to be unpacked as unsigned to read 200.
  camera.values[sharpening] = 100 | 10 << 16 | 200 << 24;
  SliderPage usm(camera, SliderPageKind::Sharpening);
  usm.OnEvent(kOpened);
  EXPECT_EQ(usm.Fields()[0].text, "100");
  EXPECT_EQ(usm.Fields()[1].position, 10);
  EXPECT_EQ(usm.Fields()[2].text, "200");
  usm.Move(0, 300);
  EXPECT_EQ(camera.values[sharpening], 300 | 10 << 16 | 200 << 24);
  usm.Press(0);
  // By the same packing 0x20000 is 0, 2 and 0, so the button resets all three fields and not just
  // the first.
  EXPECT_EQ(camera.values[sharpening], 0x20000);

  SliderPage defect(camera, SliderPageKind::DynamicDefect);
  defect.OnEvent(kOpened);
  defect.Press(1);
  // One press sets both halves to 90, shown as hundredths, "0.90". The move below then replaces
  // the low half, which is field 1, and leaves field 0 in the high half.
  EXPECT_EQ(camera.values[FakeSettings::Key(OptionSetting(ORVEX_OPTION_DYNAMIC_DEFECT))], 90 << 16 | 90);
  EXPECT_EQ(defect.Fields()[0].text, "0.90");
  defect.Move(1, 40);
  EXPECT_EQ(camera.values[FakeSettings::Key(OptionSetting(ORVEX_OPTION_DYNAMIC_DEFECT))], 90 << 16 | 40);

  camera.values[FakeSettings::Key(OptionSetting(ORVEX_OPTION_HDR_KB))] = 150 << 16;
  camera.values[FakeSettings::Key(OptionSetting(ORVEX_OPTION_HDR_THRESHOLD))] = 7;
  SliderPage hdr(camera, SliderPageKind::Hdr);
  hdr.OnEvent(kOpened);
  EXPECT_EQ(hdr.Fields()[0].text, "1.50");
  hdr.Move(1, 700);
  EXPECT_EQ(camera.values[FakeSettings::Key(OptionSetting(ORVEX_OPTION_HDR_KB))], 150 << 16 | 700);
  // The texts below match what the fake puts in place of -1: 100 << 16 splits into 100, shown as
  // "1.00", and 0, while the threshold goes from 7 to 2048.
  hdr.Press(0);
  EXPECT_EQ(hdr.Fields()[0].text, "1.00");
  EXPECT_EQ(hdr.Fields()[1].text, "0");
  EXPECT_EQ(hdr.Fields()[2].text, "2048");
}

TEST(SettingPages, FlipBoxesSwitchTheirMirror) {
  FakeSettings camera;
  camera.values[FakeSettings::Key({SettingKind::VerticalFlip})] = 1;
  CheckPage flip(camera, kFlipBoxes);
  flip.OnEvent(kOpened);
  EXPECT_FALSE(flip.States()[0].checked);
  EXPECT_TRUE(flip.States()[1].checked);
  flip.Check(0, true);
  EXPECT_EQ(camera.values[FakeSettings::Key({SettingKind::HorizontalFlip})], 1);
  // A closed page ignores its boxes: the vertical flip keeps its 1 although the box is cleared.
  flip.OnEvent(kClosed);
  flip.Check(1, false);
  EXPECT_EQ(camera.values[FakeSettings::Key({SettingKind::VerticalFlip})], 1);
}

}  // namespace
}  // namespace orvex::pages
