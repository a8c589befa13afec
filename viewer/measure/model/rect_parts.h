#pragma once

#include <algorithm>
#include <cstdint>

#include "viewer/measure/model/drawing.h"

// What the sources of `RectMobj` share.
namespace skylarq::rect_detail {

inline ArrowStyle ArrowOf(int32_t value, int32_t maximum) {
  return static_cast<ArrowStyle>(std::clamp(value, 0, maximum));
}

}  // namespace skylarq::rect_detail
