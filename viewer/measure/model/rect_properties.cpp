// A rectangle's or line's rows in the property pane, and the edits typed there.

#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/rect.h"
#include "viewer/measure/model/rect_parts.h"
#include "viewer/measure/model/value_rows.h"
#include "viewer/measure/model/values.h"

namespace skylarq {

namespace {

using S = RectSubtype;
using rect_detail::ArrowOf;

}  // namespace

// Each Add call appends, so the order of calls here is the order of rows in each list. The request
// bits are tested before a section is built, so a caller that wants only points pays for no
// formatting of values.
void RectMobj::AddResultItems(ResultItems& items, bool useCache) const {
  if (items.Wants(ResultItems::kProperties)) {
    if (subtype == S::Arrow) {
      items.AddText(ResultItemId::Name, name);
    } else {
      AddNameItems(items);
    }
    if (subtype == S::Rect2 || subtype == S::Ellipse2P) {
      AddPenItems(items);
      items.AddValue(ResultItemId::FillOn, brushOn ? 1 : 0);
      items.AddValue(ResultItemId::FillColour, static_cast<int32_t>(brush.colour));
      // Flags go out as 0 or 1 rather than as the raw bit; ApplyPropertyEdit only tests value1 for
      // nonzero when they come back.
      items.AddValue(ResultItemId::Cross, (options & kRectCross) ? 1 : 0);
    } else if (IsLine()) {
      items.AddValue(ResultItemId::LabelPosition, labelPos);
      AddPenItems(items);
      // The limits travel in value2 and value3. They must stay in step with the clamp that
      // ApplyPropertyEdit applies to both arrows of a line.
      items.AddRange(ResultItemId::StartArrow, static_cast<int32_t>(startArrow), 0, 5);
      items.AddRange(ResultItemId::EndArrow, static_cast<int32_t>(endArrow), 0, 5);
      items.AddValue(ResultItemId::Midpoint, (options & kRectMidpoint) ? 1 : 0);
      items.AddValue(ResultItemId::AuxiliaryLines, (options & kRectAuxiliaryLines) ? 1 : 0);
    } else if (subtype == S::Arrow) {
      items.AddRange(ResultItemId::PenWidth, pen.width, 0, kMaxPenWidth);
      items.AddValue(ResultItemId::PenColour, static_cast<int32_t>(pen.colour));
      items.AddRange(ResultItemId::ArrowHead, static_cast<int32_t>(endArrow), 0, 1);
    } else if (IsThreePoint()) {
      AddPenItems(items);
      // One value stands for both ends, because ApplyPropertyEdit writes startArrow and endArrow
      // together for this subtype.
      items.AddRange(ResultItemId::ThreePointArrow, static_cast<int32_t>(startArrow), 0, 2);
    }
  }
  if (items.Wants(ResultItems::kValues)) {
    // A formatter that yields an empty string still gets its row, with the "ids_na" text as the
    // value.
    const auto row = [&](const char* key, const QString& value, ValueRowId id) {
      items.AddNameValue(Tr(key), value.isEmpty() ? Tr("ids_na") : value, id);
    };
    if (subtype == S::Rect2) {
      ValueRows(items, *this).BoxSize();
      row("ids_perimeter", FormatPerimeter(*this), ValueRowId::Length);
      row("ids_sheet4", FormatArea(*this), ValueRowId::Area);
    } else if (subtype == S::Ellipse2P) {
      row("ids_sheet2", FormatCenter(*this), ValueRowId::Centre);
      row("ids_axes", FormatDiameter(*this), ValueRowId::Axes);
      row("ids_perimeter", FormatPerimeter(*this), ValueRowId::Length);
      row("ids_sheet4", FormatArea(*this), ValueRowId::Area);
      row("ids_ecce", FormatEccentricity(*this), ValueRowId::Eccentricity);
    } else if (IsLine() || IsThreePoint()) {
      // The first point is the end value, which the lists head "ids_sheet7"; so does the pane. A three-point line's
      // rows give the points clicked, as its coordinate rows do, where its end and start are the feet.
      if (IsThreePoint()) {
        const double s = UnitScale();
        const int decimals = Display().decimals;
        // The conversion to QPointF comes before the division because dividing a QPoint rounds to
        // whole numbers: (5, 3) / 2 has to stay (2.5, 1.5).
        row("ids_sheet7", FormatPointValue(QPointF(box.First()) / s, decimals), ValueRowId::Point);
        row("ids_sheet8", FormatPointValue(QPointF(box.Second()) / s, decimals), ValueRowId::Point);
      } else {
        row("ids_sheet7", FormatEndPoint(*this), ValueRowId::Point);
        row("ids_sheet8", FormatStartPoint(*this), ValueRowId::Point);
      }
      row("ids_sheet5", FormatPerimeter(*this), ValueRowId::Length);
      ValueRows rows(items, *this);
      // The vector runs from the second point to the first: (10, 5) and (4, 2) give (6, 3).
      // Swapping the operands would flip both signs.
      rows.Slope(box.First() - box.Second());
      rows.Angles();
    }
    AddStatisticsRow(items, useCache);
  }
  Mobj::AddResultItems(items, useCache);
  if (items.Wants(ResultItems::kPoints)) {
    if (IsThreePoint()) {
      items.AddPointRow(Tr("ids_pointname", 1), box.First());
      items.AddPointRow(Tr("ids_pointname", 2), box.Second());
      // The third point is listed only once all three are placed. Captions count from 1, while
      // ApplyPointEdit counts from 0, so this row is its index 2.
      if (pointCount == 3) items.AddPointRow(Tr("ids_pointname", 3), thirdPoint);
    } else {
      items.AddPointRow(Tr("ids_sheet7"), box.First());
      items.AddPointRow(Tr("ids_sheet8"), box.Second());
    }
  }
}

// Handles the two cases the base class is not given: the third point, which is kept outside the
// box, and lines locked to an axis. Everything else goes to Mobj. For the third point, false means
// that nothing was changed, either because the subtype has none or because the point is the same.
bool RectMobj::ApplyPointEdit(int index, QPoint point) {
  if (index == 2) {
    if (!IsThreePoint() || point == thirdPoint) return false;
    thirdPoint = point;
    LayerChanged();
    NotifyChanged(false, true);
    return true;
  }
  if ((subtype == S::VLine || subtype == S::HLine) && (index == 0 || index == 1)) {
    // The line keeps its direction: only the coordinate along it is taken.
    QPoint moved = index == 0 ? box.First() : box.Second();
    // Starting from the present point keeps the locked coordinate: a VLine end at (50, 10) given
    // (70, 30) moves to (50, 30).
    if (subtype == S::VLine)
      moved.setY(point.y());
    else
      moved.setX(point.x());
    if (index == 0) {
      box.x1 = moved.x();
      box.y1 = moved.y();
    } else {
      box.x2 = moved.x();
      box.y2 = moved.y();
    }
    LayerChanged();
    NotifyChanged(false, true);
    return true;
  }
  return Mobj::ApplyPointEdit(index, point);
}

// An id that does not suit the subtype breaks out of the switch and reaches Mobj, as unknown ids
// do.
bool RectMobj::ApplyPropertyEdit(const ResultItem& item) {
  const auto set = [this](auto& field, auto value) { return SetProperty(field, value); };
  // Sets or clears one bit and keeps the others: options 0b101 with bit 0b100 and value1 of 0
  // becomes 0b001.
  const auto flag = [&](int32_t bit) { return set(options, item.value1 ? (options | bit) : (options & ~bit)); };
  switch (item.id) {
    case ResultItemId::Cross:
      if (subtype == S::Rect2 || subtype == S::Ellipse2P) return flag(kRectCross);
      break;
    case ResultItemId::Midpoint:
      if (IsLine()) return flag(kRectMidpoint);
      break;
    case ResultItemId::AuxiliaryLines:
      if (IsLine()) return flag(kRectAuxiliaryLines);
      break;
    case ResultItemId::StartArrow:
      // The clamp runs before the cast to the enum, so 9 is stored as 5 and -1 as 0.
      if (IsLine()) return set(startArrow, ArrowOf(item.value1, 5));
      break;
    case ResultItemId::EndArrow:
      if (IsLine()) return set(endArrow, ArrowOf(item.value1, 5));
      break;
    case ResultItemId::ArrowHead:
      if (subtype == S::Arrow) return set(endArrow, ArrowOf(item.value1, 2));
      break;
    case ResultItemId::ThreePointArrow:
      if (IsThreePoint()) {
        const ArrowStyle style = ArrowOf(item.value1, 2);
        // An edit that changes nothing still counts as handled, but sends no notification. Both
        // fields are compared, since they may differ before the first edit.
        if (startArrow == style && endArrow == style) return true;
        // Two fields change as one edit, so they are written directly and announced once instead
        // of passing through SetProperty one by one.
        startArrow = endArrow = style;
        LayerChanged();
        NotifyPanes(LayerCode::PropertyChanged);
        return true;
      }
      break;
    default: break;
  }
  return Mobj::ApplyPropertyEdit(item);
}

}  // namespace skylarq
