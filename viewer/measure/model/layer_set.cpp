/*
 * Keeps the measurement layers of one image and carries out changes to them: adding and deleting
 * layers and objects, switching the current layer, calibrating, scrolling, and drawing with
 * laid-out labels. Most edits mark the set dirty, tell the listener a `LayerCode` and call the
 * modified hook; a view change only marks it dirty. `LayoutLabels` uses up that mark and must run
 * before `Draw` for the label rectangles to be up to date. Objects are looked up by handle through
 * the layers, so the selection, the edited object and the groups survive a copy of the whole set.
 */
#include "viewer/measure/model/layer_set.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "viewer/calibration/units.h"
#include "viewer/measure/model/custom_measurements.h"
#include "viewer/measure/model/drawing.h"
#include "viewer/measure/model/labels.h"
#include "viewer/measure/model/measure_block.h"
#include "viewer/measure/model/values.h"

namespace skylarq {

// LayerSet.

LayerSet::LayerSet() = default;
LayerSet::LayerSet(const LayerSet& other) { CopyFrom(other); }
LayerSet::~LayerSet() = default;

LayerSet& LayerSet::operator=(const LayerSet& other) {
  // Without the check, self-assignment would clear the layers it is about to copy from.
  // `listener_` and `modified_` are not touched, and nobody is told, so whoever shows the set has
  // to refresh it.
  if (this != &other) {
    // A set that is shown stays shown: only its content is replaced.
    layers_.clear();
    CopyFrom(other);
  }
  return *this;
}

// Appends to `layers_`, so the set must have no layers when this runs. Objects are cloned under
// their old handles, which is why groups, selection and `editing_` can be copied as they are.
// `nextHandle_` comes along too, or a new object could get a handle already in use. `relaid_`
// needs no copy, as `dirty_` has every label laid out.
void LayerSet::CopyFrom(const LayerSet& other) {
  for (const auto& layer : other.layers_) {
    auto copy = std::make_unique<Layer>(*this, QString());
    copy->name_ = layer->name_;
    copy->visible_ = layer->visible_;
    copy->groups_ = layer->groups_;
    for (const Layer::Entry& entry : layer->entries_) copy->Append(entry.handle, entry.object->Clone());
    // Shares the list of timed-out runs instead of copying it. This comes after the objects are
    // in, because `Changed()` clears whichever list the layer points at, and that would be the
    // original's too.
    copy->outOfTime_ = layer->outOfTime_;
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

// The listener hears of the new layer while the previous one is still current. The new index
// always differs from `current_`, so `SetCurrentLayer` never returns early here and does the dirty
// mark and the `Modified` call for both steps.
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
    // Does nothing after `AddLayer`, which has already made layer 0 current; it matters when
    // layers exist but none is current.
    SetCurrentLayer(0);
  }
  return *CurrentLayer();
}

LayerRefusal LayerSet::DeleteLayer(int index) {
  if (layers_.empty()) return LayerRefusal::NoLayers;
  if (index < 0 || index >= LayerCount()) return LayerRefusal::OutOfRange;
  if (index == current_) return LayerRefusal::CurrentLayer;
  // The handles must leave the selection while the layer's entries can still be read; afterwards
  // they would name nothing.
  for (const Layer::Entry& entry : layers_[index]->entries_) std::erase(selection_, entry.handle);
  layers_.erase(layers_.begin() + index);
  // Keeps the same layer current as the list closes up: with layer 2 current, deleting layer 0
  // makes it layer 1. The index told below is the old one, whose layer is already gone.
  if (index < current_) --current_;
  dirty_ = true;
  Tell(LayerCode::LayerDeleted, {.layerIndex = index});
  Modified();
  return LayerRefusal::None;
}

void LayerSet::SetCurrentLayer(int index) {
  if (index < 0 || index >= LayerCount()) index = -1;
  if (index == current_) return;
  // Done before `current_` changes, so the selection is cleared with its own layer still current.
  // Either index told below can be -1, for no layer.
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
  // A new name is told under the visibility code, so a listener has to read the name again on that
  // code as well.
  Tell(LayerCode::LayerVisibility, {.layerIndex = index});
  return true;
}

void LayerSet::DeleteAllLayers() {
  // Told first, while the layers can still be read. `nextHandle_` is not reset, so handles from
  // before never name a later object.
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
  // The reference is taken before the move, which leaves `object` null. On the refusals above the
  // caller still owns the object.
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
  // Selection and `editing_` let go of the handle before `Remove` takes the object out, along with
  // every group that lists it.
  Deselect(object);
  if (editing_ == object) editing_ = kNoObject;
  layer->Remove(object);
  dirty_ = true;
  Tell(LayerCode::ObjectsDeleted, {.layerIndex = IndexOfLayer(*layer)});
  Modified();
}

int LayerSet::DeleteSelected() {
  if (selection_.empty()) return 0;
  // The selection is emptied before the first object goes. One message covers all deletions and
  // names the layer of the last object found, or -1 when none was found.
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
  // Handles count from 1, so `kNoObject` finds nothing and the call ends with false.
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
      // Handles are painted right after their own object, so objects later in the order can cover
      // them. The group labels follow all objects of the layer but lie under the next layer.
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
  // Counts up to and including the group itself: for types A, B, A the group at index 2 gets
  // number 2 and reads "A2". Deleting an earlier group of the type lowers the number.
  const auto number = std::count_if(layer.groups_.begin(), layer.groups_.begin() + index + 1, same);
  return QString::asprintf("%s%d", group.typeName.c_str(), static_cast<int>(number)).left(kMaxLabelText);
}

void LayerSet::LayoutGroupLabels(const QFontMetricsF& metrics) {
  const ViewTransform transform = Transform();
  for (const auto& layer : layers_) {
    for (int i = 0; i < std::ssize(layer->groups_); ++i) {
      ObjectGroup& group = layer->groups_[i];
      // Emptied first, so that a group skipped below keeps no old rectangle; `DrawGroupLabels`
      // takes an empty one as no label.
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
      // The division is in integers: first points (10, 20) and (13, 21) give (11, 20). The offset
      // is added before the conversion to the view, so the dragged distance scales with the zoom.
      const QPoint at = transform.ToView(QPoint(sum.x() / count, sum.y() / count) + group.labelOffset);
      // Only the size is used. The huge bounds keep the text from being wrapped, and rounding up
      // keeps its last pixels inside.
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
    painter.setPen(FromColorRef(group.textColour));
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

void LayerSet::LayoutLabels(const QFontMetricsF& metrics) {
  // Both marks are taken before the layout starts, so a change reported during it stays marked for
  // the next call. Handles of objects deleted since are skipped by the null check.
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

void LayerSet::SetResolution(double resolution) {
  view_.resolution = resolution;
  dirty_ = true;
  Tell(LayerCode::Resolution);
}

bool LayerSet::IsCalibrated() const {
  return view_.resolution > std::numeric_limits<double>::epsilon() && DisplayUnits(display_).Current().ratio > 0;
}

void LayerSet::SetMagnificationName(const QString& name) {
  magnificationName_ = name.left(kMaxBlockMagnificationName);
  // Scale bars that show the magnification read it from the view, and their labels grow or shrink with it.
  if (view_.magnification == magnificationName_) return;
  view_.magnification = magnificationName_;
  dirty_ = true;
}

void LayerSet::SetImage(SharedImage image) {
  view_.image = std::move(image);
  // Statistics kept by the objects were read from the previous picture, so hidden layers drop
  // theirs too.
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
  if (dx == 0 && dy == 0) return;
  // After a crop that removes 10 columns on the left and 5 rows on top, the point (30, 40) becomes
  // (20, 35).
  MapPoints([shift = QPoint(dx, dy)](QPoint point) { return point - shift; });
}

void LayerSet::MapPoints(const PointMap& map) {
  if (layers_.empty()) return;
  for (const auto& layer : layers_) {
    for (const Layer::Entry& entry : layer->entries_) entry.object->MapPoints(map);
  }
  dirty_ = true;
  // Any mapping is told as `Offset`, a change of scale included, so a listener cannot take the
  // code to mean a plain shift.
  Tell(LayerCode::Offset);
  Modified();
}

void LayerSet::SetView(Zoom zoom, QPoint scroll) {
  if (view_.zoom == zoom && view_.scroll == scroll) return;
  view_.zoom = zoom;
  view_.scroll = scroll;
  // Label rectangles are in view coordinates and go stale with zoom or scroll. The view is not
  // content, so neither the listener nor `Modified` is called.
  dirty_ = true;
}

}  // namespace skylarq
