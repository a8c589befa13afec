#include "viewer/measure/model/layer_set.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "viewer/calibration/measure_defaults.h"
#include "viewer/measure/model/custom_measurements.h"
#include "viewer/measure/model/drawing.h"
#include "viewer/measure/model/geometry.h"
#include "viewer/measure/model/labels.h"
#include "viewer/measure/model/measure_block.h"
#include "viewer/measure/model/values.h"

namespace skylarq {
namespace {

Box BoxOf(const QRect& rect) { return Box::Of(rect.topLeft(), rect.bottomRight()); }

}  // namespace

bool ObjectGroup::Has(ObjectHandle object) const { return std::ranges::find(members, object) != members.end(); }

bool ObjectGroup::HasLabel(const LayerSet& set) const {
  if (!finished) return false;
  const auto selected = [&set](ObjectHandle member) { return set.IsSelected(member); };
  if (set.Display().hideMoving && set.MovingSelection() && std::ranges::all_of(members, selected)) return false;
  const bool showsName = std::ranges::find(labelKeys, "name") != labelKeys.end();
  if (showsName && (!name.isEmpty() || set.Display().autoName)) return true;
  return std::ranges::any_of(labelKeys, [](const std::string& key) { return key != "name"; });
}

// Layer.

Layer::Layer(LayerSet& set, const QString& name) : set_(set) { SetName(name); }

bool Layer::SetName(const QString& name) {
  if (name.size() > kMaxLayerName) return false;
  name_ = name;
  return true;
}

int Layer::IndexOf(ObjectHandle object) const {
  const auto found = std::ranges::find(entries_, object, &Entry::handle);
  return found == entries_.end() ? -1 : static_cast<int>(found - entries_.begin());
}

Mobj* Layer::Find(ObjectHandle object) const {
  const int index = IndexOf(object);
  return index < 0 ? nullptr : entries_[index].object.get();
}

ObjectHandle Layer::HandleOf(const Mobj& object) const {
  // Objects ask about themselves in the order they are laid out and drawn: the search starts at the last one found,
  // so that a pass over the layer costs its length, not its square.
  const size_t count = entries_.size();
  for (size_t step = 0; step < count; ++step) {
    const size_t at = (lastFound_ + step) % count;
    if (entries_[at].object.get() == &object) {
      lastFound_ = at;
      return entries_[at].handle;
    }
  }
  return kNoObject;
}

const ObjectGroup* Layer::FindGroup(ObjectHandle object) const {
  const auto found = std::ranges::find_if(groups_, [object](const ObjectGroup& group) { return group.Has(object); });
  return found == groups_.end() ? nullptr : &*found;
}

bool Layer::AddGroup(ObjectGroup group) {
  if (group.members.empty()) return false;
  if (!std::ranges::all_of(group.members, [this](ObjectHandle member) { return IndexOf(member) >= 0; })) return false;
  groups_.push_back(std::move(group));
  set_.dirty_ = true;
  return true;
}

bool Layer::ApplyGroupEdit(int index, const ResultItem& item) {
  if (index < 0 || index >= std::ssize(groups_)) return false;
  ObjectGroup& group = groups_[index];
  const auto set = [this](auto& field, auto value) {
    if (field == value) return false;
    field = std::move(value);
    set_.dirty_ = true;
    return true;
  };
  switch (item.id) {
    case ResultItemId::Name: return set(group.name, item.text.trimmed().left(kGroupNameLength));
    case ResultItemId::LabelOptions: return set(group.labelKeys, item.keys);
    case ResultItemId::LabelColour: return set(group.textColour, static_cast<uint32_t>(item.value1));
    case ResultItemId::ShowSubLabels: return set(group.memberLabels, item.value1 != 0);
    default: return false;
  }
}

void Layer::Append(ObjectHandle handle, std::unique_ptr<Mobj> object) {
  if (object->labelMix != 0) {
    uint64_t offered = 0;
    for (int id : KindValueIds(object->GetKind())) offered |= uint64_t{1} << (id & 63);
    object->labelMix &= offered;
  }
  object->SetHost(this);
  entries_.push_back({handle, std::move(object)});
  Changed();
}

std::unique_ptr<Mobj> Layer::Remove(ObjectHandle object) {
  // Every group that lists it goes, not only the first: a group must not keep a member that is gone.
  std::erase_if(groups_, [object](const ObjectGroup& group) { return group.Has(object); });
  const int index = IndexOf(object);
  if (index < 0) return nullptr;
  std::unique_ptr<Mobj> removed = std::move(entries_[index].object);
  entries_.erase(entries_.begin() + index);
  removed->SetHost(nullptr);
  Changed();
  return removed;
}

const ViewState& Layer::View() const { return set_.view_; }
const MeasureDisplay& Layer::Display() const { return set_.display_; }
bool Layer::IsSelected(const Mobj& object) const { return set_.IsSelected(HandleOf(object)); }
bool Layer::IsBeingEdited(const Mobj& object) const {
  return set_.editing_ != kNoObject && HandleOf(object) == set_.editing_;
}

bool Layer::ShowsOwnLabel(const Mobj& object) const {
  const ObjectGroup* group = FindGroup(HandleOf(object));
  return group == nullptr || group->memberLabels;
}

int Layer::NameNumber(const Mobj& object) const {
  if (!numbers_) {
    // One pass numbers every object, so that labelling a layer costs its length, not its square.
    numbers_.emplace();
    std::unordered_map<QString, int> counts;
    for (const Entry& entry : entries_) {
      const QString prefix = NamePrefix(NamePrefixSlot(entry.object->GetMeaType()));
      (*numbers_)[entry.object.get()] = ++counts[prefix];
    }
  }
  const auto found = numbers_->find(&object);
  return found == numbers_->end() ? 1 : found->second;
}

// An object's label depends on nothing but the object and the set's view and display, which lay out every label
// when they change: dragging one object lays out one label.
void Layer::Repaint(const Mobj& object) { set_.relaid_.push_back(HandleOf(object)); }
void Layer::ValuesChanged(const Mobj& object) { set_.relaid_.push_back(HandleOf(object)); }

void Layer::Notify(const Mobj& object, LayerCode code, bool valuesKept) {
  ObjectChange change{.valuesKept = valuesKept, .layerIndex = set_.IndexOfLayer(*this)};
  if (const int index = IndexOf(HandleOf(object)); index >= 0) change.indices = std::vector{index};
  set_.Tell(code, change);
  if (code != LayerCode::Selection && code != LayerCode::SelectionKept) set_.Modified();
}

// LayerSet.

LayerSet::LayerSet() = default;
LayerSet::LayerSet(const LayerSet& other) { CopyFrom(other); }
LayerSet::~LayerSet() = default;

LayerSet& LayerSet::operator=(const LayerSet& other) {
  if (this != &other) {
    // A set that is shown stays shown: only its content is replaced.
    layers_.clear();
    CopyFrom(other);
  }
  return *this;
}

void LayerSet::CopyFrom(const LayerSet& other) {
  for (const auto& layer : other.layers_) {
    auto copy = std::make_unique<Layer>(*this, layer->name_);
    copy->visible_ = layer->visible_;
    copy->groups_ = layer->groups_;
    for (const Layer::Entry& entry : layer->entries_) copy->Append(entry.handle, entry.object->Clone());
    layers_.push_back(std::move(copy));
  }
  current_ = other.current_;
  view_ = other.view_;
  display_ = other.display_;
  magnificationName_ = other.magnificationName_;
  reserved_ = other.reserved_;
  selection_ = other.selection_;
  editing_ = other.editing_;
  movingSelection_ = other.movingSelection_;
  nextHandle_ = other.nextHandle_;
  dirty_ = true;
}

void LayerSet::SetListener(Listener listener, std::function<void()> modified) {
  listener_ = std::move(listener);
  modified_ = std::move(modified);
}

void LayerSet::Tell(LayerCode code, const ObjectChange& change) const {
  if (listener_) listener_(code, *this, change);
}

void LayerSet::Modified() const {
  if (modified_) modified_();
}

int LayerSet::IndexOfLayer(const Layer& layer) const {
  const auto found = std::ranges::find_if(layers_, [&layer](const auto& kept) { return kept.get() == &layer; });
  return found == layers_.end() ? -1 : static_cast<int>(found - layers_.begin());
}

Layer& LayerSet::AddLayer(const QString& name) {
  layers_.push_back(std::make_unique<Layer>(*this, name));
  const int index = LayerCount() - 1;
  Tell(LayerCode::LayerAdded, {.layerIndex = index});
  SetCurrentLayer(index);
  return *layers_.back();
}

Layer& LayerSet::EnsureCurrentLayer() {
  if (!CurrentLayer()) {
    if (layers_.empty()) AddLayer();
    SetCurrentLayer(0);
  }
  return *CurrentLayer();
}

LayerRefusal LayerSet::DeleteLayer(int index) {
  if (layers_.empty()) return LayerRefusal::NoLayers;
  if (index < 0 || index >= LayerCount()) return LayerRefusal::OutOfRange;
  if (index == current_) return LayerRefusal::CurrentLayer;
  for (const Layer::Entry& entry : layers_[index]->entries_) std::erase(selection_, entry.handle);
  layers_.erase(layers_.begin() + index);
  if (index < current_) --current_;
  dirty_ = true;
  Tell(LayerCode::LayerDeleted, {.layerIndex = index});
  Modified();
  return LayerRefusal::None;
}

void LayerSet::SetCurrentLayer(int index) {
  if (index < 0 || index >= LayerCount()) index = -1;
  if (index == current_) return;
  if (CurrentLayer() && !selection_.empty()) ClearSelection(true);
  const int previous = std::exchange(current_, index);
  if (Layer* layer = CurrentLayer()) layer->visible_ = true;
  dirty_ = true;
  Modified();
  Tell(LayerCode::CurrentLayer, {.layerIndex = index, .indices = std::vector{previous, index}});
}

bool LayerSet::ToggleLayerVisible(int index) {
  if (index < 0 || index >= LayerCount() || index == current_) return false;
  layers_[index]->visible_ = !layers_[index]->visible_;
  dirty_ = true;
  Modified();
  Tell(LayerCode::LayerVisibility, {.layerIndex = index});
  return true;
}

bool LayerSet::RenameLayer(int index, const QString& name) {
  if (index < 0 || index >= LayerCount() || !layers_[index]->SetName(name)) return false;
  Modified();
  Tell(LayerCode::LayerVisibility, {.layerIndex = index});
  return true;
}

void LayerSet::DeleteAllLayers() {
  Tell(LayerCode::AllLayersDeleted);
  current_ = -1;
  magnificationName_.clear();
  layers_.clear();
  selection_.clear();
  editing_ = kNoObject;
  movingSelection_ = false;
  dirty_ = true;
}

int LayerSet::CountObjects() const {
  int count = 0;
  for (const auto& layer : layers_) count += layer->Count();
  return count;
}

Layer* LayerSet::LayerOf(ObjectHandle object) const {
  for (const auto& layer : layers_) {
    if (layer->IndexOf(object) >= 0) return layer.get();
  }
  return nullptr;
}

Mobj* LayerSet::Find(ObjectHandle object) const {
  const Layer* layer = LayerOf(object);
  return layer ? layer->Find(object) : nullptr;
}

ObjectHandle LayerSet::AddToCurrentLayer(std::unique_ptr<Mobj>& object) {
  Layer* layer = CurrentLayer();
  if (!layer || !object) return kNoObject;
  const ObjectHandle handle = NewHandle();
  Mobj& added = *object;
  layer->Append(handle, std::move(object));
  // A tool's new object shows the scripts its label group chose; a finished one brings its own.
  if (!added.finished) added.ApplyTypeDefaults();
  dirty_ = true;
  Tell(LayerCode::ObjectAdded, {.layerIndex = current_, .indices = std::vector{layer->Count() - 1}});
  Modified();
  return handle;
}

void LayerSet::DeleteObject(ObjectHandle object) {
  Layer* layer = LayerOf(object);
  if (!layer) return;
  Deselect(object);
  if (editing_ == object) editing_ = kNoObject;
  layer->Remove(object);
  dirty_ = true;
  Tell(LayerCode::ObjectsDeleted, {.layerIndex = IndexOfLayer(*layer)});
  Modified();
}

int LayerSet::DeleteSelected() {
  if (selection_.empty()) return 0;
  const std::vector<ObjectHandle> selected = std::exchange(selection_, {});
  int deleted = 0;
  int layerIndex = -1;
  for (ObjectHandle object : selected) {
    Layer* layer = LayerOf(object);
    if (!layer) continue;
    if (editing_ == object) editing_ = kNoObject;
    layerIndex = IndexOfLayer(*layer);
    if (layer->Remove(object)) ++deleted;
  }
  dirty_ = true;
  Tell(LayerCode::ObjectsDeleted, {.layerIndex = layerIndex});
  Modified();
  return deleted;
}

bool LayerSet::CutSelection(const std::function<bool(const LayerSet&)>& copy) {
  // What could not be copied is not deleted, or a failed cut would lose it.
  if (selection_.empty() || !copy(*this)) return false;
  DeleteSelected();
  return true;
}

bool LayerSet::AbortCreatingObject() {
  const ObjectHandle held = std::exchange(editing_, kNoObject);
  movingSelection_ = false;
  const Mobj* object = Find(held);
  // A finished object that was only being dragged stays: ending the drag must not lose it.
  if (!object || object->finished) return false;
  DeleteObject(held);
  return true;
}

void LayerSet::Draw(QPainter& painter, DrawOptions options) const {
  options.labelsLaidOut = !IsDirty();
  for (const auto& layer : layers_) {
    if (!layer->visible_ && !options.render) continue;
    for (const Layer::Entry& entry : layer->entries_) {
      entry.object->Draw(painter, options);
      entry.object->DrawExtra(painter, options);
      if (!options.render && IsSelected(entry.handle)) entry.object->DrawHandles(painter);
    }
    DrawGroupLabels(painter, *layer, options);
  }
}

QString LayerSet::GroupLabelText(const Layer& layer, int index) const {
  const ObjectGroup& group = layer.groups_[index];
  // With the user's definitions the label names the group by its type and shows the values of its scripts.
  if (display_.definitions)
    return group.members.empty() ? QString() : skylarq::GroupLabelText(layer, group).left(kMaxLabelText);
  if (group.members.empty() || std::ranges::find(group.labelKeys, "name") == group.labelKeys.end()) return {};
  if (!group.name.isEmpty()) return group.name.left(kMaxLabelText);
  if (!display_.autoName || group.typeName.empty()) return {};
  // Numbered among the groups of its type, in the layer's order.
  const auto same = [&group](const ObjectGroup& other) { return other.typeName == group.typeName; };
  const auto number = std::count_if(layer.groups_.begin(), layer.groups_.begin() + index + 1, same);
  return QString::asprintf("%s%d", group.typeName.c_str(), static_cast<int>(number)).left(kMaxLabelText);
}

void LayerSet::LayoutGroupLabels(const QFontMetricsF& metrics) {
  const ViewTransform transform = Transform();
  for (const auto& layer : layers_) {
    for (int i = 0; i < std::ssize(layer->groups_); ++i) {
      ObjectGroup& group = layer->groups_[i];
      group.labelRect = {};
      if (!group.HasLabel(*this)) continue;
      const QString text = GroupLabelText(*layer, i);
      if (text.isEmpty()) continue;
      // At the mean of the members' first points, in whole pixels, and the offset the user dragged it by.
      QPoint sum;
      int count = 0;
      for (const ObjectHandle member : group.members) {
        if (const Mobj* object = layer->Find(member)) {
          sum += object->FirstPoint();
          ++count;
        }
      }
      if (count == 0) continue;
      const QPoint at = transform.ToView(QPoint(sum.x() / count, sum.y() / count) + group.labelOffset);
      const QRectF measured = metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), kLabelTextFlags, text);
      group.labelRect = QRect(at, QSize(qCeil(measured.width()), qCeil(measured.height())));
    }
  }
}

