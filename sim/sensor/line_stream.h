#pragma once

#include <cstdint>
#include <span>

#include "common/byte_io.h"

namespace orvex::sim {

/// What the converter of a line CCD sends for one readout of 16-bit `pixels`: for each pixel period, a run of samples
/// that falls from the reset level to the signal level and a marker; at the end, `frameId`. Replaces `stream`.
void EncodeLineStream(std::span<const uint16_t> pixels, uint32_t frameId, Bytes& stream);

}  // namespace orvex::sim
