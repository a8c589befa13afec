#include "viewer/measure/model/layer_set.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "viewer/calibration/measure_defaults.h"
#include "viewer/measure/model/measure_block.h"
#include "viewer/measure/model/values.h"

namespace skylarq {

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

void Layer::SetStoredName(const QString& name) { name_ = name.left(kLayerNameUnits - 1); }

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
  // A prefix that changed, or now is the same text as another's, numbers the objects anew.
  if (!numbers_ || numbersPrefixRevision_ != NamePrefixRevision()) {
    // One pass numbers every object, so that labelling a layer costs its length, not its square.
    numbers_.emplace();
    numbersPrefixRevision_ = NamePrefixRevision();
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

}  // namespace skylarq
