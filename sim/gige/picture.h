#pragma once

#include "sim/gige/description.h"

namespace orvex::sim {

/// The bytes of a frame of this many pixels, by the protocol's pixel-format code; 0 for an unknown one.
size_t FrameBytes(uint8_t format, size_t pixels);

/// Encodes 16-bit samples. The formats with a colour for each pixel carry the picture in grey.
void EncodePicture(std::span<const uint16_t> samples, uint8_t format, Bytes& frame);

/// The test pattern: every byte depends on its place and on the frame's number.
void FillPattern(std::span<uint8_t> frame, uint32_t sequence);

}  // namespace orvex::sim