void LayerSet::DrawGroupLabels(QPainter& painter, const Layer& layer, DrawOptions options) const {
  for (int i = 0; i < std::ssize(layer.groups_); ++i) {
    const ObjectGroup& group = layer.groups_[i];
    if (group.labelRect.isEmpty() || !group.HasLabel(*this)) continue;
    painter.setFont(display_.labelFont);
    painter.setPen(ColourOf(group.textColour));
    painter.drawText(group.labelRect, kLabelTextFlags, GroupLabelText(layer, i));
    const bool selected =
        std::ranges::all_of(group.members, [this](ObjectHandle member) { return IsSelected(member); });
    if (selected && !options.render) {
      painter.setPen(QPen(Qt::blue, 0, Qt::DotLine));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(group.labelRect);
    }
  }
}

int LayerSet::HitTestGroupLabels(QPoint viewPoint) const {
  const Layer* layer = CurrentLayer();
  if (!layer || !layer->visible_) return -1;
  for (int i = static_cast<int>(layer->groups_.size()) - 1; i >= 0; --i) {
    const ObjectGroup& group = layer->groups_[i];
    if (group.HasLabel(*this) && group.labelRect.contains(viewPoint)) return i;
  }
  return -1;
}

void LayerSet::LayoutLabels(const QFontMetricsF& metrics) {
  const std::vector<ObjectHandle> changed = std::exchange(relaid_, {});
  const bool everything = std::exchange(dirty_, false);
  if (!everything) {
    for (const ObjectHandle handle : changed) {
      if (Mobj* object = Find(handle)) object->LayoutLabel(metrics);
    }
  } else {
    for (const auto& layer : layers_) {
      for (const Layer::Entry& entry : layer->entries_) entry.object->LayoutLabel(metrics);
    }
  }
  // A group's label stands where its members are; there are few groups.
  if (everything || !changed.empty()) LayoutGroupLabels(metrics);
}

