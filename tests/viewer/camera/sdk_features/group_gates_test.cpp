// Which groups the pane shows for each simulated camera, and in which order: what the model flags, the layout and the
// options that the camera knows decide.

#include "include/orvex/options.h"
#include "tests/viewer/camera/sdk_features/sdk_feature_test.h"
#include "viewer/camera/control.h"
#include "viewer/camera/slider_row.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq::camera {
namespace {

using enum GroupId;

struct Gates {
  const char* model;
  std::vector<GroupId> groups;
};

// The filter wheel beside them shows its group for every camera.
const Gates kGates[] = {
    // Colour, ten bits beside eight, a black level: the choice of depth, the colour groups and the black level.
    {"Orvex M22",
     {Capture,    Exposure,     WhiteBalance,  BlackBalance, ColourAdjust, BitDepth,  Power,       FrameRate,
      ColourMode, Flip,         Rotate,        Roi,          DigitalBin,   Histogram, BlackLevel,  DarkField,
      FlatField,  FixedPattern, DynamicDefect, Sharpen,      PseudoColour, Misc,      FilterWheel, Preset}},
    // A monochrome trigger camera with two gains, a cooler and a heater; its capture group holds the exposure.
    {"Orvex M09",
     {Capture, BlackBalance, ColourAdjust, BitDepth,       Power,        FrameRate, Flip,         Rotate,
      Roi,     DigitalBin,   Histogram,    ConversionGain, DarkField,    FlatField, FixedPattern, DynamicDefect,
      Cool,    Heat,         Sharpen,      Denoise,        PseudoColour, Misc,      FilterWheel,  Preset}},
    // Three deep formats: a list of formats; the sensor reads out in two ways and corrects its defects itself,
    // which a trigger camera shows between the fixed pattern and the dynamic defects.
    {"Orvex M63",
     {Capture,        BlackBalance,  ColourAdjust, PixelFormat, Power,          FrameRate, Flip,      Rotate,
      Readout,        Roi,           DigitalBin,   Histogram,   ConversionGain, DarkField, FlatField, FixedPattern,
      HardwareDefect, DynamicDefect, Cool,         Sharpen,     Denoise,        Cds,       Shutter,   PseudoColour,
      Misc,           FilterWheel,   Preset}},
    // Eight and twelve bits and one HDR format that it lists: the three choices, in the place of the list.
    {"Orvex M66",
     {Capture,    BlackBalance, ColourAdjust,   PixelFormat, Power,        FrameRate, Flip,         Rotate,        Roi,
      DigitalBin, Histogram,    ConversionGain, Hdr,         DarkField,    FlatField, FixedPattern, DynamicDefect, Cool,
      Heat,       Sharpen,      Denoise,        Shutter,     PseudoColour, Misc,      FilterWheel,  Preset}},
};

using GroupGatesTest = SdkFeatureTest;

TEST_F(GroupGatesTest, EachCameraShowsItsGroupsInTheirOrder) {
  for (const Gates& gates : kGates) {
    Open(gates.model);
    EXPECT_EQ(Ids(), gates.groups) << gates.model;
  }
}

TEST_F(GroupGatesTest, ATriggerCameraWithoutAGainOfItsOwnShowsNoneAndLeavesItsTimeToAutomaticExposure) {
  Open("Orvex M63");
  ASSERT_EQ(Camera().query_Capability("issupportgain"), 0);
  GroupSection& capture = Group(GroupId::Capture);
  const auto row = [&](const QString& caption) {
    const auto rows = capture.findChildren<SliderRow*>();
    const auto found = std::ranges::find(rows, caption, [](SliderRow* one) { return one->Slider().accessibleName(); });
    return found == rows.end() ? nullptr : *found;
  };
  ASSERT_TRUE(row(Tr("ids_gain")) && row(Tr("ids_exposuretime")));
  EXPECT_FALSE(row(Tr("ids_gain"))->isVisibleTo(&capture));
  for (const int automatic : {1, 0}) {
    Camera().put_AutoExpoEnable(automatic);
    Pane().ReloadAll();
    EXPECT_EQ(row(Tr("ids_exposuretime"))->isEnabled(), automatic == 0);
  }
}

TEST_F(GroupGatesTest, AnOptionIsThereWhenTheCameraKnowsItAlsoWhereItCannotBeRead) {
  Open("Orvex M22");
  // Written only: there, with nothing to show, and it takes what is written.
  const Control written = SdkOption(Camera(), ORVEX_OPTION_DEFECT_SOFTWARE, {0, 1, 0});
  EXPECT_TRUE(written.Exists());
  EXPECT_FALSE(written.Get());
  EXPECT_GE(written.Set(1), 0);
  // What the model lacks is not there.
  EXPECT_FALSE(SdkOption(Camera(), ORVEX_OPTION_HEAT, {0, 4, 0}).Exists());
  EXPECT_FALSE(SdkOptionField(Camera(), ORVEX_OPTION_HDR_KB, 0, 16, {0, 100, 0}).Exists());
  Open("Orvex M58");
  EXPECT_TRUE(SdkOption(Camera(), ORVEX_OPTION_HEAT, {0, 4, 0}).Exists());
}

}  // namespace
}  // namespace skylarq::camera
