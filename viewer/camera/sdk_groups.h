#pragma once

#include "viewer/camera/camera_group.h"

namespace skylarq::camera {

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

}  // namespace skylarq::camera
