#include <string_view>

#include "viewer/measure/model/angle.h"
#include "viewer/measure/model/circle.h"
#include "viewer/measure/model/labels.h"
#include "viewer/measure/model/line2.h"
#include "viewer/measure/model/mobj.h"
#include "viewer/measure/model/point.h"
#include "viewer/measure/model/poly.h"
#include "viewer/measure/model/rect.h"
#include "viewer/measure/model/scale_bar.h"
#include "viewer/measure/model/text.h"

namespace skylarq {

namespace {

/// An empty object of the class that reads a record of `kind`, or null for a kind that none reads.
std::unique_ptr<Mobj> MakeForRecord(MobjKind kind, orvex::ByteSpan record) {
  switch (kind) {
    case MobjKind::Point: return std::make_unique<PointMobj>();
    case MobjKind::Angle: return std::make_unique<AngleMobj>();
    case MobjKind::Rect: {
      // The three-point rectangle shares the kind and marks its record at the end.
      constexpr std::string_view kPolyMark = "POLY";
      if (record.size() >= 4 && orvex::AsText(record.last(4)) == kPolyMark) {
        return std::make_unique<PolyMobj>(MobjKind::Rect);
      }
      return std::make_unique<RectMobj>();
    }
    case MobjKind::Ellipse:
    case MobjKind::Polygon:
    case MobjKind::Curve:
    case MobjKind::Polyline:
    case MobjKind::LineMulti:
    case MobjKind::PolyHollowness:
    case MobjKind::FreePolygon:
    case MobjKind::Ncr:
    case MobjKind::FreeNcr: return std::make_unique<PolyMobj>(kind);
    case MobjKind::Text: return std::make_unique<TextMobj>();
    // The record's tail says which of the line measurements or circles it is.
    case MobjKind::Parallel:
    case MobjKind::Vertical:
    case MobjKind::Parallel4:
    case MobjKind::ProfileDegree:
    case MobjKind::FlatnessRatio:
    case MobjKind::ParallelAny:
    case MobjKind::Parallel3:
    case MobjKind::VerticalAny: return std::make_unique<Line2Mobj>();
    case MobjKind::Circle:
    case MobjKind::Arc:
    case MobjKind::Annulus:
    case MobjKind::TwoCircle:
    case MobjKind::CircleHollowness: return std::make_unique<CircleMobj>();
    case MobjKind::ScaleBar: return std::make_unique<ScaleBarMobj>();
    default: return nullptr;
  }
}

}  // namespace

std::unique_ptr<Mobj> MakeMobj(MeaType type, QPoint at) {
  switch (type) {
    case MeaType::Point: return std::make_unique<PointMobj>(at);
    case MeaType::Text: return std::make_unique<TextMobj>(at);
    case MeaType::ScaleBar: return std::make_unique<ScaleBarMobj>(at);
    case MeaType::Angle3: return std::make_unique<AngleMobj>(AngleMobj::Form::ThreePoint, at);
    case MeaType::Angle4: return std::make_unique<AngleMobj>(AngleMobj::Form::FourPoint, at);
    default:
      if (const auto lineKind = Line2Mobj::KindOf(type)) return std::make_unique<Line2Mobj>(*lineKind, at);
      if (const auto circleKind = CircleMobj::KindOf(type)) return std::make_unique<CircleMobj>(*circleKind, at);
      if (const auto subtype = RectMobj::SubtypeOf(type)) return std::make_unique<RectMobj>(*subtype, at);
      if (auto poly = PolyMobj::ForType(type, at)) return poly;
      return nullptr;
  }
}

std::unique_ptr<Mobj> CreateMobjFromRecord(orvex::ByteReader& in, int version, MobjHost* host) {
  const size_t start = in.Position();
  const uint32_t size = in.Le<uint32_t>();
  // A size that does not fit what is left would carry the next record into this one.
  if (!in.Ok() || size < 8 || size - 4 > in.Remaining()) {
    in.Fail();
    return nullptr;
  }
  in.Seek(start);
  const orvex::ByteSpan bytes = in.Take(size);
  orvex::ByteReader record(bytes);
  record.Skip(4);
  // A kind that no class reads, as one of a newer program, makes none.
  std::unique_ptr<Mobj> object = MakeForRecord(static_cast<MobjKind>(record.Le<int32_t>()), bytes);
  if (!object) return nullptr;
  object->SetHost(host);
  if (!object->ReadRecord(record, size, version) || !record.Ok()) return nullptr;
  object->labelMix &= OfferedLabelBits(object->GetKind());
  return object;
}

orvex::Bytes WriteMobjRecord(const Mobj& object, QPoint offset) {
  orvex::ByteWriter out;
  object.WriteRecord(out, offset);
  return out.Take();
}

}  // namespace skylarq
