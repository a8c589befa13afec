#pragma once

#include <cstdint>

#include "viewer/base/settings.h"

namespace skylarq {

class MiscOptions;

// The settings of live focus stacking and live stitching, which the preferences edit and the windows read.

/// The method of focus stacking 0 to 2, for jobs and live; a job may rather take the depth map.
inline const Setting<int> kFocusMethod{"Edf/Method", 0, 0, 2};
/// The inset's width, as a code of `LiveInset::WidthPercent`; a code that it does not know gives the usual quarter.
inline const Setting<int> kInsetSize{"Edf/Size", 3};
/// The inset's corner, as a code of `LiveInset::CornerOf`.
inline const Setting<int64_t> kInsetCorner{"Edf/Pos", 1};
inline const Setting<int> kLiveBackground{"Stitch/Background", 0, 0, 2};
inline const Setting<int> kLivePrecision{"Stitch/Precision", 2, 0, 4};
inline const Setting<int> kLiveThreshold{"Stitch/Threshold", 2, 0, 4};
/// On: the kept panorama is what the frames covered; off: the whole canvas, its background around them.
inline const Setting<int> kStitchAutoCrop{"Stitch/AutoCrop", 1};
/// On: the live stitching view keeps the frame in its middle; off: it scrolls only when the frame leaves it.
inline const Setting<bool> kFollowFrame{"Stitch/ScrollMode", true};

/// The rows of both in the preferences' tree of general settings.
void AddLiveCompositionOptions(MiscOptions& options);

}  // namespace skylarq
