#pragma once

#include "viewer/measure/model/mobj.h"

namespace skylarq {

/// Appends to `items` what relates two selected objects: the distance of their centres or from a centre to a line,
/// the angle and crossing point of two lines, or their areas, perimeters and angles side by side with their mean and
/// ratio. The pair of kinds chooses the measurement, in either order; of two objects of one kind, `first` is the
/// first selected. False, with nothing to show, when the kinds have no measurement or a value it needs is missing.
bool MeasureBetweenObjects(ResultItems& items, const Mobj& first, const Mobj& second);

}  // namespace skylarq
