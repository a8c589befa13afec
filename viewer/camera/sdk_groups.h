#pragma once

#include "viewer/camera/camera_group.h"

namespace skylarq::camera {

// The groups of SDK cameras that live in files of their own; the table in groups.cpp orders them all.

CameraGroup* MakeRoiGroup(const GroupContext& context);
CameraGroup* MakeBlackBalanceGroup(const GroupContext& context);

}  // namespace skylarq::camera
