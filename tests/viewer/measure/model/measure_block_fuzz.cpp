#include "tests/viewer/support/fuzz_edits.h"
#include "viewer/measure/model/layer_block.h"
#include "viewer/measure/model/measure_block.h"
#include "viewer/measure/model/rect.h"
#include "viewer/measure/model/scale_bar.h"
#include "viewer/measure/model/text.h"

namespace skylarq {
namespace {

/// A sound block with an object of every class but the polygon, circles of each family and a group, which the
/// fuzzer's edits start from.
QByteArray Seed() {
  LayerSet set;
  set.SetImageRect({0, 0, 640, 480});
  set.SetResolution(1e6);
  set.SetMagnificationName("40X");
  set.AddLayer("A");
  std::vector<ObjectHandle> handles;
  for (MeaType type : {MeaType::Point, MeaType::Line, MeaType::Line3P, MeaType::Rect2, MeaType::Arrow, MeaType::Text,
                       MeaType::ScaleBar}) {
    std::unique_ptr<Mobj> object = MakeMobj(type, {100, 120});
    if (!object) continue;
    object->box.x2 = 300;
    object->box.y2 = 200;
    object->name = "n";
    object->finished = true;
    handles.push_back(set.AddToCurrentLayer(object));
  }
  // The figures of points placed one by one, as their tools place them.
  for (MeaType type : {MeaType::Angle3, MeaType::Parallel2, MeaType::Circle1, MeaType::Circle3, MeaType::TwoCircle3,
                       MeaType::Annulus3}) {
    std::unique_ptr<Mobj> object = MakeMobj(type, {100, 120});
    if (!object) continue;
    for (const QPoint point :
         {QPoint(300, 120), QPoint(200, 260), QPoint(400, 300), QPoint(450, 360), QPoint(380, 420)}) {
      object->TrackPoint(point, 0);
      if (object->AddPoint(point, 0)) break;
    }
    object->finished = true;
    handles.push_back(set.AddToCurrentLayer(object));
  }
  set.CurrentLayer()->AddGroup(
      {.typeName = "t", .name = "G", .members = {handles[0], handles[1]}, .labelKeys = {"name"}});
  set.AddLayer("B");
  QByteArray block = WriteLayerSetBlock(set);
  const LayerSetReadResult read = ReadLayerSetBlock(block, {0, 0, 640, 480});
  Require(read.set && read.set->CountObjects() == std::ssize(handles));
  return block;
}

/// Random bytes seldom make a digest or a GUID, so the first byte chooses a version, whose GUID heads the input's own
/// bytes when the next byte is odd; otherwise the block is the seed, edited. Either way the digest is made to fit.
QByteArray BlockOf(orvex::ByteReader& input) {
  static const QByteArray seed = Seed();
  const uint8_t version = input.U8();
  QByteArray block = FuzzedFile({seed}, input, BlockVersionGuid(version % kNewestBlockVersion + 1));
  SealMeasureBlock(block);
  return block;
}

}  // namespace
}  // namespace skylarq

void skylarq::FuzzInput(orvex::ByteReader& input) {
  const QByteArray block = BlockOf(input);
  const BlockReadResult read = ReadMeasureBlock(block);
  if (read.error != BlockError::None) return;
  // Whatever reads writes a block that reads back the same.
  const BlockReadResult again = ReadMeasureBlock(WriteMeasureBlock(read.block));
  Require(again.error == BlockError::None);
  MeasureBlock expected = read.block;
  expected.version = kNewestBlockVersion;
  Require(again.block == expected);
  // The objects' own records are read too; a set that reads writes a block that reads again.
  if (const LayerSetReadResult set = ReadLayerSetBlock(block, {0, 0, 640, 480}); set.set) {
    const LayerSetReadResult reread = ReadLayerSetBlock(WriteLayerSetBlock(*set.set), {0, 0, 640, 480});
    Require(reread.set && reread.set->CountObjects() == set.set->CountObjects());
  }
}
