#pragma once

#include <memory>
#include <string_view>

#include "sdk/device/cam.h"

namespace orvex {

/// Builds the driver that serves `model`'s code, without touching the device; null when there is none. `model` and
/// `config` must outlive it.
std::unique_ptr<Cam> MakeUsbDevice(const Model& model, std::string_view id, const Implcfg& config);

}  // namespace orvex
