/*
 * Finds what lies under a point, keeps the selection of a LayerSet, and combines, moves and
 * restacks what is selected. The shared state is selection_, a list of handles, together with the
 * entries_ and groups_ of the layers; a later entry lies above an earlier one. A method that
 * reports a changed selection takes SortedSelection() before it touches selection_ and hands that
 * copy to TellSelectionChanged, which compares and notifies. Combining, uncombining and reordering
 * call Changed() on the layer first and Modified() last.
 */
#include "viewer/measure/model/layer_set.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <algorithm>
#include <vector>

#include "viewer/measure/model/geometry.h"

namespace skylarq {
namespace {

// QRect::bottomRight() is the last pixel inside, so a rectangle at (10, 10) of size 5 x 5 gives
// the corners (10, 10) and (14, 14).
Box BoxOf(const QRect& rect) { return Box::Of(rect.topLeft(), rect.bottomRight()); }

}  // namespace

// Returns an index into the current layer's groups_, or -1. The search runs backwards, so where
// labels overlap the later group wins.
int LayerSet::HitTestGroupLabels(QPoint viewPoint) const {
  const Layer* layer = CurrentLayer();
  if (!layer || !layer->visible_) return -1;
  for (int i = static_cast<int>(layer->groups_.size()) - 1; i >= 0; --i) {
    const ObjectGroup& group = layer->groups_[i];
    if (group.HasLabel(*this) && group.labelRect.contains(viewPoint)) return i;
  }
  return -1;
}

// Walks entries_ from the end, so the topmost object under the point is found first.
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

// The argument must come from SortedSelection(), taken before the change. Both sides are sorted,
// so the same objects picked in another order count as no change and nothing is sent.
void LayerSet::TellSelectionChanged(const std::vector<ObjectHandle>& before) {
  if (SortedSelection() == before) return;
  dirty_ = true;
  Tell(LayerCode::Selection);
  if (!selection_.empty()) Tell(LayerCode::SelectionKept);
}

// Without add the old selection goes first, so kNoObject then simply clears it. A handle that no
// layer holds is ignored. With withGroup, a member brings in its whole group.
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

// Unknown handles and repeats are dropped, so the result can be shorter than the list passed in.
void LayerSet::SelectObjects(const std::vector<ObjectHandle>& objects, bool notify) {
  const std::vector<ObjectHandle> before = SortedSelection();
  selection_.clear();
  for (ObjectHandle object : objects) {
    if (LayerOf(object) && !IsSelected(object)) selection_.push_back(object);
  }
  dirty_ = true;
  if (notify) TellSelectionChanged(before);
}

// Sends no notification; dirty_ is set only if the handle was really selected.
void LayerSet::Deselect(ObjectHandle object) {
  if (std::erase(selection_, object) > 0) dirty_ = true;
}

// Needs two or more objects, all on the current layer and none already in a group, so an object
// does not end up in two groups this way.
bool LayerSet::CanCombineSelection() const {
  const Layer* layer = CurrentLayer();
  return layer && selection_.size() >= 2 && std::ranges::all_of(selection_, [layer](ObjectHandle object) {
           return layer->IndexOf(object) >= 0 && !layer->FindGroup(object);
         });
}

bool LayerSet::CombineSelection() {
  Layer* layer = CurrentLayer();
  // CanCombineSelection() is false without a current layer, so it has to be tested before layer is
  // used.
  if (!CanCombineSelection() || !layer->AddGroup({.members = selection_})) return false;
  layer->Changed();
  Modified();
  return true;
}

// True only when the selection is exactly one group without a type name. Sizes are compared first,
// then sorted copies, because the order of selecting need not match the order of members.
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

// A group is judged by its first member alone, and one call can dissolve several groups. Returns
// how many went.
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

// Searches every layer, not just the current one. Groups without a type name are kept whatever the
// list holds, and Modified() is called once for all layers together.
int LayerSet::DropGroupsOfTypes(const std::vector<std::string>& types) {
  int removed = 0;
  for (const auto& layer : layers_) {
    const auto dropped = std::erase_if(layer->groups_, [&types](const ObjectGroup& group) {
      return !group.typeName.empty() && std::ranges::find(types, group.typeName) != types.end();
    });
    if (dropped == 0) continue;
    layer->Changed();
    removed += static_cast<int>(dropped);
  }
  if (removed == 0) return 0;
  dirty_ = true;
  Modified();
  return removed;
}

// Does nothing if every member is already selected, even when other objects are selected too;
// otherwise the group replaces the selection.
void LayerSet::SelectGroup(const Layer& layer, int group) {
  if (group < 0 || group >= std::ssize(layer.groups_)) return;
  const std::vector<ObjectHandle>& members = layer.groups_[group].members;
  if (std::ranges::all_of(members, [this](ObjectHandle member) { return IsSelected(member); })) return;
  const std::vector<ObjectHandle> before = SortedSelection();
  selection_ = members;
  TellSelectionChanged(before);
}

// Returns the part that was hit. A grouped object is selected without a part test and gives -1, so
// -1 alone does not mean that nothing was selected.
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
    // Adds silently, so that one notification at the end covers the whole rectangle. The
    // IsSelected test also skips members that an earlier entry brought in with its group.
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

// n is an index into selection_, whose object names the group. viewOffset goes in as the wanted
// drag and comes out as the movement really applied, in view pixels; the return value is the same
// in image pixels. Both are zero on failure.
QPoint LayerSet::MoveGroupLabel(QPoint& viewOffset, int n) {
  const auto fail = [&viewOffset] {
    viewOffset = {};
    return QPoint();
  };
  if (n < 0 || n >= std::ssize(selection_)) return fail();
  Layer* layer = LayerOf(selection_[n]);
  auto group =
      layer ? std::ranges::find_if(layer->groups_, [&](const ObjectGroup& kept) { return kept.Has(selection_[n]); })
            : std::vector<ObjectGroup>::iterator{};
  // The test for layer must stand first: without a layer, group is an empty iterator that may not
  // be compared with end().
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
  return offset;
}

// Gives one handle that stands for what Reorder moves: a single object of the current layer, or
// the first of a selection that is exactly one group with a type name.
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

// Takes the block out of the list, works out a position in what is left, and puts it back there. A
// single selected member of a group moves the whole group.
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
  // In A B C D with B moved, the rest is A C D, so below is 0 (A) and above is 1 (C). Up then
  // inserts at 2, giving A C B D, and Down at 0, giving B A C D.
  for (int i = 0; i < std::ssize(entries); ++i) {
    if (inBlock(entries[i])) continue;
    if (i < firstOfBlock) below = kept;
    if (i > lastOfBlock && above < 0) above = kept;
    ++kept;
  }

