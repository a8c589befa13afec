#pragma once

#include "sdk/base/geometry.h"
#include "sdk/device/device_host.h"
#include "sdk/gige/wire/discovery_record.h"

namespace orvex::gige {

/// The frame rates that a camera's record allows with the current settings. Where the record lacks a number to divide
/// by, the rate is 0.
struct FrameTiming {
  uint32_t MaxFrameRate() const;
  uint32_t MinFrameRate() const;
  uint32_t gige_line_length() const;
  uint32_t gige_pixel_clock() const;
  /// The lists of the resolution's low-noise mode, or null.
  const ModeLists* LowNoiseLists() const;

  const DiscoveryRecord& camera;
  const Resolution& resolution;
  DeviceSettings settings;
  Rect roi;
};

}  // namespace orvex::gige
