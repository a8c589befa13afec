#pragma once

#include <algorithm>
#include <initializer_list>

#include "viewer/measure/model/mobj.h"

// What the sources of `PolyMobj` share.
namespace skylarq::poly_detail {

inline bool IsOneOf(MobjKind kind, std::initializer_list<MobjKind> kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

}  // namespace skylarq::poly_detail