  std::vector<Layer::Entry> taken;
  for (ObjectHandle member : block) {
    // Looked up anew for each member, since every erase shifts the entries behind it.
    const int index = layer.IndexOf(member);
    if (index < 0) continue;
    taken.push_back(std::move(entries[index]));
    entries.erase(entries.begin() + index);
  }
  // A neighbour that is a member of a group is passed with its whole group.
  const auto groupEnd = [&](int position, bool upwards) {
    // Runs after the block is out, so position and IndexOf() both refer to the shortened list.
    // Moving A up in A G1 G2, with G1 and G2 grouped, goes from position 0 to 1 and gives G1 G2 A.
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
    // With nothing below, the block goes back under its upper neighbour, or to 0 if it was the
    // entire list.
    case Order::Down: insertAt = below < 0 ? (above < 0 ? 0 : above) : groupEnd(below, false); break;
  }
  entries.insert(entries.begin() + std::clamp<int>(insertAt, 0, static_cast<int>(entries.size())),
                 std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
  layer.Changed();
  dirty_ = true;
  Tell(LayerCode::DrawingOrder, {.layerIndex = current_});
  Modified();
}

// Order is local to this file, so the four public moves pass it to Reorder as an int.
void LayerSet::BringToTop() { Reorder(static_cast<int>(Order::Top)); }
void LayerSet::SendToBottom() { Reorder(static_cast<int>(Order::Bottom)); }
void LayerSet::MoveUp() { Reorder(static_cast<int>(Order::Up)); }
void LayerSet::MoveDown() { Reorder(static_cast<int>(Order::Down)); }

}  // namespace skylarq
