#pragma once

#include <optional>

#include "sdk/usb/usb_link.h"

namespace orvex {

/// How an FPGA is made to lock on to its sensor's serial data link.
struct LinkTraining {
  uint16_t start;
  uint16_t state;
  uint16_t accept;
  uint16_t reset;
  uint16_t settleMs;  ///< From `start` to the first look at `state`.
  uint16_t resetMs;
  /// What some sensors must be told once the bits are aligned.
  std::optional<RegPair> onBitsAligned = std::nullopt;
};

/// Up to ten attempts; then E_GEN_FAILURE, which is logged under `name`. Called with the device lock held.
HRESULT TrainLink(UsbLink& device, const LinkTraining& training, const char* name);

}  // namespace orvex
