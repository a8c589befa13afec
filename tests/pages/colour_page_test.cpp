/*
 * Checks ColourPage in its several kinds against a fake camera that keeps each colour value as a
 * list of numbers. The opened event fills the sliders from the camera; Move and Defaults write
 * back through the port, and the fake logs the order of those writes. The kind of page and whether
 * the camera is mono decide which sliders are live and which values may be sent. The continuous
 * interval is kept twice, as the camera's current setting and as a stored preference.
 */
#include "pages/colour_page.h"

#include <gtest/gtest.h>

#include <map>

#include "pages/camera_page.h"

namespace orvex::pages {
namespace {

class FakeColour final : public ColourPort {
 public:
  bool IsOpen() const override { return true; }
  bool IsMono() override { return mono; }
  std::optional<std::vector<int>> Read(ColourValue value) override {
    // A value without an entry reads as a failure. Saturation, brightness and contrast start that
    // way, so pages must cope with it.
    const auto found = values.find(value);
    if (found == values.end()) return std::nullopt;
    return found->second;
  }
  void Write(ColourValue value, std::span<const int> numbers) override {
    // Copies the numbers, because the span only borrows them from the caller for the length of the
    // call.
    values[value].assign(numbers.begin(), numbers.end());
    written.push_back(value);
  }
  void Once(ColourValue value) override { once.push_back(value); }
  std::optional<int> ContinuousInterval() override { return interval; }
  void SetContinuousInterval(int milliseconds) override { interval = milliseconds; }
  int StoredInterval() override { return stored; }
  void StoreInterval(int milliseconds) override { stored = milliseconds; }
  int BlackLevelMax() override { return blackMax; }

