/*
 * Checks two pages that show camera options as sliders, check boxes and lists. On opening, a page
 * reads which options the fake camera has and enables its controls to match; a later choice is
 * written back as an option value. List positions and option values differ, so both directions of
 * the mapping are tested, as are controls that must do nothing.
 */
#include "pages/misc_pages.h"

#include <gtest/gtest.h>

#include "tests/pages/fake_sensor.h"

namespace orvex::pages {
namespace {

TEST(CdsPage, WritesTheDefaultWithoutMovingTheSlider) {
  FakeSensor camera;
  camera.capabilities = {{"maxCDS", 7}, {"defCDS", 2}};
  camera.options[kOptionCds] = 5;
  CdsPage page(camera);
  page.OnEvent(kOpened);
  EXPECT_EQ(page.MaxText(), "7");
  EXPECT_EQ(page.Slider().max, 7);
  EXPECT_EQ(page.Slider().position, 5);
  page.Defaults();
  EXPECT_EQ(camera.options[kOptionCds], 2);
  // The text follows the value written while the slider stays at 5, so the two differ on purpose
  // after Defaults.
  EXPECT_EQ(page.ValueText(), "2");
  EXPECT_EQ(page.Slider().position, 5);
  page.Disable();
  EXPECT_EQ(camera.options[kOptionCds], 0);
  EXPECT_EQ(page.ValueText(), "0");
  page.Move(6);
  EXPECT_EQ(camera.options[kOptionCds], 6);
  EXPECT_EQ(page.ValueText(), "6");
}

TEST(MiscPage, ColourCameraSetsItsProcessingAndSwitches) {
  FakeSensor camera;
  // This flag gives the shutter list its second item, "Global Reset".
  camera.flags = Flag(38);
  camera.options = {{kOptionLowNoise, 1},  {kOptionAntiShutter, 0}, {kOptionDemosaic, 3},
                    {kOptionToneCurve, 1}, {kOptionShutterMode, 1}, {kOptionReadoutMode, 1}};
  camera.negative = true;
  MiscPage page(camera);
  // A page may be told of a closed camera before it has ever seen an open one.
  page.OnEvent(kClosed);
  page.OnEvent(kOpened);
  using Box = MiscPage::Box;
  EXPECT_TRUE(page.State(Box::LowNoise).checked);
  EXPECT_FALSE(page.State(Box::LowPower).enabled);  // the camera lacks it
  EXPECT_TRUE(page.State(Box::Negative).checked);
  EXPECT_TRUE(page.State(Box::AntiShutter).enabled);
  EXPECT_EQ(page.Demosaic().items.size(), 4u);
  // Method 3 happens to be item 3, but the order is not that of the values: item 1 stands for
  // method 4 and item 2 for method 1.
  EXPECT_EQ(page.Demosaic().selected, 3);
  EXPECT_EQ(page.ToneMapping().selected, 1);
  EXPECT_EQ(page.Shutter().items, (std::vector<std::string>{"Rolling Shutter", "Global Reset"}));
  EXPECT_EQ(page.Shutter().selected, 1);
  EXPECT_TRUE(page.Readout().enabled);
  EXPECT_EQ(page.Readout().selected, 1);

  page.Check(Box::LowNoise, false);
  EXPECT_EQ(camera.options[kOptionLowNoise], 0);
  // Other pages depend on this option, so its change is announced as well as written.
  EXPECT_EQ(camera.announced, std::vector{kLowNoiseChanged});
  page.Check(Box::Negative, false);
  EXPECT_EQ(camera.negative, false);
  page.Check(Box::LowPower, true);
  // Looks the key up with count, since operator[] would insert the option and hide the result.
  EXPECT_FALSE(camera.options.count(kOptionLowPower));
  const struct {
    int item;
    int curve;
  } tones[] = {{0, 2}, {1, 1}, {2, 0}};
  // The items run against the curve values: item 0 writes 2, item 1 writes 1 and item 2 writes 0.
  for (const auto& [item, curve] : tones) {
    page.SelectToneMapping(item);
    EXPECT_EQ(camera.options[kOptionToneCurve], curve) << item;
  }
  page.SelectDemosaic(1);
  EXPECT_EQ(camera.options[kOptionDemosaic], 4);
  page.SelectShutter(0);
  EXPECT_EQ(camera.options[kOptionShutterMode], 0);
  page.SelectReadout(0);
  EXPECT_EQ(camera.options[kOptionReadoutMode], 0);
}

TEST(MiscPage, ShowsTheItemOfTheCamerasValueAndTheFirstForAValueItDoesNotList) {
  const struct {
    int curve;
    int method;
    int toneItem;
    int demosaicItem;
  } kCases[] = {{2, 0, 0, 0}, {1, 4, 1, 1}, {0, 1, 2, 2}, {7, 9, 0, 0}};
  for (const auto& [curve, method, toneItem, demosaicItem] : kCases) {
    FakeSensor camera;
    camera.options = {{kOptionToneCurve, curve}, {kOptionDemosaic, method}};
    MiscPage page(camera);
    page.OnEvent(kOpened);
    EXPECT_EQ(page.ToneMapping().selected, toneItem) << curve;
    EXPECT_EQ(page.Demosaic().selected, demosaicItem) << method;
  }
}

TEST(MiscPage, MonoCameraWithoutModesOffersWhatItHas) {
  // The first element names std::pair to fix the element type, which lets the second be a plain
  // braced list.
  for (const auto& [flags, shutter] : {std::pair{Flag(36), "Global Shutter"}, {uint64_t{0}, "Rolling Shutter"}}) {
    FakeSensor camera;
    camera.mono = true;
    camera.flags = flags;
    camera.options = {{kOptionDemosaic, 1}, {kOptionToneCurve, 1}};
    MiscPage page(camera);
    page.OnEvent(kOpened);
    // The camera does hold a demosaic method and a tone curve, but a mono camera offers neither:
    // one list shows "NA" and the other "Disable", both disabled.
    EXPECT_EQ(page.Demosaic().items, std::vector<std::string>{"NA"});
    EXPECT_FALSE(page.Demosaic().enabled);
    EXPECT_FALSE(page.ToneMapping().enabled);
    EXPECT_EQ(page.ToneMapping().items[static_cast<size_t>(page.ToneMapping().selected)], "Disable");
    EXPECT_EQ(page.Shutter().items, std::vector<std::string>{shutter});
    EXPECT_FALSE(page.Readout().enabled);
    // Clears what opening the page may have written, so that the check below sees the selections
    // alone.
    camera.writes.clear();
    page.SelectDemosaic(0);
    page.SelectToneMapping(0);
    page.SelectShutter(0);
    page.SelectReadout(1);
    // A selection on a disabled list, or in a shutter list of one item, must not reach the camera.
    EXPECT_TRUE(camera.writes.empty());
  }
}

}  // namespace
}  // namespace orvex::pages