ObjectHandle LayerSet::HitTestObjects(QPointF imagePoint) const {
  const Layer* layer = CurrentLayer();
  if (!layer || !layer->visible_) return kNoObject;
  for (auto entry = layer->entries_.rbegin(); entry != layer->entries_.rend(); ++entry) {
    if (entry->object->HitTest(imagePoint)) return entry->handle;
  }
  return kNoObject;
}

ObjectHandle LayerSet::HitTestLabels(QPoint viewPoint, int* part) const {
  const Layer* layer = CurrentLayer();
  if (!layer || !layer->visible_) return kNoObject;
  for (auto entry = layer->entries_.rbegin(); entry != layer->entries_.rend(); ++entry) {
    if (entry->object->HasOwnLabel() && entry->object->HitTestLabel(viewPoint, part)) return entry->handle;
  }
  return kNoObject;
}

bool LayerSet::IsSelected(ObjectHandle object) const {
  return object != kNoObject && std::ranges::find(selection_, object) != selection_.end();
}

std::vector<ObjectHandle> LayerSet::SortedSelection() const {
  std::vector<ObjectHandle> sorted = selection_;
  std::ranges::sort(sorted);
  return sorted;
}

void LayerSet::TellSelectionChanged(const std::vector<ObjectHandle>& before) {
  if (SortedSelection() == before) return;
  dirty_ = true;
  Tell(LayerCode::Selection);
  if (!selection_.empty()) Tell(LayerCode::SelectionKept);
}