  bool mono = false;
  std::map<ColourValue, std::vector<int>> values{{ColourValue::Hue, {10}},
                                                 {ColourValue::Gamma, {20}},
                                                 {ColourValue::TempTint, {5000, 900}},
                                                 {ColourValue::BlackBalance, {1, 2, 3}}};
  std::vector<ColourValue> written;
  std::vector<ColourValue> once;
  int interval = 0;
  int stored = 1000;
  int blackMax = 4095;
};

TEST(ColourPage, AMonoCameraKeepsItsColourSlidersAtRestAndDefaultsSendOnlyWhatApplies) {
  FakeColour camera;
  camera.mono = true;
  ColourPage page(camera, ColourPageKind::Colour);
  page.OnEvent(kOpened);
  const auto& sliders = page.Sliders();
  EXPECT_FALSE(sliders[0].enabled);
  // A slider at rest stands at its default, here 128, and not at a camera reading.
  EXPECT_EQ(sliders[1].position, 128);
  EXPECT_TRUE(sliders[4].enabled);
  // Gamma is kept in hundredths: 20 shows as 0.20 and the default 100 as 1.00.
  EXPECT_EQ(sliders[4].text, "0.20");
  page.Move(0, 50);
  EXPECT_TRUE(camera.written.empty());
  page.Defaults();
  EXPECT_EQ(camera.written, (std::vector{ColourValue::Contrast, ColourValue::Gamma}));
  EXPECT_EQ(page.Sliders()[4].text, "1.00");
  EXPECT_EQ(camera.values[ColourValue::Gamma], std::vector{100});
}

TEST(ColourPage, EachGroupOfTheColourPageResetsItsOwnValuesAndAMonoCameraLeavesHueAlone) {
  const struct {
    ColourPageKind kind;
    bool mono;
    std::vector<ColourValue> defaults;
    bool firstEnabled;
  } cases[] = {
      {ColourPageKind::HueSaturation,
       false,
       {ColourValue::Hue, ColourValue::Saturation, ColourValue::Brightness},
       true},
      {ColourPageKind::HueSaturation, true, {}, false},
      {ColourPageKind::ContrastGamma, false, {ColourValue::Contrast, ColourValue::Gamma}, true},
      {ColourPageKind::ContrastGamma, true, {ColourValue::Contrast, ColourValue::Gamma}, true},
  };
  for (const auto& c : cases) {
    // Gives each case its own number in a failure message: twice the kind, plus one for a mono
    // camera.
    SCOPED_TRACE(static_cast<int>(c.kind) * 2 + c.mono);
    FakeColour camera;
    camera.mono = c.mono;
    ColourPage page(camera, c.kind);
    page.OnEvent(kOpened);
    EXPECT_EQ(page.Sliders().front().enabled, c.firstEnabled);
    page.Defaults();
    EXPECT_EQ(camera.written, c.defaults);
  }
}

TEST(ColourPage, WhiteBalanceSendsAllItsSlidersAndItsContinuousInterval) {
  FakeColour camera;
  ColourPage page(camera, ColourPageKind::TempTint);
  page.OnEvent(kOpened);
  EXPECT_EQ(page.Sliders()[0].text, "5000");
  // Both numbers form one value on the camera, so moving the tint slider sends the unchanged 5000
  // along with 1200.
  page.Move(1, 1200);
  EXPECT_EQ(camera.values[ColourValue::TempTint], (std::vector{5000, 1200}));
  page.CheckContinuous(true);
  EXPECT_EQ(camera.interval, 1000);
  // Continuous balance is on, so the new interval goes to the camera at once as well as into the
  // store.
  page.SetOptions(page.OptionsInterval(), 2500);
  EXPECT_EQ(camera.interval, 2500);
  EXPECT_EQ(camera.stored, 2500);
  page.Defaults();
  EXPECT_EQ(camera.interval, 0);
  // Defaults has switched continuous balance off, shown by the interval of 0. A new interval is
  // now only stored; sending it would switch the balance on again.
  page.SetOptions(page.OptionsInterval(), 4000);
  EXPECT_EQ(camera.interval, 0);
  EXPECT_EQ(camera.stored, 4000);
  EXPECT_EQ(camera.values[ColourValue::TempTint], (std::vector{6503, 1000}));
  // Both limits, 100 and 600000, are themselves valid. The leading std::pair gives the list its
  // element type, which the bare braces after it cannot do.
  for (const auto& [text, valid] : {std::pair{"99", false}, {"600001", false}, {"100", true}, {"600000", true}})
    EXPECT_EQ(ParseInterval(text).has_value(), valid) << text;
}

TEST(ColourPage, BlackBalanceFollowsTheCameraKindAndThePixelFormat) {
  FakeColour camera;
  ColourPage rgb(camera, ColourPageKind::BlackBalanceRgb);
  ColourPage mono(camera, ColourPageKind::BlackBalanceMono);
  rgb.OnEvent(kOpened);
  mono.OnEvent(kOpened);
  EXPECT_EQ(rgb.Sliders()[2].max, 4095);
  EXPECT_EQ(rgb.Sliders()[2].position, 3);
  EXPECT_FALSE(mono.Sliders()[0].enabled);
  // Has no effect, since the mono page is disabled on a colour camera. Had it written, the 2 and 3
  // expected below would be gone.
  mono.Move(0, 9);
  rgb.Move(0, 40);
  EXPECT_EQ(camera.values[ColourValue::BlackBalance], (std::vector{40, 2, 3}));
  camera.mono = true;
  mono.OnEvent(kOpened);
  // On a mono camera the one slider stands for all three channels, so 9 is written three times.
  mono.Move(0, 9);
  EXPECT_EQ(camera.values[ColourValue::BlackBalance], (std::vector{9, 9, 9}));
  // The bit depth counts only when the first argument is true: 12 bits give 2^12 - 1 = 4095,
  // otherwise the maximum is 255.
  EXPECT_EQ(BlackLevelMaximum(true, 12), 4095);
  EXPECT_EQ(BlackLevelMaximum(false, 12), 255);
  EXPECT_EQ(BlackLevelMaximum(true, 8), 255);
}

}  // namespace
}  // namespace orvex::pages
