// A line measurement's rows in the property pane, and the edits typed there.

#include <algorithm>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/geometry.h"
#include "viewer/measure/model/line2.h"
#include "viewer/measure/model/line2_parts.h"
#include "viewer/measure/model/value_rows.h"
#include "viewer/measure/model/values.h"

namespace skylarq {

namespace {

using L = Line2Kind;
using line2_detail::Number;

}  // namespace

void Line2Mobj::AddResultItems(ResultItems& items, bool /*useCache*/) const {
  // The three groups are asked for independently, so each block decides by kind and point count on
  // its own.
  if (items.Wants(ResultItems::kProperties)) {
    AddNameItems(items);
    AddPenItems(items);
    if (lineType != L::ProfileDegree && lineType != L::FlatnessRatio && lineType != L::Parallel3) {
      items.AddValue(ResultItemId::AuxiliaryLines, auxOn ? 1 : 0);
      items.AddRange(ResultItemId::AuxiliaryWidth, auxPen.width, 0, 8);
      items.AddValue(ResultItemId::AuxiliaryColour, static_cast<int32_t>(auxPen.colour));
      items.AddRange(ResultItemId::AuxiliaryStyle, static_cast<int32_t>(auxPen.style), 0, kPenStyleCount - 1);
    }
    if (lineType == L::ParallelAny) items.AddValue(ResultItemId::Cumulative, (lineFlags & kLine2Cumulative) ? 1 : 0);
  }
  if (items.Wants(ResultItems::kValues)) {
    const int decimals = Display().decimals;
    // Four parallels get no row here because their distance is added further down, together with
    // that of two parallels. The default serves two parallels, the three-point perpendicular and
    // the two free kinds.
    switch (lineType) {
      case L::Vertical4:
        AddValueRow(items, "ids_sheet5", FormatPerimeter(*this), ValueRowId::Length);
        if (pointCount == 4)
          AddValueRow(items, "ids_foot", FormatPointValue(*Crossing() / UnitScale(), decimals), ValueRowId::Point);
        break;
      case L::Parallel3: AddValueRow(items, "ids_sheet9", FormatDistance(*this), ValueRowId::Distance); break;
      case L::VerticalAny:
        AddValueRow(items, "ids_sheet5", FormatPerimeter(*this), ValueRowId::Length);
        AddValueRow(items, "ids_ttldistance", FormatDistance(*this), ValueRowId::Distance);
        break;
      case L::ParallelAny: AddValueRow(items, "ids_ttldistance", FormatDistance(*this), ValueRowId::Distance); break;
      case L::Parallel4: break;
      default: AddValueRow(items, "ids_sheet5", FormatPerimeter(*this), ValueRowId::Length); break;
    }
    if (lineType == L::FlatnessRatio)
      AddValueRow(items, "ids_fratio", Number(FlatnessRatio(), decimals), ValueRowId::FlatnessRatio);
    if (lineType == L::ProfileDegree)
      AddValueRow(items, "ids_pdegree", Number(ProfileDegree(), decimals), ValueRowId::ProfileDegree);
    if (lineType == L::Parallel2 || lineType == L::Parallel4) {
      AddValueRow(items, "ids_sheet9", FormatDistance(*this), ValueRowId::Distance);
    }
    if (IsList()) {
      AddValueRow(items, "ids_avgdistance", Number(SegmentMean(), decimals), ValueRowId::LengthMean);
      AddValueRow(items, "ids_starddev", Number(SegmentStdDev(), decimals), ValueRowId::StdDev);
      ValueRows(items, *this).Object("ids_segdistance", ValueRowId::SegmentList);
    }
    if (lineType != L::ProfileDegree && lineType != L::FlatnessRatio) {
      ValueRows(items, *this).Angles();
      if ((lineType == L::Vertical4 || lineType == L::Vertical3) && pointCount == 4) {
        // Image y grows downwards, hence the minus sign: from (0, 10) to (10, 5) the line rises on
        // screen and the slope is 0.5. The callers must rule out equal x, which would divide by
        // zero.
        const auto slope = [decimals](QPoint a, QPoint b) -> QString {
          // Answering a level line directly avoids a negative zero from the formula.
          if (a.y() == b.y()) return FormatNumber(0, decimals);
          return FormatNumber(-double(a.y() - b.y()) / (a.x() - b.x()), decimals);
        };
        const QString first = points[0].x() == points[1].x() ? QStringLiteral("NA") : slope(points[0], points[1]);
        const QString second = points[2].x() == points[3].x() ? Tr("ids_na") : slope(points[2], points[3]);
        items.AddNameValue(Tr("ids_slope"), first + ", " + second, ValueRowId::Slope);
      } else if (IsList() || pointCount >= 2) {
        // The remaining kinds report a single slope, that of their base or first line, and a fixed
        // kind needs two points for it.
        const QPoint a = IsList() ? pointList[0] : points[0], b = IsList() ? pointList[1] : points[1];
        ValueRows(items, *this).Slope(b - a);
      }
    }
  }
  if (items.Wants(ResultItems::kPoints)) {
    if (IsList()) {
      items.AddPointList(pointList);
    } else {
      // Four parallels name their points by segment, and a segment is offered once both of its ends are placed.
      const int offered = lineType == L::Parallel4 ? pointCount & ~1 : pointCount;
      // With five points placed, four parallels offer four rows. The captions number the segments
      // from 1, so index 5 is the second end of segment 3.
      for (int index = 0; index < offered; ++index) {
        const bool foot = lineType == L::Vertical3 && index == 3;
        const QString caption =
            foot ? Tr("ids_foot")
                 : QStringLiteral("%1.%2").arg(Tr(index % 2 ? "ids_sheet8" : "ids_sheet7")).arg(index / 2 + 1);
        items.AddPointRow(caption, points[index]);
      }
    }
  }
}

// True means that the edit was accepted, which includes a typed point equal to the present one;
// that case announces no change.
bool Line2Mobj::ApplyPointEdit(int index, QPoint point) {
  if (IsList()) {
    return index >= 0 && index < static_cast<int>(pointList.size()) && SetTypedPoint(*this, pointList[index], point);
  }
  // Typed points of a half-made object would have nothing to keep their constraint against.
  const bool complete = lineType == L::Parallel3 ? pointCount == 3 : pointCount == Needed();
  if (index < 0 || index >= pointCount || !complete) return false;
  if (points[index] == point) return true;
  if (lineType == L::Vertical3 && index == 3) {
    // The typed coordinate is taken and the other one found on the base, whichever way the base runs; a foot cannot
    // leave an upright base sideways nor a level one upwards.
    const QPoint a = points[0], b = points[1];
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const auto whole = [](double value) { return static_cast<int>(RoundAs(value, Rounding::Half)); };
    QPoint foot = points[3];
    // A changed x takes precedence over a changed y. On a base from (0, 0) to (10, 20) a typed x
    // of 4 gives the foot (4, 8). If x is changed on an upright base neither branch applies, and
    // the foot stays.
    if (point.x() != foot.x() && dx != 0) {
      foot = {point.x(), dy == 0 ? a.y() : whole(a.y() + (point.x() - a.x()) * dy / dx)};
    } else if (point.x() == foot.x() && dy != 0) {
      foot = {dx == 0 ? a.x() : whole(a.x() + (point.y() - a.y()) * dx / dy), point.y()};
    }
    SlideFoot(foot);
  } else if (lineType == L::Parallel2 || lineType == L::Vertical4 || lineType == L::Parallel4) {
    // The typed coordinate is taken and the other one follows the constraint line through the segment's partner.
    const int reference = index < 2 ? 2 : 0;
    const bool across = lineType == L::Vertical4;
    // The direction comes from the other segment, so neither the edited point nor its partner can
    // alter it while the edit runs.
    QPoint direction = points[reference + 1] - points[reference];
    if (across) direction = {-direction.y(), direction.x()};
    QPoint& edited = points[index];
    QPoint& partner = points[index ^ 1];
    const auto edit = [&](bool alongX, int value) {
      if (direction.y() == 0) {
        // A level constraint line: y is shared with the partner.
        if (alongX) {
          edited.setX(value);
        } else {
          // The partner takes the same y, otherwise the segment would no longer be level. The
          // upright case below does the same with x.
          edited.setY(value);
          partner.setY(value);
        }
      } else if (direction.x() == 0) {
        if (alongX) {
          edited.setX(value);
          partner.setX(value);
        } else {
          edited.setY(value);
        }
      } else {
        // The constraint line is y = l * x + m through the partner. With direction (10, 5) and
        // partner (20, 30), l is 0.5 and m is 20: a typed x of 40 gives y = 40, a typed y of 50
        // gives x = 60.
        const double l = double(direction.y()) / direction.x();
        const double m = partner.y() - partner.x() * l;
        edited = alongX ? QPoint(value, static_cast<int>(RoundAs(value * l + m, Rounding::Half)))
                        : QPoint(static_cast<int>(RoundAs((value - m) / l, Rounding::Half)), value);
      }
    };
    // A copy, since `edited` is a reference and the x edit may already change its y. Both tests
    // must compare with the values from before; when both coordinates were typed on a slanting
    // line, the y edit runs last and decides.
    const QPoint before = edited;
    if (point.x() != before.x()) edit(true, point.x());
    if (point.y() != before.y()) edit(false, point.y());
  } else {
    // Points of the free kinds and of a base with a point go where they are typed. For the first
    // three points of a perpendicular the foot is then derived again.
    points[index] = point;
    UpdateFoot();
  }
  LayerChanged();
  NotifyChanged(false, true);
  return true;
}

// The counterpart of the property rows: takes the typed value of an auxiliary line or the
// cumulative option, and hands other ids to the base class.
bool Line2Mobj::ApplyPropertyEdit(const ResultItem& item) {
  switch (item.id) {
    case ResultItemId::AuxiliaryLines: return SetProperty(auxOn, item.value1 != 0);
    case ResultItemId::AuxiliaryWidth: return SetProperty(auxPen.width, std::clamp(item.value1, 0, kMaxPenWidth));
    case ResultItemId::AuxiliaryColour: return SetProperty(auxPen.colour, static_cast<uint32_t>(item.value1));
    case ResultItemId::AuxiliaryStyle:
      // Clamped while still signed: a negative value cast first would become a huge unsigned
      // number and end up at the wrong end of the range.
      return SetProperty(auxPen.style, static_cast<uint32_t>(std::clamp<int32_t>(item.value1, 0, kPenStyleCount - 1)));
    case ResultItemId::Cumulative: {
      if (lineType != L::ParallelAny) return false;
      // Changes this one bit and keeps the other option bits.
      const int32_t flags = item.value1 ? (lineFlags | kLine2Cumulative) : (lineFlags & ~kLine2Cumulative);
      // An unchanged option is accepted without announcing a change of values.
      if (flags == lineFlags) return true;
      SetProperty(lineFlags, flags);
      // The segments measure from elsewhere now.
      NotifyChanged(false, true);
      return true;
    }
    default: return Mobj::ApplyPropertyEdit(item);
  }
}

}  // namespace skylarq
