#pragma once

#include <optional>

#include "viewer/libs/kavrel/source.h"

namespace skylarq::kavrel {

/// The cameras of the bound SDK, without its accessories. They open with the user's settings for white balance,
/// queue lengths and real-time mode.
SourceProvider SdkProvider();

/// The order of the rows that the SDK develops from a sensor's samples.
enum class RowOrder {
  TopDown,   ///< as the viewer keeps them; the SDK then counts the rows of a region from the bottom
  BottomUp,  ///< as the sensor sends them, the SDK's own
};

/// Asks `camera` for frames as the viewer shows them: 24-bit, blue first, rows in `order`, with the user's queue
/// lengths and real-time mode.
void AskForViewerFrames(orvex::ICam& camera, RowOrder order);

/// Whether the machine-wide settings ask for the pixel library to demosaic SDK cameras' frames in place of the SDK.
bool LibraryDemosaics();

/// The pixel library's method for a camera whose demosaic option reads `option` (nothing when it could not be read):
/// edge-aware for the SDK's method 4, VNG for its method 1 on 8-bit samples, otherwise bilinear.
int LibraryDemosaicMethod(std::optional<int> option, int sampleBits);

}  // namespace skylarq::kavrel
