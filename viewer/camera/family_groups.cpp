/*
 * Finds out what a camera of the Fbs, His or Sam family can do and lists the settings groups that
 * may be shown for it. CameraTraits::Probe asks the device and fills the traits; the rows of
 * kFamilyGroups then pair a test on those traits with a function that builds the group, and
 * FamilyGroups hands that table out. The colour, misc and flip groups built here fill themselves
 * in their constructors, from the device, table and row lists inherited from FamilyGroup.
 */
#include <linux/videodev2.h>

#include <optional>

#include "viewer/camera/camera_group.h"
#include "viewer/camera/control.h"
#include "viewer/camera/family_group.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/lens_drives.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/camera/slider_row.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq::camera {

using family_detail::FamilyDevice;
using family_detail::FamilyGroup;
using family_detail::IsOlderHis;
using family_detail::MakeFamilyExposureGroup;
using family_detail::MakeFamilyWhiteBalanceGroup;
using family_detail::MakeHisPresetGroup;
using family_detail::TableOf;
using family_detail::UvcFamily;

namespace {

// Picture adjustments whose rows differ by family, so the constructor decides once which sliders
// exist.
class FamilyColourGroup final : public FamilyGroup {
 public:
  explicit FamilyColourGroup(const GroupContext& context) : FamilyGroup(context) {
    using namespace kavrel;
    // Hue, saturation and brightness mean nothing to a grey picture.
    const auto colourOnly = [colour = context.traits.colour](SliderRow* row) {
      // A grey camera keeps the row but cannot move it. The pointer is tested first, as there may
      // be no row to disable.
      if (row && !colour) row->setEnabled(false);
    };
    switch (device_.Family()) {
      case UvcFamily::Fbs:
        // The numbers are minimum, maximum and default: saturation runs from 0 to 15 and starts at
        // 8.
        AddRow("ids_saturation", fbs::kSaturation, {0, 15, 8});
        AddRow("ids_contrast", fbs::kContrast, {0, 15, 8});
        AddRow("ids_gamma", fbs::kGamma, {0, 63, 32});
        break;
      case UvcFamily::His:
        // Hue needs a newer device and a range with room to move: one told as 0 to 0 gets no
        // slider.
        if (const auto hue = device_.Range(his::kHue); hue && hue->minimum < hue->maximum && !IsOlderHis(device_)) {
          colourOnly(AddRow("ids_hue", his::kHue));
        }
        colourOnly(AddRow("ids_saturation", his::kSaturation));
        if (!IsOlderHis(device_)) colourOnly(AddRow("ids_brightness", his::kBrightness));
        AddRow("ids_contrast", his::kContrast);
        AddRow("ids_gamma", his::kGamma);
        AddRow("ids_sharpness", his::kSharpness);
        break;
      case UvcFamily::Sam:
        // Sam devices adjust their colours through the standard controls.
        if (!context.v4l2) break;
        // These controls dereference context.v4l2, hence the early break without it; the group
        // then holds no sliders, just the default button.
        colourOnly(AddRow("ids_hue", V4l2Control(*context.v4l2, V4L2_CID_HUE)));
        colourOnly(AddRow("ids_saturation", V4l2Control(*context.v4l2, V4L2_CID_SATURATION)));
        colourOnly(AddRow("ids_brightness", V4l2Control(*context.v4l2, V4L2_CID_BRIGHTNESS)));
        AddRow("ids_contrast", V4l2Control(*context.v4l2, V4L2_CID_CONTRAST));
        AddRow("ids_gamma", V4l2Control(*context.v4l2, V4L2_CID_GAMMA));
        break;
    }
    AddDefaultButton();
  }
};

/// Sharpness and denoise where the colour group does not have them, and the negative that the viewer makes of the
/// frames. Fbs devices count both in eight steps and tell no ranges.
class FamilyMiscGroup final : public FamilyGroup {
 public:
  explicit FamilyMiscGroup(const GroupContext& context) : FamilyGroup(context) {
    constexpr Range kFbsSharpness{0, 7, 3};
    constexpr Range kFbsDenoise{0, 7, 5};
    switch (device_.Family()) {
      case UvcFamily::Fbs:
        AddRow("ids_sharpness", kavrel::fbs::kSharpness, kFbsSharpness);
        AddRow("ids_den", kavrel::fbs::kDenoise, kFbsDenoise);
        break;
      case UvcFamily::His: AddRow("ids_den", kavrel::his::kDenoise); break;
      case UvcFamily::Sam:
        // Only a sharpness that is the user's alone: one the device may also set itself is left to it.
        if (context.v4l2 && V4l2ControlModes(*context.v4l2, V4L2_CID_SHARPNESS).capabilities == kV4l2Manual) {
          AddRow("ids_sharpness", V4l2Control(*context.v4l2, V4L2_CID_SHARPNESS));
        }
        break;
    }
    if (device_.Family() != UvcFamily::Fbs) {
      // The lambdas below capture this reference and not the group, so the device must outlive the
      // check row.
      FamilyDevice& device = device_;
      negative_ =
          new CheckRow(Tr("ids_negative"),
                       Control(
                           kSwitchRange, [&device]() -> std::optional<int64_t> { return device.IsNegative() ? 1 : 0; },
                           [&device](int64_t on) {
                             // Any value but 0 switches the negative on; the getter gives back
                             // only 0 or 1.
                             device.SetNegative(on != 0);
                             return ORVEX_S_OK;
                           }),
                       0, 1, {});
      // This row is built by hand, so it must also be entered in the shared list and the layout by
      // hand.
      boxes_.push_back(negative_);
      layout_->addWidget(negative_);
    }
    // A button of its own, because the defaults here include switching the negative off as well as
    // resetting the sliders.
    auto* defaults = Button("ids_default", this);
    connect(defaults, &QPushButton::clicked, this, [this] {
      for (SliderRow* row : rows_) row->Reset();
      if (negative_) negative_->setChecked(false);
      Refresh();
    });
    layout_->addLayout(ButtonRow({defaults}));
  }

