#pragma once

#include <optional>

#include "sdk/camera/camera_parts.h"

namespace orvex {

/// Copies the camera's sizes and binning, and the pipeline's settings, into the configuration store.
void RecordSizes(const CameraParts& parts);

/// Takes the still size from the store.
void RestoreStillSize(const CameraParts& parts);

/// The region of interest is stored for each resolution and hardware binning, as the application gave it: rows from the
/// top, and null for the whole frame.
void StoreRoi(const CameraParts& parts, const Rect& region);
std::optional<Rect> StoredRoi(const CameraParts& parts);

}  // namespace orvex
