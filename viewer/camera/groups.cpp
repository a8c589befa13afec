#include <array>

#include "include/orvex/options.h"
#include "viewer/camera/camera_group.h"
#include "viewer/camera/sdk_groups.h"

namespace skylarq::camera {
namespace {
constexpr bool Always(const CameraTraits&) { return true; }
constexpr bool Colour(const CameraTraits& traits) { return traits.colour; }
constexpr bool Cooled(const CameraTraits& traits) { return traits.cooler || traits.fan; }
constexpr bool HasPresets(const CameraTraits& traits) { return traits.presets; }
constexpr bool HasBlackBalance(const CameraTraits& traits) { return traits.blackBalance; }

constexpr GroupSpec kSdkGroups[] = {
    {GroupId::Capture, "", "ids_capres", Always, MakeCaptureGroup},
    {GroupId::Exposure, "", "ids_expandgain", Always, MakeExposureGroup},
    {GroupId::WhiteBalance, "whitebalance", "ids_whitebalance", Colour, MakeWhiteBalanceGroup},
    {GroupId::BlackBalance, "blackbalance", "ids_blackbalance", HasBlackBalance, MakeBlackBalanceGroup},
    {GroupId::ColourAdjust, "coloradjust", "ids_coloradjust", Always, MakeColourGroup},
    {GroupId::Flip, "flip", "ids_flip", Always, MakeFlipGroup},
    {GroupId::Roi, "roi", "ids_roi", Always, MakeRoiGroup},
    {GroupId::Histogram, "histogram", "ids_histogram", Always, MakeLevelsGroup},
    {GroupId::Cool, "cool", "ids_cool", Cooled, MakeCoolGroup},
    {GroupId::Preset, "preset", "ids_preset", HasPresets, MakePresetGroup},
};

}  // namespace

CameraTraits CameraTraits::Probe(orvex::ICam& camera, const kavrel::DeviceInfo& device) {
  CameraTraits traits;
  traits.modelFlags = device.model ? device.model->flags : 0;
  traits.colour = !(traits.modelFlags & ORVEX_FLAG_MONO);
  int temperature = 0, tint = 0;
  traits.rgbGain = traits.colour && camera.get_TempTint(&temperature, &tint) == ORVEX_E_NOTIMPL;
  // A cooler that cannot be switched is no setting; the group still shows a fan.
  traits.cooler = (traits.modelFlags & ORVEX_FLAG_TEC_SWITCHABLE) != 0;
  traits.fan = (traits.modelFlags & ORVEX_FLAG_FAN) != 0;
  traits.trigger = (traits.modelFlags & ORVEX_FLAGS_TRIGGER) != 0;
  traits.ioLines = device.model ? device.model->ioLineCount : 0;
  traits.presets = orvex::Query<orvex::IPreset>(camera) != nullptr;
  std::array<unsigned short, 3> offsets{};
  traits.blackBalance = camera.get_BlackBalance(offsets.data()) >= 0;
  traits.maxBitDepth = std::max<int>(camera.get_MaxBitDepth(), 8);
  return traits;
}

std::span<const GroupSpec> SdkGroups() { return kSdkGroups; }

}  // namespace skylarq::camera