 private:
  // Stays null on Fbs devices, which get no such box, so the default button tests it before use.
  CheckRow* negative_ = nullptr;
};

// Two boxes on the flip properties named by the family's table, so no switch on the family is
// needed.
class FamilyFlipGroup final : public FamilyGroup {
 public:
  explicit FamilyFlipGroup(const GroupContext& context) : FamilyGroup(context) {
    AddBox("ids_fliphorizontal", table_.flipHorizontal);
    AddBox("ids_flipvertical", table_.flipVertical);
  }

  void OnCameraEvent(unsigned code) override {
    // The code is a set of bits: a flip reported together with other changes still refreshes, and
    // codes without this bit are ignored.
    if (code & kavrel::kFlipChanged) Refresh();
  }
};

// Wraps a constructor in a plain function, whose address can stand in the constexpr table beside
// the other factories.
template <typename T>
CameraGroup* Make(const GroupContext& context) {
  return new T(context);
}

// These tests read only the traits that Probe has gathered, so choosing groups causes no traffic
// with the device.
constexpr bool Always(const CameraTraits&) { return true; }
constexpr bool HasWhiteBalance(const CameraTraits& traits) { return traits.whiteBalance; }
constexpr bool HasPresets(const CameraTraits& traits) { return traits.presets; }
constexpr bool HasLevels(const CameraTraits& traits) { return traits.levels; }
constexpr bool Colour(const CameraTraits& traits) { return traits.colour; }
constexpr bool HasCodec(const CameraTraits& traits) { return traits.codec; }
// For these cameras the bandwidth trait stands for the bit rate: Probe sets it from the range of
// kBitRate.
constexpr bool HasBitRate(const CameraTraits& traits) { return traits.bandwidth; }
constexpr bool HasLightSource(const CameraTraits& traits) { return traits.lightSource; }
// Goes by layout, not family: a His device that FamilyLayout places under Nxp is left out.
constexpr bool IsSamOrHis(const CameraTraits& traits) {
  return traits.layout == Layout::Sam || traits.layout == Layout::His;
}

/// The devices that tell it so in their path stream more than one compression.
constexpr QLatin1StringView kHisWithCodecs("vid_a547");

Layout FamilyLayout(FamilyDevice& device) {
  switch (device.Family()) {
    case UvcFamily::Fbs: return Layout::Fbs;
    case UvcFamily::Sam: return Layout::Sam;
    case UvcFamily::His: break;
  }
  const std::optional<int> generation = device.Get(kavrel::his::kGeneration);
  // A generation that cannot be read counts as Nxp, which also keeps bit rate, light source and
  // codec off in Probe.
  return generation && *generation >= kavrel::his::kNewerGeneration ? Layout::His : Layout::Nxp;
}

constexpr GroupSpec kFamilyGroups[] = {
    {GroupId::Exposure, "", "ids_expandgain", Always, MakeFamilyExposureGroup},
    {GroupId::Focus, "focus", "ids_af", HasLens<CameraTraits::Lens::None>, MakeLensGroup},
    {GroupId::WhiteBalance, "whitebalance", "ids_whitebalance", HasWhiteBalance, MakeFamilyWhiteBalanceGroup},
    {GroupId::ColourAdjust, "coloradjust", "ids_coloradjust", Always, Make<FamilyColourGroup>},
    {GroupId::Power, "power", "ids_power", Always, MakeFamilyPowerGroup},
    {GroupId::ColourMode, "color", "ids_colorgray", Colour, MakeDeviceColourModeGroup},
    {GroupId::Codec, "codec", "ids_codec", HasCodec, MakeCodecGroup},
    {GroupId::Flip, "flip", "ids_flip", Always, Make<FamilyFlipGroup>},
    {GroupId::Histogram, "histogram", "ids_histogram", HasLevels, MakeLevelsGroup},
    {GroupId::DarkField, "dfc", "ids_dfc", Always, MakeDarkFieldGroup},
    {GroupId::FlatField, "ffc", "ids_ffc", IsSamOrHis, MakeFlatFieldGroup},
    {GroupId::Bandwidth, "bps", "ids_bitrategroup", HasBitRate, MakeBitRateGroup},
    {GroupId::LightSource, "lightsource", "ids_lightsource", HasLightSource, MakeDeviceLightSourceGroup},
    {GroupId::Misc, "misc", "ids_misc", Always, Make<FamilyMiscGroup>},
    {GroupId::Preset, "preset", "ids_preset", HasPresets, MakeHisPresetGroup},
};

}  // namespace

