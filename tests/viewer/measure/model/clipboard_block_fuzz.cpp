#include "tests/viewer/support/fuzz_edits.h"
#include "viewer/measure/model/layer_block.h"
#include "viewer/measure/model/poly.h"

namespace skylarq {
namespace {

/// The text in braces, with its NUL, that a clipboard block begins with.
constexpr qsizetype kMarkerSize = 39;

/// Objects of every class, half of them in a group, selected as a copy takes them.
QByteArray Seed() {
  LayerSet set;
  set.SetImageRect({0, 0, 640, 480});
  set.AddLayer("A");
  std::vector<ObjectHandle> handles;
  for (MeaType type : {MeaType::Point, MeaType::Line, MeaType::Line3P, MeaType::Rect2, MeaType::Arrow, MeaType::Text,
                       MeaType::ScaleBar, MeaType::Circle1, MeaType::Angle3, MeaType::Ellipse2P, MeaType::Poly}) {
    std::unique_ptr<Mobj> object = MakeMobj(type, {100, 120});
    if (!object) continue;
    object->box.x2 = 300;
    object->box.y2 = 200;
    object->name = "n";
    if (auto* poly = dynamic_cast<PolyMobj*>(object.get())) poly->points = {{100, 120}, {300, 120}, {200, 200}};
    object->finished = true;
    handles.push_back(set.AddToCurrentLayer(object));
  }
  set.CurrentLayer()->AddGroup(
      {.typeName = "t", .name = "G", .members = {handles[0], handles[1]}, .labelKeys = {"name"}});
  set.SelectObjects(handles, false);
  QByteArray block = WriteClipboardBlock(set);
  LayerSet pasted;
  pasted.SetImageRect({0, 0, 640, 480});
  Require(PasteClipboardBlock(pasted, block) == std::ssize(handles));
  return block;
}

}  // namespace
}  // namespace skylarq

void skylarq::FuzzInput(orvex::ByteReader& input) {
  static const QByteArray seed = Seed();
  const QByteArray block = FuzzedFile({seed}, input, seed.left(kMarkerSize));
  LayerSet set;
  set.SetImageRect({0, 0, 640, 480});
  const int pasted = PasteClipboardBlock(set, block);
  // What pastes is selected, and copies again to a block that pastes as many objects.
  Require(set.CountObjects() == pasted && std::ssize(set.Selection()) == pasted);
  if (pasted == 0) return;
  LayerSet again;
  again.SetImageRect({0, 0, 640, 480});
  Require(PasteClipboardBlock(again, WriteClipboardBlock(set)) == pasted);
}
