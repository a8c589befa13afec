#pragma once

#include "viewer/camera/camera_group.h"

namespace skylarq::camera {

class SliderRow;

// The groups of SDK cameras, one file each; the table in groups.cpp orders them.

CameraGroup* MakeCaptureGroup(const GroupContext& context);
CameraGroup* MakeExposureGroup(const GroupContext& context);
CameraGroup* MakeWhiteBalanceGroup(const GroupContext& context);
CameraGroup* MakeBlackBalanceGroup(const GroupContext& context);
CameraGroup* MakeColourGroup(const GroupContext& context);
CameraGroup* MakeFlipGroup(const GroupContext& context);
CameraGroup* MakeRoiGroup(const GroupContext& context);
CameraGroup* MakeLevelsGroup(const GroupContext& context);
CameraGroup* MakeCoolGroup(const GroupContext& context);
CameraGroup* MakePresetGroup(const GroupContext& context);
// Of nosepiece_group.cpp; it serves every kind of camera.
CameraGroup* MakeNosepieceGroup(const GroupContext& context);
CameraGroup* MakeWheelGroup(const GroupContext& context);
CameraGroup* MakeFormatGroup(const GroupContext& context);
CameraGroup* MakePseudoColourGroup(const GroupContext& context);
CameraGroup* MakeLiveStackGroup(const GroupContext& context);
// Of geometry_groups.cpp.
CameraGroup* MakeRotateGroup(const GroupContext& context);
CameraGroup* MakeDigitalBinGroup(const GroupContext& context);
CameraGroup* MakeHardwareBinGroup(const GroupContext& context);
// Of sensor_groups.cpp: the ends "Off" and "High" of a level that starts at nothing: a lamp, a fan, a heater.
void ShowOffToHighEnds(SliderRow& row);
// Of sensor_groups.cpp: the caption of the sensor's low-noise mode, which network cameras show too.
QString LowNoiseCaption();
// Of correction_group.cpp.
CameraGroup* MakeDarkFieldGroup(const GroupContext& context);
CameraGroup* MakeFlatFieldGroup(const GroupContext& context);
CameraGroup* MakeFixedPatternGroup(const GroupContext& context);
// Of sensor_groups.cpp.
CameraGroup* MakeBlackLevelGroup(const GroupContext& context);
CameraGroup* MakeCdsGroup(const GroupContext& context);
CameraGroup* MakeAntiBloomingGroup(const GroupContext& context);
CameraGroup* MakeVoltageBiasGroup(const GroupContext& context);
CameraGroup* MakeDynamicDefectGroup(const GroupContext& context);
CameraGroup* MakeHdrGroup(const GroupContext& context);
CameraGroup* MakeHardwareDefectGroup(const GroupContext& context);
CameraGroup* MakeLaneGroup(const GroupContext& context);
CameraGroup* MakeShutterGroup(const GroupContext& context);
CameraGroup* MakeSharpenGroup(const GroupContext& context);
CameraGroup* MakeDenoiseGroup(const GroupContext& context);
CameraGroup* MakeOverclockGroup(const GroupContext& context);
CameraGroup* MakeHeatGroup(const GroupContext& context);
CameraGroup* MakeConversionGainGroup(const GroupContext& context);
CameraGroup* MakePowerGroup(const GroupContext& context);
CameraGroup* MakeColourModeGroup(const GroupContext& context);
CameraGroup* MakeSamplingGroup(const GroupContext& context);
CameraGroup* MakeReadoutGroup(const GroupContext& context);
CameraGroup* MakeLightSourceGroup(const GroupContext& context);
CameraGroup* MakeMiscGroup(const GroupContext& context);

// Of frame_rate_group.cpp.
CameraGroup* MakeFrameRateGroup(const GroupContext& context);
// Of the groups of network cameras and UVC devices, in files of their own.
CameraGroup* MakeBitRateGroup(const GroupContext& context);
CameraGroup* MakeCodecGroup(const GroupContext& context);
CameraGroup* MakeVideoFormatGroup(const GroupContext& context);
CameraGroup* MakeNetPowerGroup(const GroupContext& context);
CameraGroup* MakeDeviceColourModeGroup(const GroupContext& context);
CameraGroup* MakeDeviceLightSourceGroup(const GroupContext& context);
// Of uvc_groups.cpp: the frequency of the light over Video4Linux, for the families' devices too.
CameraGroup* MakeUvcPowerGroup(const GroupContext& context);
// Of device_groups.cpp: fbs and his devices keep the mains frequency in a value of their own, the others in the
// driver's control.
CameraGroup* MakeFamilyPowerGroup(const GroupContext& context);

// Of lens_groups.cpp; they serve every kind of camera.
CameraGroup* MakeLensGroup(const GroupContext& context);
/// Whether the camera has a lens of that kind; with `Lens::None`, whether it has any of the motorised lenses.
template <CameraTraits::Lens kind>
constexpr bool HasLens(const CameraTraits& traits) {
  return kind == CameraTraits::Lens::None ? traits.lens != kind : traits.lens == kind;
}

}  // namespace skylarq::camera