CameraTraits CameraTraits::Probe(FamilyDevice& device, kavrel::Source& source) {
  CameraTraits traits;
  // Must be set before the switch below, whose His case reads it.
  traits.layout = FamilyLayout(device);
  traits.colour = !device.IsGrey();
  // Being able to read the balance mode is the test, whatever its value; a grey camera is not even
  // asked.
  traits.whiteBalance = traits.colour && device.Get(TableOf(device.Family()).balanceMode).has_value();
  traits.presets = device.Family() == UvcFamily::His;
  traits.levels = device.Family() == UvcFamily::Sam;
  traits.lens = LensOf(device);
  const auto spans = [&device](unsigned id) {
    const std::optional<kavrel::PropertyRange> range = device.Range(id);
    // A missing range, or one whose ends are equal, leaves nothing to adjust.
    return range && range->minimum < range->maximum;
  };
  switch (device.Family()) {
    case UvcFamily::His:
      traits.greySwitch = device.Get(kavrel::his::kGrey).has_value();
      traits.bandwidth = traits.layout == Layout::His && spans(kavrel::his::kBitRate);
      traits.lightSource = traits.layout == Layout::His && spans(kavrel::his::kLightSource);
      traits.codec = traits.layout == Layout::His && source.Info().id.contains(kHisWithCodecs);
      break;
    case UvcFamily::Sam:
      // Any range told is enough here, even one with equal ends, unlike the stricter test for His
      // devices.
      traits.lightSource = device.Range(kavrel::sam::kLightSource).has_value();
      // With a single codec there is nothing to choose.
      traits.codec = source.Codecs().size() >= 2;
      break;
    case UvcFamily::Fbs: break;
  }
  return traits;
}

// The span does not own the rows; it stays valid because the table has static storage.
std::span<const GroupSpec> FamilyGroups() { return kFamilyGroups; }

}  // namespace skylarq::camera