void LayerSet::Select(ObjectHandle object, bool notify, bool add, bool withGroup) {
  const std::vector<ObjectHandle> before = SortedSelection();
  if (!add) selection_.clear();
  if (object != kNoObject) {
    const Layer* layer = LayerOf(object);
    const ObjectGroup* group = layer && withGroup ? layer->FindGroup(object) : nullptr;
    if (group) {
      for (ObjectHandle member : group->members) {
        if (!IsSelected(member)) selection_.push_back(member);
      }
    } else if (layer) {
      selection_.push_back(object);
    }
  }
  dirty_ = true;
  if (notify) TellSelectionChanged(before);
}

void LayerSet::SelectObjects(const std::vector<ObjectHandle>& objects, bool notify) {
  const std::vector<ObjectHandle> before = SortedSelection();
  selection_.clear();
  for (ObjectHandle object : objects) {
    if (LayerOf(object) && !IsSelected(object)) selection_.push_back(object);
  }
  dirty_ = true;
  if (notify) TellSelectionChanged(before);
}

void LayerSet::Deselect(ObjectHandle object) {
  if (std::erase(selection_, object) > 0) dirty_ = true;
}

bool LayerSet::CanCombineSelection() const {
  const Layer* layer = CurrentLayer();
  return layer && selection_.size() >= 2 && std::ranges::all_of(selection_, [layer](ObjectHandle object) {
           return layer->IndexOf(object) >= 0 && !layer->FindGroup(object);
         });
}

