// A shape's rows in the property pane, and the edits typed there.

#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/poly.h"
#include "viewer/measure/model/poly_parts.h"
#include "viewer/measure/model/value_rows.h"
#include "viewer/measure/model/values.h"

namespace skylarq {

namespace {

using K = MobjKind;
using poly_detail::IsOneOf;

}  // namespace

// Each section of the pane is filled only when the caller wants it. The rows offered here and the
// kinds accepted in ApplyPropertyEdit and ApplyPointEdit must agree, so a kind added to one list
// usually needs adding to its counterpart.
void PolyMobj::AddResultItems(ResultItems& items, bool useCache) const {
  const bool creating = Creating();
  const size_t n = points.size();
  if (items.Wants(ResultItems::kProperties)) {
    AddNameItems(items);
    const auto fill = [&] {
      items.AddValue(ResultItemId::FillOn, brushOn ? 1 : 0);
      items.AddValue(ResultItemId::FillColour, static_cast<int32_t>(brush.colour));
    };
    const auto flag = [&](ResultItemId id, uint32_t bit) { items.AddValue(id, (options & bit) ? 1 : 0); };
    if (IsOneOf(kind, {K::Polyline, K::LineMulti})) items.AddValue(ResultItemId::LabelPosition, labelPos);
    AddPenItems(items);
    if (IsOneOf(kind, {K::Polygon, K::Rect, K::Ellipse})) fill();
    if (IsOneOf(kind, {K::Rect, K::Ellipse})) flag(ResultItemId::Cross, kPolyCross);
    if (IsOneOf(kind, {K::Polygon, K::Curve, K::Polyline})) flag(ResultItemId::ConnectionPoints, kPolyConnectionPoints);
  }
  if (items.Wants(ResultItems::kValues)) {
    // Statistics need an enclosed area: a rectangle has none until its third point exists, and an
    // ellipse none until fit holds a result.
    const bool hasStatistics =
        IsOneOf(kind, {K::Polygon, K::FreePolygon}) || (kind == K::Rect && n >= 3) || (kind == K::Ellipse && fit);
    if (hasStatistics) AddStatisticsRow(items, useCache);
    ValueRows rows(items, *this);
    switch (kind) {
      case K::Polygon:
        rows.PointCount("ids_edges");
        rows.Length("ids_perimeter");
        rows.Area();
        rows.MeanSegment("ids_avgedge");
        rows.SegmentStdDev();
        rows.Segments("ids_edgelen", creating);
        rows.Corners(creating);
        break;
      case K::FreePolygon:
        rows.Length("ids_perimeter");
        rows.Area();
        break;
      case K::Ellipse:
        rows.Centre("ids_sheet2");
        // Without a fit the ellipse has no axes to measure, so the centre row stands alone.
        if (fit) {
          rows.Text("ids_axes", FormatDiameter(*this), ValueRowId::Axes);
          rows.Length("ids_perimeter");
          rows.Area();
          rows.Text("ids_ecce", FormatEccentricity(*this), ValueRowId::Eccentricity);
          rows.Angles();
        }
        break;
      case K::Rect:
        rows.Centre("ids_sheet2");
        if (n > 2) {
          rows.Length("ids_perimeter");
          rows.Area();
          rows.Angles();
        }
        break;
      case K::PolyHollowness:
        rows.Area();
        rows.Text("ids_hollowness", FormatHollowness(*this), ValueRowId::Hollowness);
        break;
      case K::Ncr:
      case K::FreeNcr:
        rows.Area();
        rows.Text("ids_ncr", FormatNcr(*this), ValueRowId::Ncr);
        break;
      case K::Polyline:
      case K::LineMulti:
        rows.PointCount("ids_segts");
        // The slope reads points[0] and points[1], so a line still at its first point must skip
        // it.
        if (kind == K::LineMulti && n > 1) {
          rows.Angles();
          rows.Slope(points[0] - points[1]);
        }
        rows.Length("ids_ttllength");
        if (n > 1) {
          rows.MeanSegment("ids_avglength");
          rows.SegmentStdDev();
          rows.Segments("ids_seglength", creating);
        }
        if (kind == K::Polyline) rows.Corners(creating);
        break;
      default: rows.Length("ids_sheet5"); break;
    }
  }
  if (items.Wants(ResultItems::kPoints) && kind == K::Polygon) {
    // However many vertices, one at a time by its number: the number of points never changes through the pane.
    items.AddPointList(points);
  } else if (items.Wants(ResultItems::kPoints) && IsOneOf(kind, {K::Rect, K::Ellipse})) {
    // Rows are numbered from 1 while ApplyPointEdit takes indexes from 0: the row named with 3
    // shows points[2].
    for (size_t index = 0; index < n; ++index) {
      items.AddPointRow(Tr("ids_pointname", static_cast<int>(index + 1)), points[index]);
    }
  }
  Mobj::AddResultItems(items, useCache);
}

// Returns true only if a point really changed. The range test has to come before the comparison,
// which reads points[index]; a negative index is caught before the cast would turn it into a huge
// number.
bool PolyMobj::ApplyPointEdit(int index, QPoint point) {
  if (!IsOneOf(kind, {K::Polygon, K::Rect, K::Ellipse})) return false;
  if (index < 0 || static_cast<size_t>(index) >= points.size() || points[index] == point) return false;
  points[index] = point;
  // Whichever corner was typed, the third point is put back on the perpendicular to the side from
  // points[0] to points[1], so the rectangle keeps its right angle. A typed third point may
  // therefore be stored elsewhere than entered. This comes before AfterPointsChanged so that the
  // change is announced with the final corners.
  if (kind == K::Rect && points.size() >= 3) points[2] = ProjectOntoPerpendicular(points[0], points[1], points[2]);
  AfterPointsChanged(false);
  return true;
}

// The two option flags are settled here. Label position and fill are only checked for a fitting
// shape and then, like every id not listed, left to the base class. False means the edit was
// refused or, for a flag, is what SetProperty returned.
bool PolyMobj::ApplyPropertyEdit(const ResultItem& item) {
  const auto flag = [&](uint32_t bit) {
    // Sets or clears one bit and leaves the others: with options 5 and bit 4, a zero value1 gives
    // 5 & ~4 = 1.
    return SetProperty(options, item.value1 ? (options | bit) : (options & ~bit));
  };
  switch (item.id) {
    case ResultItemId::LabelPosition:
      if (!IsOneOf(kind, {K::Polyline, K::LineMulti})) return false;
      break;
    case ResultItemId::Cross:
      if (IsOneOf(kind, {K::Rect, K::Ellipse})) return flag(kPolyCross);
      return false;
    case ResultItemId::ConnectionPoints:
      if (IsOneOf(kind, {K::Polygon, K::Curve, K::Polyline})) return flag(kPolyConnectionPoints);
      return false;
    case ResultItemId::FillOn:
    case ResultItemId::FillColour:
      if (HasTwoContours()) return false;
      break;
    default: break;
  }
  return Mobj::ApplyPropertyEdit(item);
}

}  // namespace skylarq
