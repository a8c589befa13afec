/*
 * Builds the caption and value rows that the property pane shows for one measurement object.
 * Callers pick rows shape by shape; each method reads its value from the object, formats it with
 * the object's own display settings and appends it to the shared result list, so the order of
 * calls is the order of the rows. Missing values travel as empty strings until Text or Angles
 * replaces them with the translated "ids_na".
 */
#include "viewer/measure/model/value_rows.h"

#include <cmath>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/poly.h"
#include "viewer/measure/model/values.h"

namespace skylarq {

namespace {

// Converting an angle is a plain multiplication, so converting 1 radian yields the factor itself,
// about 57.3 for degrees.
double AngleFactor(const MeasureDisplay& display) { return DisplayAngle(1, display); }

}  // namespace

void ValueRows::Text(const char* key, const QString& value, ValueRowId id) {
  items_.AddNameValue(Tr(key), value.isEmpty() ? Tr("ids_na") : value, id);
}

// The row carries the object's address and no text, so the object must outlive the rows.
void ValueRows::Object(const char* key, ValueRowId id) { items_.values.push_back({id, &object_, Tr(key), {}}); }

void ValueRows::Number(const char* key, std::optional<double> value, ValueRowId id, double factor) {
  // The product is tested, not the value alone, because the factor could overflow a finite number.
  const bool shown = value && std::isfinite(*value * factor);
  Text(key, shown ? FormatNumber(*value * factor, object_.Display().decimals) : QString(), id);
}

void ValueRows::PointCount(const char* key) {
  Text(key, QString::number(object_.SegmentCount()), ValueRowId::SegmentCount);
}
void ValueRows::Length(const char* key) { Text(key, FormatPerimeter(object_), ValueRowId::Length); }
void ValueRows::Area() { Text("ids_sheet4", FormatArea(object_), ValueRowId::Area); }
void ValueRows::Centre(const char* key) { Text(key, FormatCenter(object_), ValueRowId::Centre); }
void ValueRows::Segments(const char* key, bool creating) {
  if (creating) return Number(key, object_.SegmentValue(kCurrentSegment), ValueRowId::CurrentSegment);
  Object(key, ValueRowId::SegmentList);
}
void ValueRows::MeanSegment(const char* key) { Number(key, object_.SegmentMean(), ValueRowId::LengthMean); }
void ValueRows::SegmentStdDev() { Number("ids_starddev", object_.SegmentStdDev(), ValueRowId::StdDev); }
void ValueRows::Corners(bool creating) {
  // Both figures are kept in radians, and a deviation scales by the same factor as its mean.
  const double factor = AngleFactor(object_.Display());
  Number("ids_avgang", object_.SegmentMean2(), ValueRowId::AngleMean, factor);
  Number("ids_starddev", object_.SegmentStdDev2(), ValueRowId::StdDev, factor);
  if (creating) return Angles();
  Object("ids_angle", ValueRowId::AngleList);
}

void ValueRows::Angles() {
  const MeasureDisplay& display = object_.Display();
  if (!display.allAngleUnits) return Text("ids_angle", FormatAngle(object_), ValueRowId::Angle);
  const auto angle = object_.Angle();
  const auto second = object_.Angle2();
  for (size_t unit = 0; unit < std::size(kAngleUnitFactors); ++unit) {
    const QString name = QStringLiteral("%1 (%2)").arg(Tr("ids_angle"), Tr(kAngleUnitKeys[unit]));
    const double factor = kAngleUnitFactors[unit];
    QString value;
    // A second angle that is present but not finite blanks the row; the first is not shown alone.
    if (angle && second && std::isfinite(*angle * factor) && std::isfinite(*second * factor)) {
      value = FormatPairValue(*angle * factor, *second * factor, display.decimals);
    } else if (angle && !second && std::isfinite(*angle * factor)) {
      value = FormatNumber(*angle * factor, display.decimals);
    }
    items_.AddNameValue(name, value.isEmpty() ? Tr("ids_na") : value, ValueRowId::Angle);
  }
}

void ValueRows::BoxSize() {
  const bool calibrated = object_.IsCalibrated();
  const auto size = [&](int32_t pixels) {
    // UnitScale is pixels per unit: 200 pixels at 50 a unit read as 4.
    return calibrated ? FormatNumber(pixels / object_.UnitScale(), object_.Display().decimals)
                      : QString::number(pixels);
  };
  Text("ids_width", size(object_.box.Width()), ValueRowId::Width);
  Text("ids_height", size(object_.box.Height()), ValueRowId::Height);
}

void ValueRows::Slope(QPoint direction) {
  // This test comes first so that a direction of (0, 0) reads as 0, not as missing.
  if (direction.y() == 0) return Text("ids_slope", FormatNumber(0, object_.Display().decimals), ValueRowId::Slope);
  if (direction.x() == 0) return Text("ids_slope", {}, ValueRowId::Slope);
  // Image y grows downwards, hence the minus: (4, -2) rises to the right and gives 0.5.
  Number("ids_slope", -static_cast<double>(direction.y()) / direction.x(), ValueRowId::Slope);
}

}  // namespace skylarq