bool LayerSet::CombineSelection() {
  Layer* layer = CurrentLayer();
  if (!CanCombineSelection() || !layer->AddGroup({.members = selection_})) return false;
  layer->Changed();
  Modified();
  return true;
}

bool LayerSet::CanUncombineSelection() const {
  const Layer* layer = CurrentLayer();
  if (!layer || selection_.empty()) return false;
  const ObjectGroup* group = layer->FindGroup(selection_.front());
  if (!group || !group->typeName.empty() || group->members.size() != selection_.size()) return false;
  std::vector<ObjectHandle> members = group->members, selected = selection_;
  std::ranges::sort(members);
  std::ranges::sort(selected);
  return members == selected;
}

int LayerSet::UncombineSelection() {
  Layer* layer = CurrentLayer();
  if (!layer) return 0;
  const auto removed = std::erase_if(layer->groups_, [this](const ObjectGroup& group) {
    return !group.members.empty() && IsSelected(group.members.front());
  });
  if (removed == 0) return 0;
  layer->Changed();
  dirty_ = true;
  Modified();
  return static_cast<int>(removed);
}

void LayerSet::SelectGroup(const Layer& layer, int group) {
  if (group < 0 || group >= std::ssize(layer.groups_)) return;
  const std::vector<ObjectHandle>& members = layer.groups_[group].members;
  if (std::ranges::all_of(members, [this](ObjectHandle member) { return IsSelected(member); })) return;
  const std::vector<ObjectHandle> before = SortedSelection();
  selection_ = members;
  TellSelectionChanged(before);
}

