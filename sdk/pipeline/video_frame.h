#pragma once

#include <cstdint>
#include <optional>

#include "sdk/base/geometry.h"

namespace orvex {

/// A video frame that is ready to be processed: unpacked, cut to its region and binned.
struct VideoFrame {
  void* raw = nullptr;           ///< The samples; they may be changed.
  void* out = nullptr;           ///< Receives the image in the output mode. Without an output only the raw stages run.
  void* wide = nullptr;          ///< Also receives the image, with 16-bit samples.
  std::optional<Rect> roi = {};  ///< The region before software binning, mirrored when the rows are upside down.
  uint8_t bin = 1;               ///< The software binning factor that has been applied.
  bool still = false;            ///< The frame will be delivered as a still.
  uint32_t infoFlags = 0;        ///< ORVEX_FRAMEINFO_*.
  uint32_t trailerLength = 0;
};

}  // namespace orvex
