#pragma once

// From a camera id to a camera object, which the caller ends with `ICam::Close`. Null means that the id names no
// camera; a device that is there but cannot be opened gives an object that reports so.

#include <string_view>

#include "include/orvex/icam.h"

namespace orvex {

/// An empty id, or a mode character alone, opens the first device.
ICam* OpenCamera(std::string_view id);

/// `index` is a position in the enumeration.
ICam* OpenByIndex(unsigned index);

/// `id` must name a device.
ICam* OpenImpl(std::string_view id);

/// Every form but a USB device's own id. `camId` is without mode character and parameters.
ICam* OpenOther(std::string_view camId, std::string_view param);

}  // namespace orvex
