#pragma once

#include "viewer/libs/kavrel/source.h"
#include "viewer/libs/kavrel/v4l2_device.h"

namespace skylarq::kavrel {

/// The Video4Linux capture devices.
SourceProvider V4l2Provider();

/// Whether every picture format that the device lists is grey: a monochrome camera. False when it lists none.
bool IsGreyDevice(V4l2Device& device);

/// A source over an open device. It flips its frames itself, so that flipping works with every device.
OpenResult OpenV4l2Source(const DeviceInfo& info, std::unique_ptr<V4l2Device> device);

}  // namespace skylarq::kavrel
