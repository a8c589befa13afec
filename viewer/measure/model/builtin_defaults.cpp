/*
 * Looks up a measurement type by its prefix and copies its built-in look to a new object.
 * Properties that a type may lack go through BuiltInDefault, which returns the caller's fallback
 * when the type is unknown or does not list the property.
 */
#include "viewer/measure/model/builtin_defaults.h"

#include <algorithm>

namespace skylarq {

int BuiltInDefault(const char* prefix, DefaultProperty property, int fallback) {
  const MeasureTypeDefaults* type = FindMeasureType(QString::fromLatin1(prefix));
  if (!type || std::find(type->properties.begin(), type->properties.end(), property) == type->properties.end()) {
    return fallback;
  }
  return BuiltInValue(*type, property);
}

void ApplyBuiltInDefaults(Mobj& object, const char* prefix) {
  const MeasureTypeDefaults* type = FindMeasureType(QString::fromLatin1(prefix));
  // An unknown prefix leaves the object as it is.
  if (!type) return;
  object.labelMix = type->labelInitial;
  object.pen.colour = type->colour;
  object.pen.width = BuiltInDefault(prefix, DefaultProperty::Width, object.pen.width);
  object.pen.style = static_cast<uint32_t>(BuiltInDefault(prefix, DefaultProperty::Style, 0));
  object.brushOn = BuiltInDefault(prefix, DefaultProperty::Fill, 0) != 0;
  object.brush.colour = static_cast<uint32_t>(BuiltInDefault(prefix, DefaultProperty::FillColour, kDefaultFillColour));
}

}  // namespace skylarq
