#pragma once

#include <span>
#include <vector>

#include "sdk/base/result.h"
#include "sdk/device/device_types.h"

namespace orvex {

/// What the edges and the sizes of the regions of a multi-region readout must be multiples of.
struct RoiGrid {
  int32_t xAlign = 1;
  int32_t yAlign = 1;
  int32_t xStep = 1;
  int32_t yStep = 1;
};

/// Merges regions into the one window that is read out. In each direction they either all share one span, which is
/// kept, or do not overlap at all and are butted together from 0. `merged` is unchanged on failure.
HRESULT CalcRoiN(Rect& merged, std::span<const Rect> regions, const RoiGrid& grid);

/// Splits regions that form a grid, listed row by row from the left, into its columns and rows. Both are unchanged on
/// failure.
HRESULT GenTLRoiN(std::span<const Rect> regions, std::vector<Range>& columns, std::vector<Range>& rows);

}  // namespace orvex
