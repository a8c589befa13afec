#pragma once

#include "sdk/base/geometry.h"

namespace orvex {

/// The windows that a sensor can read out: what their edges are multiples of, and their smallest size.
struct RoiRule {
  int32_t xStep = 16;
  int32_t yStep = 4;
  int32_t minWidth = 256;
  int32_t minHeight = 32;
};

/// Grows `roi` to a window that the rule allows and that lies inside `frame`. A window that is too small grows towards
/// the side with more room. An all-zero rectangle gives the whole frame.
Rect AlignRoi(const Rect& roi, const RoiRule& rule, Size frame);

}  // namespace orvex
