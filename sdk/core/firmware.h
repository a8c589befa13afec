#pragma once

// Firmware update: a firmware file's images written to a device that the update opens for itself.

#include <filesystem>
#include <span>
#include <string_view>

#include "include/orvex/icam.h"

namespace orvex {

/// Writes a firmware file to the device with that id. `progress` may be null.
HRESULT DoUpdate(std::string_view camId, const std::filesystem::path& file, OrvexProgressCallback progress,
                 void* context);

struct FlashBlockTarget {
  unsigned zone = 0;
  unsigned address = 0;
  unsigned blockSize = 0;
  bool verify = true;
};

/// Writes one block, no longer than the target's block size.
HRESULT WriteFlashBlock(ICam& camera, const FlashBlockTarget& target, std::span<const uint8_t> block);

}  // namespace orvex
