#include "viewer/measure/model/layer_block.h"

#include <cstring>

#include "viewer/base/qt_bytes.h"
#include "viewer/measure/model/custom_measurements.h"

namespace skylarq {
namespace {

/// The text, with its NUL, that begins a clipboard block.
constexpr char kClipboardMarker[] = "{B939DD61-0BE0-45aa-8801-4B731FD1F92C}";
constexpr size_t kClipboardMarkerSize = sizeof kClipboardMarker;
/// Records on the clipboard are read as the version that first put them there wrote them.
constexpr int kClipboardVersion = 21;

/// The definitions that the set's objects are shown with; null when it has none.
const Definitions* DefinitionsOf(const LayerSet& set) { return set.Display().definitions.get(); }

/// Blocks name a group's custom measurement type by its name, as every copy of the viewer finds it; the set holds its
/// id. A type that the definitions do not know keeps what the group holds.
std::string StoredTypeName(const ObjectGroup& group, const Definitions* definitions) {
  const CustomMeaType* type = definitions ? CustomTypeOfGroup(group, *definitions) : nullptr;
  return type ? type->name.toStdString() : group.typeName;
}

/// The id of the first custom measurement type of that name; a name that none has is kept, to be written again.
std::string HeldTypeName(const std::string& stored, const Definitions* definitions) {
  if (!definitions || stored.empty()) return stored;
  const QString name = QString::fromStdString(stored);
  const auto found = std::ranges::find(definitions->customTypes, name, &CustomMeaType::name);
  return found == definitions->customTypes.end() ? stored : found->id;
}

/// The members as positions among `written`, -1 for one that is not there.
BlockGroup StoredGroup(const ObjectGroup& group, const std::vector<ObjectHandle>& written,
                       const Definitions* definitions) {
  BlockGroup stored{.typeName = StoredTypeName(group, definitions),
                    .name = group.name,
                    .memberLabels = group.memberLabels,
                    .labelOffset = group.labelOffset,
                    .labelKeys = group.labelKeys,
                    .textColour = group.textColour};
  for (ObjectHandle member : group.members) {
    const auto found = std::ranges::find(written, member);
    stored.members.push_back(found == written.end() ? -1 : static_cast<int32_t>(found - written.begin()));
  }
  return stored;
}

/// A group over objects read; null when a member names none of them.
std::optional<ObjectGroup> GroupOver(const BlockGroup& stored, const std::vector<ObjectHandle>& read,
                                     const Definitions* definitions) {
  ObjectGroup group{.typeName = HeldTypeName(stored.typeName, definitions),
                    .memberLabels = stored.memberLabels,
                    .name = stored.name,
                    .labelOffset = stored.labelOffset,
                    .textColour = stored.textColour,
                    .labelKeys = stored.labelKeys};
  for (int32_t member : stored.members) {
    if (member < 0 || member >= std::ssize(read) || read[member] == kNoObject) return std::nullopt;
    group.members.push_back(read[member]);
  }
  if (group.members.empty()) return std::nullopt;
  return group;
}

/// Older records are read in proportion to the image, which the layer that will hold them knows.
std::unique_ptr<Mobj> ObjectOf(const QByteArray& record, int version, Layer& layer) {
  orvex::ByteReader in(SpanOf(record));
  return CreateMobjFromRecord(in, version, &layer);
}

}  // namespace

MeasureBlock BlockOfLayerSet(const LayerSet& set, bool withLayers, const Definitions* definitions) {
  if (!definitions) definitions = DefinitionsOf(set);
  MeasureBlock block{.currentIndex = set.CurrentIndex(),
                     .reserved = set.Reserved(),
                     .resolution = set.Resolution(),
                     .magnificationName = set.MagnificationName()};
  if (!withLayers) return block;
  for (int l = 0; l < set.LayerCount(); ++l) {
    const Layer& layer = set.LayerAt(l);
    BlockLayer stored{.visible = layer.IsVisible(), .name = layer.Name()};
    std::vector<ObjectHandle> written;
    for (int i = 0; i < layer.Count(); ++i) {
      // An object under creation is not one yet.
      if (!layer.At(i).finished) continue;
      stored.records.push_back(ToByteArray(WriteMobjRecord(layer.At(i))));
      written.push_back(layer.HandleAt(i));
    }
    for (const ObjectGroup& group : layer.Groups()) {
      // A custom measurement under way is no measurement yet: read back, it would be taken for a whole one. Its
      // objects are kept.
      if (group.finished) stored.groups.push_back(StoredGroup(group, written, definitions));
    }
    block.layers.push_back(std::move(stored));
  }
  return block;
}

QByteArray WriteLayerSetBlock(const LayerSet& set, bool withLayers) {
  return WriteMeasureBlock(BlockOfLayerSet(set, withLayers));
}

LayerSetReadResult ReadLayerSetBlock(QByteArrayView bytes, const Box& imageRect, uint32_t labelColour,
                                     std::shared_ptr<const Definitions> definitions) {
  const BlockReadResult read = ReadMeasureBlock(bytes);
  if (read.error != BlockError::None) return {.error = read.error};
  auto set = std::make_shared<LayerSet>();
  set->SetImageRect(imageRect);
  MeasureDisplay display;
  display.labelColour = labelColour;
  display.definitions = std::move(definitions);
  set->SetDisplay(std::move(display));
  set->SetReserved(read.block.reserved);
  set->SetResolution(read.block.resolution);
  set->SetMagnificationName(read.block.magnificationName);
  for (const BlockLayer& stored : read.block.layers) {
    Layer& layer = set->AddLayer();
    layer.SetStoredName(stored.name);
    std::vector<ObjectHandle> handles;
    for (const QByteArray& record : stored.records) {
      std::unique_ptr<Mobj> object = ObjectOf(record, read.block.version, layer);
      if (!object) return {.error = BlockError::Damaged};
      object->finished = true;
      handles.push_back(set->AddToCurrentLayer(object));
    }
    for (const BlockGroup& group : stored.groups) {
      if (std::optional<ObjectGroup> over = GroupOver(group, handles, DefinitionsOf(*set))) {
        layer.AddGroup(std::move(*over));
      }
    }
    if (!stored.visible) {
      set->SetCurrentLayer(-1);
      set->ToggleLayerVisible(set->LayerCount() - 1);
    }
  }
  set->SetCurrentLayer(read.block.currentIndex);
  set->ClearSelection(false);
  return {.set = std::move(set), .droppedGroups = read.droppedGroups};
}

BlockError ReadBlockInto(LayerSet& set, QByteArrayView block, bool* droppedGroups) {
  LayerSetReadResult read =
      ReadLayerSetBlock(block, set.ImageRect(), set.Display().labelColour, set.Display().definitions);
  if (!read.set) return read.error;
  if (droppedGroups) *droppedGroups = read.droppedGroups;
  const ViewState view = set.View();
  const MeasureDisplay display = set.Display();
  set = *read.set;
  set.SetView(view.zoom, view.scroll);
  set.SetDisplay(display);
  set.SetImageRect(view.imageRect);
  return BlockError::None;
}

QByteArray WriteClipboardBlock(const LayerSet& set) {
  const std::vector<ObjectHandle>& selected = set.Selection();
  if (selected.empty()) return {};
  orvex::ByteWriter out;
  out.Append({reinterpret_cast<const uint8_t*>(kClipboardMarker), kClipboardMarkerSize});
  std::vector<ObjectHandle> written;
  std::vector<const ObjectGroup*> groups;
  for (ObjectHandle object : selected) {
    const Layer* layer = set.LayerOf(object);
    if (!layer) continue;
    written.push_back(object);
    const ObjectGroup* group = layer->FindGroup(object);
    // A custom measurement under way goes as its objects alone, as it is saved.
    if (group && group->finished && group->members.front() == object) groups.push_back(group);
  }
  out.Le<int32_t>(static_cast<int32_t>(written.size()));
  for (ObjectHandle object : written) out.Append(WriteMobjRecord(*set.Find(object)));
  out.Le<int32_t>(static_cast<int32_t>(groups.size()));
  for (const ObjectGroup* group : groups) WriteGroupRecord(out, StoredGroup(*group, written, DefinitionsOf(set)));
  return ToByteArray(out.View());
}

int PasteClipboardBlock(LayerSet& set, QByteArrayView block) {
  if (block.size() < static_cast<qsizetype>(kClipboardMarkerSize) ||
      std::memcmp(block.data(), kClipboardMarker, kClipboardMarkerSize) != 0) {
    return 0;
  }
  orvex::ByteReader in(SpanOf(block));
  in.Skip(kClipboardMarkerSize);
  const int32_t count = in.Le<int32_t>();
  if (count < 0 || static_cast<size_t>(count) > in.Remaining() / 8) return 0;
  // Read everything before anything is pasted, so that a block cut short pastes nothing.
  std::vector<QByteArray> records;
  for (int32_t i = 0; i < count && in.Ok(); ++i) records.push_back(TakeObjectRecord(in));
  const int32_t groupCount = in.Le<int32_t>();
  std::vector<BlockGroup> groups;
  for (int32_t i = 0; i < groupCount && in.Ok(); ++i) groups.push_back(ReadGroupRecord(in, kClipboardVersion));
  if (!in.Ok() || records.empty()) return 0;

  // Objects are read for the image they go to, before anything of it changes.
  LayerSet reader;
  reader.SetImageRect(set.ImageRect());
  Layer& readerLayer = reader.AddLayer();
  std::vector<std::unique_ptr<Mobj>> objects;
  objects.reserve(records.size());
  for (const QByteArray& record : records) objects.push_back(ObjectOf(record, kClipboardVersion, readerLayer));
  if (std::ranges::none_of(objects, [](const auto& object) { return object != nullptr; })) return 0;

  set.ClearSelection(true);
  Layer& layer = set.EnsureCurrentLayer();
  std::vector<ObjectHandle> handles;
  int pasted = 0;
  for (std::unique_ptr<Mobj>& object : objects) {
    if (!object) {
      handles.push_back(kNoObject);
      continue;
    }
    object->finished = true;
    handles.push_back(set.AddToCurrentLayer(object));
    ++pasted;
  }
  for (const BlockGroup& group : groups) {
    if (std::optional<ObjectGroup> over = GroupOver(group, handles, DefinitionsOf(set))) {
      layer.AddGroup(std::move(*over));
    }
  }
  set.SelectObjects(handles, true);
  return pasted;
}

}  // namespace skylarq