int LayerSet::SelectForDrag(ObjectHandle object, QPointF imagePoint) {
  const std::vector<ObjectHandle> before = SortedSelection();
  selection_.clear();
  int part = -1;
  if (const Layer* layer = LayerOf(object)) {
    if (layer->FindGroup(object)) {
      selection_.push_back(object);
    } else {
      part = layer->Find(object)->HitTestPart(imagePoint);
      if (part >= 0) selection_.push_back(object);
    }
  }
  TellSelectionChanged(before);
  return part;
}

void LayerSet::SelectAll() {
  const Layer* layer = CurrentLayer();
  if (!layer) return;
  const std::vector<ObjectHandle> before = SortedSelection();
  selection_.clear();
  for (const Layer::Entry& entry : layer->entries_) selection_.push_back(entry.handle);
  TellSelectionChanged(before);
}

void LayerSet::SelectInRect(const QRect& view, bool withGroups) {
  const Layer* layer = CurrentLayer();
  if (!layer || !layer->visible_) return;
  const Box rect = BoxOf(Transform().ToImage(view));
  const std::vector<ObjectHandle> before = SortedSelection();
  for (const Layer::Entry& entry : layer->entries_) {
    if (!IsSelected(entry.handle) && entry.object->IsInRect(rect)) Select(entry.handle, false, true, withGroups);
  }
  TellSelectionChanged(before);
}

bool LayerSet::MoveSelected(QPoint offset, int keyFlags) {
  if (selection_.empty()) return false;
  for (ObjectHandle object : selection_) {
    if (Mobj* found = Find(object)) found->Move(offset, keyFlags);  // each lays out its own label again
  }
  return true;
}

void LayerSet::MoveGroupLabel(QPoint& viewOffset, int n) {
  const auto fail = [&viewOffset] { viewOffset = {}; };
  if (n < 0 || n >= std::ssize(selection_)) return fail();
  Layer* layer = LayerOf(selection_[n]);
  auto group =
      layer ? std::ranges::find_if(layer->groups_, [&](const ObjectGroup& kept) { return kept.Has(selection_[n]); })
            : std::vector<ObjectGroup>::iterator{};
  if (!layer || group == layer->groups_.end() || group->labelRect.isEmpty()) return fail();
  // Label offsets are image pixels: the drag is converted first, then kept inside the image.
  const ViewTransform transform = Transform();
  QPoint offset(transform.UnscaleByZoom(viewOffset.x()), transform.UnscaleByZoom(viewOffset.y()));
  const Box label = BoxOf(transform.ToImage(group->labelRect));
  if (!ClampOffsetInRect(offset, label, view_.imageRect)) return fail();
  group->labelOffset += offset;
  viewOffset = {transform.ScaleByZoom(offset.x()), transform.ScaleByZoom(offset.y())};
  dirty_ = true;
  Modified();
}

ObjectHandle LayerSet::ReorderedObject() const {
  const Layer* layer = CurrentLayer();
  if (!layer || selection_.empty()) return kNoObject;
  if (selection_.size() == 1) return layer->IndexOf(selection_[0]) >= 0 ? selection_[0] : kNoObject;
  const ObjectGroup* group = layer->FindGroup(selection_[0]);
  if (!group || group->typeName.empty() || group->members.size() != selection_.size()) return kNoObject;
  const bool exactly = std::ranges::all_of(group->members, [this](ObjectHandle member) { return IsSelected(member); });
  return exactly ? selection_[0] : kNoObject;
}

bool LayerSet::CanReorderSelection() const { return ReorderedObject() != kNoObject; }

namespace {

enum class Order { Top, Bottom, Up, Down };

}  // namespace

