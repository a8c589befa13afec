#include <functional>

#include "viewer/calibration/measure_defaults.h"
#include "viewer/measure/model/mobj.h"
#include "viewer/measure/model/point.h"

namespace skylarq {

namespace {

/// An empty object of the class that reads a record of `kind`, or null for a kind that none reads.
std::unique_ptr<Mobj> MakeForRecord(int32_t kind, orvex::ByteSpan /*record*/) {
  switch (kind) {
    case 0: return std::make_unique<PointMobj>();
    default: return nullptr;
  }
}

/// Keeps only the label bits that the object's kind offers.
void MaskLabelFlags(Mobj& object) {
  if (object.labelMix == 0) return;
  uint64_t offered = 0;
  for (const int id : KindValueIds(object.GetKind())) offered |= uint64_t{1} << id;
  object.labelMix &= offered;
}

}  // namespace

std::unique_ptr<Mobj> MakeMobj(MeaType type) {
  switch (type) {
    case MeaType::Point: return std::make_unique<PointMobj>();
    default: return nullptr;
  }
}

std::unique_ptr<Mobj> CreateMobjFromRecord(orvex::ByteReader& in, int version) {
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
  const int32_t kind = record.Le<int32_t>();
  std::unique_ptr<Mobj> object = kind >= 0 && kind <= 30 ? MakeForRecord(kind, bytes) : nullptr;
  if (!object || !object->ReadRecord(record, size, version) || !record.Ok()) return nullptr;
  MaskLabelFlags(*object);
  return object;
}

orvex::Bytes WriteMobjRecord(const Mobj& object, QPoint offset) {
  orvex::ByteWriter out;
  object.WriteRecord(out, offset);
  return out.Take();
}

}  // namespace skylarq
