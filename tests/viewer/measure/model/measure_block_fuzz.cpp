#include <cstdlib>

#include "viewer/measure/model/layer_block.h"
#include "viewer/measure/model/measure_block.h"
#include "viewer/measure/model/rect.h"
#include "viewer/measure/model/scale_bar.h"
#include "viewer/measure/model/text.h"

namespace skylarq {
namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

/// A sound block with an object of every class and a group, which the fuzzer's edits start from.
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
  set.CurrentLayer()->AddGroup(
      {.typeName = "t", .name = "G", .members = {handles[0], handles[1]}, .labelKeys = {"name"}});
  set.AddLayer("B");
  QByteArray block = WriteLayerSetBlock(set);
  const LayerSetReadResult read = ReadLayerSetBlock(block, {0, 0, 640, 480});
  Require(read.set && read.set->CountObjects() == std::ssize(handles));
  return block;
}

/// Random bytes seldom make a digest or a GUID, so an input is either edits to the seed (a place and a byte at a
/// time) or, when its first byte is odd, a block of its own of the version that its second byte chooses; either way
/// the digest is made to fit.
QByteArray BlockOf(const uint8_t* data, size_t size) {
  static const QByteArray seed = Seed();
  orvex::ByteReader input({data, size});
  const uint8_t mode = input.U8();
  QByteArray block;
  if (mode % 2 == 0) {
    block = seed;
    if (mode % 8 == 2) block.truncate(1 + input.Le<uint16_t>() % block.size());
    while (input.Remaining() >= 3) {
      const qsizetype place = input.Le<uint16_t>() % block.size();
      block[place] = static_cast<char>(input.U8());
    }
  } else {
    const uint8_t version = input.U8();
    const orvex::ByteSpan rest = input.Rest();
    block = BlockVersionGuid(version % kNewestBlockVersion + 1) +
            QByteArray(reinterpret_cast<const char*>(rest.data()), static_cast<qsizetype>(rest.size()));
  }
  SealMeasureBlock(block);
  return block;
}

}  // namespace
}  // namespace skylarq

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace skylarq;
  const QByteArray block = BlockOf(data, size);
  const BlockReadResult read = ReadMeasureBlock(block);
  if (read.error != BlockError::None) return 0;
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
  return 0;
}