void LayerSet::Reorder(int where) {
  const ObjectHandle moved = ReorderedObject();
  if (moved == kNoObject) return;
  Layer& layer = *CurrentLayer();
  auto& entries = layer.entries_;
  const ObjectGroup* group = layer.FindGroup(moved);
  const std::vector<ObjectHandle> block = group ? group->members : std::vector{moved};
  const auto inBlock = [&block](const Layer::Entry& entry) {
    return std::ranges::find(block, entry.handle) != block.end();
  };

  // The positions just outside the block, counted in the list without it.
  int below = -1;
  int above = -1;
  int kept = 0;
  int lastOfBlock = -1;
  int firstOfBlock = -1;
  for (int i = 0; i < std::ssize(entries); ++i) {
    if (inBlock(entries[i])) {
      if (firstOfBlock < 0) firstOfBlock = i;
      lastOfBlock = i;
    }
  }
  for (int i = 0; i < std::ssize(entries); ++i) {
    if (inBlock(entries[i])) continue;
    if (i < firstOfBlock) below = kept;
    if (i > lastOfBlock && above < 0) above = kept;
    ++kept;
  }

  std::vector<Layer::Entry> taken;
  for (ObjectHandle member : block) {
    const int index = layer.IndexOf(member);
    if (index < 0) continue;
    taken.push_back(std::move(entries[index]));
    entries.erase(entries.begin() + index);
  }
  // A neighbour that is a member of a group is passed with its whole group.
  const auto groupEnd = [&](int position, bool upwards) {
    const ObjectGroup* neighbour = layer.FindGroup(entries[position].handle);
    if (!neighbour) return position;
    for (ObjectHandle member : neighbour->members) {
      const int index = layer.IndexOf(member);
      if (index >= 0) position = upwards ? std::max(position, index) : std::min(position, index);
    }
    return position;
  };
  int insertAt = -1;
  switch (static_cast<Order>(where)) {
    case Order::Top: insertAt = static_cast<int>(entries.size()); break;
    case Order::Bottom: insertAt = 0; break;
    // Move up starts after the whole block, so that a group passes the object above it and not its own member.
    case Order::Up: insertAt = above < 0 ? below + 1 : groupEnd(above, true) + 1; break;
    case Order::Down: insertAt = below < 0 ? (above < 0 ? 0 : above) : groupEnd(below, false); break;
  }
  entries.insert(entries.begin() + std::clamp<int>(insertAt, 0, static_cast<int>(entries.size())),
                 std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
  layer.Changed();
  dirty_ = true;
  Tell(LayerCode::DrawingOrder, {.layerIndex = current_});
  Modified();
}

void LayerSet::BringToTop() { Reorder(static_cast<int>(Order::Top)); }
void LayerSet::SendToBottom() { Reorder(static_cast<int>(Order::Bottom)); }
void LayerSet::MoveUp() { Reorder(static_cast<int>(Order::Up)); }
void LayerSet::MoveDown() { Reorder(static_cast<int>(Order::Down)); }

void LayerSet::SetResolution(double resolution) {
  view_.resolution = resolution;
  dirty_ = true;
  Tell(LayerCode::Resolution);
}

void LayerSet::SetMagnificationName(const QString& name) { magnificationName_ = name.left(kMaxBlockMagnificationName); }

void LayerSet::SetImage(SharedImage image) {
  view_.image = std::move(image);
  for (const auto& layer : layers_) {
    for (const Layer::Entry& entry : layer->entries_) entry.object->ClearStatistics();
  }
  dirty_ = true;
}

void LayerSet::SetImageRect(const Box& rect) {
  const Box normalised = rect.Normalised();
  if (normalised.x1 == normalised.x2 || normalised.y1 == normalised.y2) return;
  view_.imageRect = normalised;
  Tell(LayerCode::ImageRect);
}

void LayerSet::Offset(int dx, int dy) {
  if (layers_.empty() || (dx == 0 && dy == 0)) return;
  for (const auto& layer : layers_) {
    for (const Layer::Entry& entry : layer->entries_) entry.object->Offset(dx, dy);
  }
  dirty_ = true;
  Tell(LayerCode::Offset);
  Modified();
}

void LayerSet::SetView(Zoom zoom, QPoint scroll) {
  if (view_.zoom == zoom && view_.scroll == scroll) return;
  view_.zoom = zoom;
  view_.scroll = scroll;
  dirty_ = true;
}

}  // namespace skylarq
