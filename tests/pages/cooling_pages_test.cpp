/*
 * Checks the cooling, heating and status pages against the shared FakeSensor. Each test sets up
 * the camera's fields, raises the opened or closed event, acts on the page and compares its texts
 * and controls with what reached the fake. Temperatures travel as whole tenths of a degree and
 * become decimals only in the page's texts. A feature that the camera lacks is an empty field or a
 * missing option, and the page must then disable its control and write nothing.
 */
#include "pages/cooling_pages.h"

#include <gtest/gtest.h>

#include "tests/pages/fake_sensor.h"

namespace orvex::pages {
namespace {

FakeSensor CooledCamera() {
  FakeSensor camera;
  camera.cooler = true;
  camera.coolerTarget = -100;
  camera.fan = 1;
  // The highest target is in the upper 16 bits and the lowest in the lower 16, in tenths: 30.0 and
  // -45.0. The cast to uint16_t turns -450 into 65086; without it the sign bits would overwrite
  // the 300.
  camera.options[kOptionCoolerTargetRange] = static_cast<int>((300u << 16) | static_cast<uint16_t>(-450));
  // Power is the voltage as a share of its maximum: 123 / 400 is 30.75 %, shown as 30.8.
  camera.options[kOptionCoolerVoltage] = 123;
  camera.options[kOptionCoolerVoltageMax] = 400;
  return camera;
}

TEST(CoolPage, TakesATypedTargetCutToTenthsWithinTheCamerasRange) {
  FakeSensor camera = CooledCamera();
  CoolPage page(camera);
  page.OnEvent(kOpened);
  EXPECT_EQ(page.TargetText(), "-10.0");
  EXPECT_EQ(page.PowerText(), "Cooling Power: 30.8");
  // The text is cut to tenths before the range check, so -45.01 becomes -450 and passes. 1e9 is a
  // number and therefore out of range, not invalid. Empty text is accepted without a write or a
  // warning.
  const struct {
    const char* typed;
    bool taken;
    std::optional<int> written;
    const char* warning;
  } cases[] = {
      {"-45", true, -450, nullptr},
      {"-45.01", true, -450, nullptr},
      {"30", true, 300, nullptr},
      {"-46", false, std::nullopt, "The input value is out of range [-45.0, 30.0]."},
      {"1e9", false, std::nullopt, "The input value is out of range [-45.0, 30.0]."},
      {"12a", false, std::nullopt, "The input value is invalid."},
      {"", true, std::nullopt, nullptr},
  };
  for (const auto& [typed, taken, written, warning] : cases) {
    camera.targetWrites.clear();
    camera.warnings.clear();
    EXPECT_EQ(page.EnterTarget(typed), taken) << typed;
    EXPECT_EQ(camera.targetWrites, written ? std::vector{*written} : std::vector<int>{}) << typed;
    EXPECT_EQ(camera.warnings, warning ? std::vector<std::string>{warning} : std::vector<std::string>{}) << typed;
  }

  // Without a range of its own the camera takes -50.0 to 40.0; with the cooler off nothing is taken.
  camera.options.erase(kOptionCoolerTargetRange);
  // No event is raised after the option is erased, so the page has to look up the range at the
  // time of entry.
  page.EnterTarget("-60");
  EXPECT_EQ(camera.warnings.back(), "The input value is out of range [-50.0, 40.0].");
  camera.cooler = false;
  camera.targetWrites.clear();
  EXPECT_TRUE(page.EnterTarget("-20"));
  EXPECT_TRUE(camera.targetWrites.empty());
}

TEST(CoolPage, SwitchesTheCoolerAndFollowsTheFan) {
  FakeSensor camera = CooledCamera();
  camera.cooler = false;
  CoolPage page(camera);
  page.OnEvent(kClosed);
  EXPECT_FALSE(page.RadiosEnabled());
  page.OnEvent(kOpened);
  EXPECT_EQ(page.Checked(), 1);
  EXPECT_FALSE(page.TargetEnabled());
  EXPECT_TRUE(page.Fan().enabled);
  EXPECT_EQ(page.Fan().max, 3);
  // Switching changes the fan inside the camera too, so the page must read the fan again after the
  // write to show 3.
  page.Switch(true);
  EXPECT_EQ(camera.cooler, true);
  EXPECT_TRUE(page.TargetEnabled());
  EXPECT_EQ(page.Fan().position, 3);  // the camera speeds its fan up with the cooler
  page.MoveFan(2);
  EXPECT_EQ(camera.fan, 2);
  page.Switch(false);
  EXPECT_FALSE(page.TargetEnabled());

  // A camera with a fan but no cooler.
  FakeSensor fanOnly;
  // Zero is still a reading, so this camera has a fan that is standing still. Its cooler has none,
  // which leaves both radios unchecked (-1) and makes Switch do nothing.
  fanOnly.fan = 0;
  CoolPage other(fanOnly);
  other.OnEvent(kOpened);
  EXPECT_FALSE(other.RadiosEnabled());
  EXPECT_FALSE(other.TargetEnabled());
  EXPECT_EQ(other.TargetText(), "");
  EXPECT_EQ(other.Checked(), -1);
  EXPECT_TRUE(other.Fan().enabled);
  other.Switch(true);
  EXPECT_FALSE(fanOnly.cooler.has_value());
  EXPECT_EQ(other.PowerText(), "");
}

TEST(HeatPage, ShowsAndSetsTheHeaterLevel) {
  FakeSensor camera;
  HeatPage page(camera);
  page.OnEvent(kOpened);
  EXPECT_FALSE(page.Heater().enabled);
  camera.options[kOptionHeaterMax] = 10;
  camera.options[kOptionHeater] = 4;
  page.OnEvent(kOpened);
  EXPECT_TRUE(page.Heater().enabled);
  EXPECT_EQ(page.Heater().max, 10);
  EXPECT_EQ(page.Heater().position, 4);
  page.Move(7);
  EXPECT_EQ(camera.options[kOptionHeater], 7);
  // The fake itself still says it is open; the event alone must stop the page from writing.
  page.OnEvent(kClosed);
  page.Move(1);
  EXPECT_EQ(camera.options[kOptionHeater], 7);
}

TEST(StatusPage, ShowsTheCountsEverySecondAndEmptiesThemOnClose) {
  FakeSensor camera;
  StatusPage page(camera);
  page.OnEvent(kClosed);
  page.Tick();
  EXPECT_EQ(page.Lines(), (std::array<std::string, 3>{}));
  // 25 frames in 2500 ms make 10.0 a second, and 1234 is the running total. Later a period of 0
  // allows no division, so the old rate stays while the total moves on to 1300.
  camera.frameRate = FrameCounts{25, 2500, 1234};
  camera.temperature = -53;
  page.Tick();
  EXPECT_EQ(page.Lines(),
            (std::array<std::string, 3>{"Total Frames: 1234", "Frame Rate: 10.0", "Current Temperature: -5.3"}));
  // A period of nothing and a temperature that cannot be read keep what was shown.
  camera.frameRate = FrameCounts{0, 0, 1300};
  camera.temperature.reset();
  page.Tick();
  EXPECT_EQ(page.Lines()[0], "Total Frames: 1300");
  EXPECT_EQ(page.Lines()[1], "Frame Rate: 10.0");
  EXPECT_EQ(page.Lines()[2], "Current Temperature: -5.3");
  page.OnEvent(kClosed);
  EXPECT_EQ(page.Lines(), (std::array<std::string, 3>{}));
}

}  // namespace
}  // namespace orvex::pages
