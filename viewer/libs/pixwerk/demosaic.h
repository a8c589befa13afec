#pragma once

#include <cstdint>

/// Demosaicing of raw frames, for the camera SDK's demosaic hook.
namespace skylarq::pixwerk {

enum class DemosaicMethod {
  Bilinear = 0,
  Vng = 1,  ///< variable number of gradients: 8-bit samples only
  EdgeAware = 2,
};

/// Fills `output` with blue, green, red from the mosaic in `input`, whose rows have no padding; the output rows are
/// padded to four bytes. Samples take a byte at 8 bits and two above. `fourcc` is the colour filter as the SDK names
/// it; a mono code copies the grey sample to each colour. Returns false, leaving the output alone, for an unknown code
/// or method, VNG above 8 bits, or a depth outside 8 to 16.
bool pixwerk_demosaic(const void* input, void* output, int width, int height, uint32_t fourcc, int sampleBits,
                      int method);

}  // namespace skylarq::pixwerk
