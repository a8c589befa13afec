// A circle's rows in the property pane, and the edits typed there.

#include <cmath>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/circle.h"
#include "viewer/measure/model/circle_parts.h"
#include "viewer/measure/model/value_rows.h"
#include "viewer/measure/model/values.h"

namespace skylarq {

namespace {

using K = CircleKind;
using circle_detail::kPi;

}  // namespace

// Each of the three groups is built only when the caller wants it, so a group must not rely on
// work done in another. The cache flag matters only to the statistics row.
void CircleMobj::AddResultItems(ResultItems& items, bool useCache) const {
  if (items.Wants(ResultItems::kProperties)) {
    AddNameItems(items);
    if (IsCircleKind()) items.AddValue(ResultItemId::LabelPosition, labelPos);
    if (IsKnownKind()) AddPenItems(items);
    // An arc and a hollowness pair get no fill rows. ApplyPropertyEdit refuses fill edits for the
    // same kinds, so the two tests have to change together.
    if (IsKnownKind() && circleKind != K::Arc && circleKind != K::Hollowness) {
      items.AddValue(ResultItemId::FillOn, brushOn ? 1 : 0);
      items.AddValue(ResultItemId::FillColour, static_cast<int32_t>(brush.colour));
    }
    if (IsCircleKind()) {
      // A flag bit is shown as plain 0 or 1, and ApplyPropertyEdit turns a nonzero value back into
      // the bit.
      items.AddValue(ResultItemId::CircleDiameter, (circleFlags & kCircleShowDiameter) ? 1 : 0);
      items.AddValue(ResultItemId::CircleCentre, (circleFlags & kCircleShowCentre) ? 1 : 0);
    }
  }
  if (items.Wants(ResultItems::kValues)) {
    if (circleKind != K::Arc && circleKind != K::Hollowness) AddStatisticsRow(items, useCache);
    const int decimals = Display().decimals;
    // A missing value and a non-finite one both become an empty string, which `numbered` below
    // shows as the "ids_na" text.
    const auto number = [decimals](std::optional<double> value) {
      return value && std::isfinite(*value) ? FormatNumber(*value, decimals) : QString();
    };
    // The circle's number follows the caption after a dot, as in ".2" for the second circle. Both
    // circles' rows carry the same row id, so the id alone does not tell them apart.
    const auto numbered = [&](const char* key, int circle, const QString& value, ValueRowId id) {
      items.AddNameValue(QStringLiteral("%1.%2").arg(Tr(key)).arg(circle), value.isEmpty() ? Tr("ids_na") : value, id);
    };
    if (IsCircleKind() || IsAnnulus() || circleKind == K::Arc) {
      AddValueRow(items, "ids_center", FormatCenter(*this), ValueRowId::Centre);
      AddValueRow(items, "ids_sheet3", FormatDiameter(*this), ValueRowId::Diameter);
      AddValueRow(items, "ids_radius", FormatRadius(*this), ValueRowId::Radius);
      AddValueRow(items, circleKind == K::Arc ? "ids_arclength" : "ids_perimeter", FormatPerimeter(*this),
                  ValueRowId::Length);
      if (circleKind == K::Arc) {
        ValueRows(items, *this).Angles();
      } else {
        AddValueRow(items, "ids_sheet4", FormatArea(*this), ValueRowId::Area);
      }
    } else if (IsPair()) {
      // Lengths are divided by the scale once and areas twice. With a radius of 50 and a scale of
      // 10, the radius shows as 5, the diameter as 10 and the area as pi * 2500 / 100, about
      // 78.54.
      const double s = UnitScale();
      const auto first = FirstCircle();
      const auto second = SecondCircle();
      // The factor is 1 for a radius and 2 for a diameter. A circle that could not be found stays
      // without a value instead of counting as zero.
      const auto radius = [&](const std::optional<CircleShape>& c, double factor) {
        return c ? std::optional(c->radius * factor / s) : std::nullopt;
      };
      const auto area = [&](const std::optional<CircleShape>& c) {
        return c ? std::optional(kPi * c->radius * c->radius / (s * s)) : std::nullopt;
      };
      if (circleKind == K::Hollowness) {
        numbered("ids_sheet3", 1, number(radius(first, 2)), ValueRowId::Diameter);
        numbered("ids_sheet3", 2, number(radius(second, 2)), ValueRowId::Diameter);
        numbered("ids_radius", 1, number(radius(first, 1)), ValueRowId::Radius);
        numbered("ids_radius", 2, number(radius(second, 1)), ValueRowId::Radius);
        numbered("ids_sheet4", 1, number(area(first)), ValueRowId::Area);
        numbered("ids_sheet4", 2, number(area(second)), ValueRowId::Area);
        AddValueRow(items, "ids_hollowness", FormatHollowness(*this), ValueRowId::Hollowness);
      } else {
        const auto centre = [&](const std::optional<CircleShape>& c) {
          return c ? FormatPointValue(c->centre / s, decimals) : QString();
        };
        // The mean rows appear only when both circles exist, while the numbered rows of a missing
        // circle stay in place. The dereferences in the mean rows depend on this test.
        const bool both = first && second;
        numbered("ids_center", 1, centre(first), ValueRowId::Centre);
        numbered("ids_center", 2, centre(second), ValueRowId::Centre);
        numbered("ids_sheet3", 1, number(radius(first, 2)), ValueRowId::Diameter);
        numbered("ids_sheet3", 2, number(radius(second, 2)), ValueRowId::Diameter);
        // The mean of two diameters, (2 * r1 + 2 * r2) / 2, is just the sum of the radii. Radii of
        // 30 and 50 at scale 10 give 8 here and 4 in the mean radius row below.
        if (both) AddValueRow(items, "ids_avg", number((first->radius + second->radius) / s), ValueRowId::DiameterMean);
        numbered("ids_radius", 1, number(radius(first, 1)), ValueRowId::Radius);
        numbered("ids_radius", 2, number(radius(second, 1)), ValueRowId::Radius);
        if (both)
          AddValueRow(items, "ids_avg", number((first->radius + second->radius) / (2 * s)), ValueRowId::RadiusMean);
        // The perimeters come from the length methods and, unlike the radii, are not divided by
        // the scale here.
        numbered("ids_perimeter", 1, number(Length()), ValueRowId::Length);
        numbered("ids_perimeter", 2, number(Length2()), ValueRowId::Length);
        if (both)
          AddValueRow(items, "ids_avg", number(kPi * (first->radius + second->radius) / s), ValueRowId::LengthMean);
        numbered("ids_sheet4", 1, number(area(first)), ValueRowId::Area);
        numbered("ids_sheet4", 2, number(area(second)), ValueRowId::Area);
        if (both) {
          // This averages the two areas, which is not the area of a circle with the mean radius.
          // Radii of 30 and 50 at scale 10 give 17 * pi, about 53.41, where the mean radius would
          // give 16 * pi.
          const double squares = first->radius * first->radius + second->radius * second->radius;
          AddValueRow(items, "ids_avg", number(kPi * squares / (2 * s * s)), ValueRowId::AreaMean);
        }
        AddValueRow(items, "ids_sheet9", FormatDistance(*this), ValueRowId::Distance);
        const auto both3 = BothCircles();
        // A slope needs two end points: both computed centres for the three-point kind, or all
        // four placed points for the other. The reads of `both3` below rely on this test having
        // passed.
        const bool sloped = circleKind == K::TwoCircle3 ? both3.has_value() : pointCount == 4;
        if (sloped) {
          const QPointF a = circleKind == K::TwoCircle3 ? both3->first.centre : QPointF(points1[0]);
          const QPointF b = circleKind == K::TwoCircle3 ? both3->second.centre : QPointF(points2[0]);
          // Equal heights are tested first, so coinciding points give 0 and a vertical line gives
          // an empty value rather than a division by zero. The sign is turned because y grows
          // downwards: from (0, 0) to (10, -5) the slope is 0.5.
          const QString slope = a.y() == b.y()   ? FormatNumber(0, decimals)
                                : a.x() == b.x() ? QString()
                                                 : FormatNumber(-(a.y() - b.y()) / (a.x() - b.x()), decimals);
          AddValueRow(items, "ids_slope", slope, ValueRowId::Slope);
        } else if (circleKind == K::TwoCircle3) {
          AddValueRow(items, "ids_slope", {}, ValueRowId::Slope);
        }
        // Two three-point circles keep their rows while a centre cannot be found, empty.
        if (sloped || circleKind == K::TwoCircle3) ValueRows(items, *this).Angles();
      }
    }
  }
  if (items.Wants(ResultItems::kPoints)) {
    const std::vector<QPoint> points = DefiningPoints();
    for (size_t index = 0; index < points.size(); ++index) {
      QString caption = Tr("ids_pointname", static_cast<int>(index + 1));
      // The centre takes index 0 and has a caption of its own. For the second annulus kind the
      // numbering of the other points therefore starts at 1, with index 2 captioned as point 2.
      if (circleKind == K::CenterRadius) caption = Tr(index == 0 ? "ids_center" : "ids_point");
      if (circleKind == K::Annulus2)
        caption = index == 0 ? Tr("ids_center") : Tr("ids_pointname", static_cast<int>(index));
      items.AddPointRow(caption, points[index]);
    }
  }
}

// Maps one running index onto the two point arrays. Index 3 is points2[1] for two-point circles
// but points2[0] for the other kinds. The index is not checked here, so a caller has to do that
// first, as ApplyPointEdit does.
QPoint& CircleMobj::PointAt(int index) {
  if (circleKind == K::TwoCircle2) return index < 2 ? points1[index] : points2[index - 2];
  return index < 3 ? points1[index] : points2[index - 3];
}

bool CircleMobj::ApplyPointEdit(int index, QPoint point) {
  // An unknown kind gets a limit of 0, which refuses every index. Kinds that do not have a fixed
  // two points accept only as many as `pointCount` says.
  const int limit = !IsKnownKind() ? 0 : circleKind == K::CenterRadius || circleKind == K::Diameter ? 2 : pointCount;
  if (index < 0 || index >= limit) return false;
  return SetTypedPoint(*this, PointAt(index), point);
}

bool CircleMobj::ApplyPropertyEdit(const ResultItem& item) {
  // Sets or clears a single bit and leaves the other flags as they are. The kind is tested before
  // each call, so an edit for another kind changes nothing and returns false.
  const auto flag = [&](int32_t bit) {
    return SetProperty(circleFlags, item.value1 ? (circleFlags | bit) : (circleFlags & ~bit));
  };
  switch (item.id) {
    case ResultItemId::CircleDiameter: return IsCircleKind() && flag(kCircleShowDiameter);
    case ResultItemId::CircleCentre: return IsCircleKind() && flag(kCircleShowCentre);
    case ResultItemId::LabelPosition: return IsCircleKind() && Mobj::ApplyPropertyEdit(item);
    case ResultItemId::FillOn:
    case ResultItemId::FillColour: {
      if (!IsKnownKind() || circleKind == K::Arc || circleKind == K::Hollowness) return false;
      // The old state must be taken before the base class handles the edit, because the test below
      // compares the fill across that call.
      const bool filled = brushOn;
      Mobj::ApplyPropertyEdit(item);
      // The fill decides whether an annulus measures its ring.
      if (IsAnnulus() && filled != brushOn) NotifyChanged(false, true);
      return true;
    }
    default: return Mobj::ApplyPropertyEdit(item);
  }
}

}  // namespace skylarq
