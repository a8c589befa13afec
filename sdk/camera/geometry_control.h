#pragma once

#include <optional>

#include "sdk/camera/camera_core.h"

namespace orvex {

/// The index of the first video resolution of that size; 0 for one of the sides matches any.
std::optional<uint32_t> FindResolution(const Model& model, int width, int height);

/// Makes `index` the video resolution, with the region stored for it. The stream must be stopped.
void SelectResolution(CameraCore& camera, uint8_t index);

/// Makes `bin` the hardware binning, without any region. The stream must be stopped.
void SelectHardwareBin(CameraCore& camera, HardwareBin bin);

/// Applies the region stored for the current resolution and binning, if there is one.
void RestoreRoi(CameraCore& camera);

/// The rectangle of that origin and size if it lies inside `frame` and its sides are at least `minSide`.
std::optional<Rect> WindowInside(Size frame, uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t minSide);

/// The least width and height of a region of interest or an autofocus window.
inline constexpr uint32_t kSmallestWindowSide = 8;

}  // namespace orvex
