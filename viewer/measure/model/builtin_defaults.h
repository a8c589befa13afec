#pragma once

#include "viewer/calibration/measure_defaults.h"
#include "viewer/measure/model/mobj.h"

namespace skylarq {

/// Gives a new object the built-in defaults of the measurement type whose stored values begin with `prefix`: its
/// label values, pen and fill. The tools then apply the user's defaults.
void ApplyBuiltInDefaults(Mobj& object, const char* prefix);
/// The built-in value of one property of that type, or `fallback` when the type lacks it.
int BuiltInDefault(const char* prefix, DefaultProperty property, int fallback);

}  // namespace skylarq
