#pragma once

#include <QFontMetricsF>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "viewer/measure/model/definitions.h"
#include "viewer/measure/model/lua_bridge.h"
#include "viewer/measure/model/mobj.h"
#include "viewer/measure/model/view_transform.h"

namespace skylarq {

class LayerSet;

/// Names one object of a layer set for as long as it exists, in every copy of the set: a tool, the selection and the
/// groups hold objects by their handle, so that an undo snapshot or a copy never leaves them pointing at nothing.
using ObjectHandle = uint64_t;
inline constexpr ObjectHandle kNoObject = 0;
/// The longest name a group keeps, as an object.
inline constexpr int kGroupNameLength = 63;

/// Objects of one layer taken together: a custom measurement whose members are drawn for it, or a group that the user
/// made. Members belong to the group's layer; their order counts (first member, last member).
struct ObjectGroup {
  /// The id of its custom measurement type (its name in pictures of older versions); empty for none.
  std::string typeName;
  /// False only for the custom measurement being drawn, which is the last group of its layer; such a group is no row
  /// of its own and shows no label. Not stored: every group read from a picture is finished.
  bool finished = true;
  bool memberLabels = true;
  QString name;
  QRect labelRect;  ///< view coordinates, from the label layout; empty when it shows none
  QPoint labelOffset;
  uint32_t textColour = 0xff;
  std::vector<ObjectHandle> members;
  std::vector<std::string> labelKeys;

  bool Has(ObjectHandle object) const;
  /// Whether the group shows a label in `set`: one that is finished, not being dragged while moving hides labels, and
  /// whose keys ask for its name (which it has or may be given) or for any other value.
  bool HasLabel(const LayerSet& set) const;
};

/// One layer of measurement objects on an image. Its list order is the drawing order: the first object is drawn
/// first, at the bottom. It owns its objects and is the host they ask for the view, the display and the selection.
class Layer final : public MobjHost {
 public:
  Layer(LayerSet& set, const QString& name);
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  /// Empty when the layer shows the default name. A name of more than 62 characters is not taken.
  const QString& Name() const { return name_; }
  bool SetName(const QString& name);
  /// The name as a stored layer holds it, in 64 units with its NUL: one character more than may be given.
  void SetStoredName(const QString& name);
  bool IsVisible() const { return visible_; }

  int Count() const { return static_cast<int>(entries_.size()); }
  Mobj& At(int index) const { return *entries_[index].object; }
  ObjectHandle HandleAt(int index) const { return entries_[index].handle; }
  /// -1 when the object is not in this layer.
  int IndexOf(ObjectHandle object) const;
  Mobj* Find(ObjectHandle object) const;
  ObjectHandle HandleOf(const Mobj& object) const;

  const std::vector<ObjectGroup>& Groups() const { return groups_; }
  /// The first group that lists the object, or null.
  const ObjectGroup* FindGroup(ObjectHandle object) const;
  /// Adds a group over objects of this layer; false, and nothing added, when a member is not one of them or there is
  /// none.
  bool AddGroup(ObjectGroup group);
  /// Applies an edit of a group's row in the property pane: its name, its label's keys, its label colour or whether
  /// its members show labels. False when there is no such group or the edit changes nothing.
  bool ApplyGroupEdit(int group, const ResultItem& item);

  // Custom measurements.
  /// The custom measurement being drawn: the last group while it is not finished; null for none.
  const ObjectGroup* OpenCustomMeasurement() const;
  /// Puts an object of this layer into the open custom measurement of `type`, opening one (with the type's label
  /// choices) when none is open, or the open one is of another type or has all the steps of `type` already (its
  /// objects then stay, in no group); false when the object is not in this layer.
  bool AddCustomMeasurement(ObjectHandle object, const CustomMeaType& type);
  /// The open custom measurement is complete; false when there is none.
  bool FinishCustomMeasurement();
  /// The result-list row of the custom measurement that holds the object at a position of the list, counted as the
  /// list counts its rows; none when it is in no finished custom measurement.
  std::optional<int> GroupRowNumber(int position, bool showMembers) const;
  /// The text of a script over the objects at positions of this layer, and the number behind it converted as the
  /// text is (an angle into the display's angle unit; none when the script gave no number), run again only when one
  /// of them, their order, the custom measurements they are told of, the definitions or the units changed. `owner`
  /// keeps the runs apart: the index of a group, or -1 for the whole layer.
  std::pair<QString, std::optional<double>> CachedScriptRun(int owner, const std::vector<int>& positions,
                                                            const ScriptDefinition& script) const;
  /// Runs a script over objects of this layer in the units `units` stands for. A script that the time limit ended is
  /// not run again, for any objects, while its definitions and those units hold and neither the objects of that run
  /// nor the layer's list changed, an object being dragged counting as unchanged until the drag ends unless the script
  /// ran in time since: it gives what it gave then, as every further run would hold the window up as long.
  /// An answer that says so (`outOfTime`) is kept here, and is not one for the caller to keep.
  ScriptAnswer RunScript(std::span<const Mobj* const> objects, const ScriptDefinition& script,
                         const ScriptContext& context, const QString& units) const;

  // What objects ask of their layer.
  const ViewState& View() const override;
  const MeasureDisplay& Display() const override;
  bool IsSelected(const Mobj& object) const override;
  bool IsBeingEdited(const Mobj& object) const override;
  bool ShowsOwnLabel(const Mobj& object) const override;
  int NameNumber(const Mobj& object) const override;
  void Repaint(const Mobj& object) override;
  void ValuesChanged(const Mobj& object) override;
  void Notify(const Mobj& object, LayerCode code, bool valuesKept) override;

 private:
  friend class LayerSet;
  struct Entry {
    ObjectHandle handle;
    std::unique_ptr<Mobj> object;
  };

  /// Appends without telling anybody; the label bits that the kind does not offer are cleared.
  void Append(ObjectHandle handle, std::unique_ptr<Mobj> object);
  /// Removes the object and every group that lists it; the other members stay as plain objects.
  std::unique_ptr<Mobj> Remove(ObjectHandle object);
  void Changed() {
    numbers_.reset();
    outOfTime_->clear();
  }

  LayerSet& set_;
  QString name_;
  bool visible_ = true;
  std::vector<Entry> entries_;
  mutable size_t lastFound_ = 0;  ///< where `HandleOf` looks first
  std::vector<ObjectGroup> groups_;
  /// The automatic-name numbers of the objects, counted once for each state of the list.
  mutable std::optional<std::unordered_map<const Mobj*, int>> numbers_;
  mutable uint64_t numbersPrefixRevision_ = 0;  ///< of the prefixes that `numbers_` was counted with
  /// The last text of each script for each owner, with what it was made of.
  struct ScriptRun {
    int owner = -1;
    std::string scriptId;
    std::vector<uint64_t> revisions;  ///< of the objects, in order
    std::vector<int> groups;          ///< the numbers they were told
    std::shared_ptr<const Definitions> definitions;
    QString units;
    QString text;
    std::optional<double> number;
  };
  mutable std::vector<ScriptRun> scriptRuns_;
  /// A run that the time limit ended, with what it was made of. Shared with the copies of the layer, whose objects
  /// keep their handles and revisions: each looks for those objects in its own list. Forgotten when the list of any
  /// of them changes.
  struct OutOfTime {
    std::string scriptId;
    std::shared_ptr<const Definitions> definitions;
    QString units;
    std::vector<std::pair<ObjectHandle, uint64_t>> objects;  ///< with their revisions
    ScriptValue value;
    bool standsForDrag = true;  ///< for objects being dragged, until the script ran in time since
  };
  std::shared_ptr<std::vector<OutOfTime>> outOfTime_ = std::make_shared<std::vector<OutOfTime>>();
};

/// Why a layer was not deleted.
enum class LayerRefusal {
  None,
  NoLayers,      ///< "ids_only1layer"
  OutOfRange,    ///< no message
  CurrentLayer,  ///< "ids_removecurrent"
};

/// The measurement layers of one image: the layers in drawing order, the current one that receives new objects, the
/// image's calibration and rectangle, the view's zoom and scroll, and the selection. It is a value: a copy has copies
/// of every object under the same handles, and tells nobody of its changes until it is given a listener.
class LayerSet {
 public:
  /// Tells of a change with the codes of `LayerCode`; `change.layerIndex` names the layer when one is concerned, and
  /// for `CurrentLayer` `change.indices` holds the previous and the new index.
  using Listener = std::function<void(LayerCode code, const LayerSet& set, const ObjectChange& change)>;

  LayerSet();
  LayerSet(const LayerSet& other);
  LayerSet& operator=(const LayerSet& other);
  ~LayerSet();

  /// A set without a listener is off screen: nothing hears of its changes. `modified` hears of every change of
  /// content, as a document that must be saved would.
  void SetListener(Listener listener, std::function<void()> modified = {});

  // Layers.
  int LayerCount() const { return static_cast<int>(layers_.size()); }
  Layer& LayerAt(int index) const { return *layers_[index]; }
  int CurrentIndex() const { return current_; }
  Layer* CurrentLayer() const { return current_ < 0 ? nullptr : layers_[current_].get(); }
  /// Appends a layer and makes it current.
  Layer& AddLayer(const QString& name = {});
  /// The current layer, and the first layer or a new one when there is none; as a creating press and a paste need.
  Layer& EnsureCurrentLayer();
  LayerRefusal DeleteLayer(int index);
  /// An index outside the layers leaves none current. A new current layer is shown.
  void SetCurrentLayer(int index);
  /// The current layer is never hidden; false when nothing changed.
  bool ToggleLayerVisible(int index);
  bool RenameLayer(int index, const QString& name);
  void DeleteAllLayers();
  int CountObjects() const;
  /// The layer that holds an object, or null.
  Layer* LayerOf(ObjectHandle object) const;
  Mobj* Find(ObjectHandle object) const;

  // Objects.
  /// Adds the object to the current layer and returns its handle; without a current layer the caller keeps it and
  /// gets `kNoObject`.
  ObjectHandle AddToCurrentLayer(std::unique_ptr<Mobj>& object);
  /// Removes it from its layer and every group there, and from the selection.
  void DeleteObject(ObjectHandle object);
  /// Deletes the selected objects; the number deleted.
  int DeleteSelected();
  /// Puts the selection where `copy` takes it and deletes it only when that succeeded.
  bool CutSelection(const std::function<bool(const LayerSet&)>& copy);
  /// The object that a creation tool holds or the select tool drags, which shows no label while moving.
  void SetEditing(ObjectHandle object) { editing_ = object; }
  ObjectHandle Editing() const { return editing_; }
  /// The select tool moves the selected objects or one's handle; while moving hides labels, a wholly selected group
  /// shows none. Group labels are laid out again when that changes.
  void SetMovingSelection(bool moving) { dirty_ |= std::exchange(movingSelection_, moving) != moving; }
  bool MovingSelection() const { return movingSelection_; }
  /// Ends what the tools were doing: an object still being created is deleted, and a finished one that was being
  /// dragged only stops being dragged. True when an object was deleted.
  bool AbortCreatingObject();
  /// Removes the current layer's open custom measurement and its members, which leave the selection too; the number
  /// of objects removed. An object that a tool still creates goes with them, once.
  int DiscardOpenCustomMeasurement();

  // Drawing, in view coordinates.
  /// Every shown layer in order, each object with its label, and the handles of the selected objects after them. A
  /// render into an exported picture draws hidden layers too, and no handles.
  void Draw(QPainter& painter, DrawOptions options = {}) const;
  /// Lays out the labels again when something changed since the last time.
  void LayoutLabels(const QFontMetricsF& metrics);
  /// The topmost object of the current layer that a point in image pixels hits, or none.
  ObjectHandle HitTestObjects(QPointF imagePoint) const;
  /// The topmost object of the current layer whose own label holds a point in view pixels, and the part of the label.
  ObjectHandle HitTestLabels(QPoint viewPoint, int* part = nullptr) const;
  /// What a group's label shows: its name, or its type's name and number when it has none and names are made up;
  /// empty when it shows none. The lines of the type's script columns would follow; none are loaded.
  QString GroupLabelText(const Layer& layer, int group) const;
  /// The last group of the current layer whose label holds a point in view pixels; -1 for none.
  int HitTestGroupLabels(QPoint viewPoint) const;

  // The selection, in the order of selecting.
  const std::vector<ObjectHandle>& Selection() const { return selection_; }
  bool IsSelected(ObjectHandle object) const;
  /// Null clears. With `add` false the selection is cleared first; `withGroup` takes the whole first group of the
  /// object's layer that lists it.
  void Select(ObjectHandle object, bool notify, bool add = false, bool withGroup = false);
  void ClearSelection(bool notify) { Select(kNoObject, notify); }
  /// The selection becomes exactly these objects, in this order.
  void SelectObjects(const std::vector<ObjectHandle>& objects, bool notify);
  void Deselect(ObjectHandle object);
  void SelectGroup(const Layer& layer, int group);
  /// The select tool's Ctrl press: the object alone, and the part it was hit at; -1 for a group member or a miss.
  int SelectForDrag(ObjectHandle object, QPointF imagePoint);
  void SelectAll();
  /// Adds what lies wholly inside a rectangle in view coordinates, of the current layer.
  void SelectInRect(const QRect& view, bool withGroups);
  /// Moves every selected object; false when none is selected.
  bool MoveSelected(QPoint offset, int keyFlags);
  /// Moves the label of the first group that lists the `n`-th selected object, within the image; `viewOffset` is
  /// limited to what was possible. Gives the image pixels it moved by.
  QPoint MoveGroupLabel(QPoint& viewOffset, int n);

  // Groups of selected objects, made and dissolved by the user.
  /// Makes a plain group of the selected objects, in the order of selecting; false, and nothing made, unless two
  /// or more are selected, all in the current layer, and none is in a group.
  bool CombineSelection();
  bool CanCombineSelection() const;
  /// Whether the selection is exactly the members of the first group of its first object, in any order, and that
  /// group is the user's, not a custom measurement.
  bool CanUncombineSelection() const;
  /// Dissolves every group of the current layer whose first member is selected; the number dissolved.
  int UncombineSelection();
  /// Dissolves, in every layer, the custom measurements of the types named, by id or by name; the number dissolved.
  int DropGroupsOfTypes(const std::vector<std::string>& types);

  // Drawing order of the current layer: one object selected, or exactly the members of a group of a custom type.
  bool CanReorderSelection() const;
  void BringToTop();
  void SendToBottom();
  void MoveUp();
  void MoveDown();

  // The image and its calibration.
  double Resolution() const { return view_.resolution; }
  void SetResolution(double resolution);
  const QString& MagnificationName() const { return magnificationName_; }
  void SetMagnificationName(const QString& name);
  /// Whether the picture is calibrated as the objects take it: a resolution above the epsilon of a double, and a
  /// current length unit that has a length. With the pixel unit current, values, scale bars and titles are in pixels.
  bool IsCalibrated() const;
  /// (0, 0, width, height), edges included; an empty rectangle is ignored, a reversed one normalised.
  const Box& ImageRect() const { return view_.imageRect; }
  void SetImageRect(const Box& rect);
  /// The picture that region statistics read; every object's kept statistics are dropped.
  void SetImage(SharedImage image);
  const SharedImage& Image() const { return view_.image; }
  int32_t Reserved() const { return reserved_; }
  void SetReserved(int32_t value) { reserved_ = value; }
  /// Shifts every object by (-dx, -dy), as after a crop.
  void Offset(int dx, int dy);
  /// Takes every object's points to where `map` says, so that the objects stay on the same places of the scene when
  /// a picture of it comes at another size.
  void MapPoints(const PointMap& map);

  // The view.
  const ViewState& View() const { return view_; }
  ViewTransform Transform() const { return {.zoom = view_.zoom, .scroll = view_.scroll}; }
  void SetView(Zoom zoom, QPoint scroll);
  const MeasureDisplay& Display() const { return display_; }
  void SetDisplay(MeasureDisplay display) { display_ = std::move(display); }

  /// Whether the labels need laying out again.
  bool IsDirty() const { return dirty_ || !relaid_.empty(); }

  /// Gives the next handle; a set read or pasted into keeps counting from its own.
  ObjectHandle NewHandle() { return nextHandle_++; }

 private:
  friend class Layer;

  void Tell(LayerCode code, const ObjectChange& change = {}) const;
  void Modified() const;
  std::vector<ObjectHandle> SortedSelection() const;
  void TellSelectionChanged(const std::vector<ObjectHandle>& before);
  /// The object that the drawing-order commands move, or none.
  ObjectHandle ReorderedObject() const;
  void Reorder(int where);
  void CopyFrom(const LayerSet& other);
  void LayoutGroupLabels(const QFontMetricsF& metrics);
  void DrawGroupLabels(QPainter& painter, const Layer& layer, DrawOptions options) const;
  int IndexOfLayer(const Layer& layer) const;

  std::vector<std::unique_ptr<Layer>> layers_;
  int current_ = -1;
  ViewState view_;
  MeasureDisplay display_;
  QString magnificationName_;
  int32_t reserved_ = 0;
  std::vector<ObjectHandle> selection_;
  ObjectHandle editing_ = kNoObject;
  bool movingSelection_ = false;
  ObjectHandle nextHandle_ = 1;
  bool dirty_ = true;                 ///< every label is to be laid out again
  std::vector<ObjectHandle> relaid_;  ///< and these, that changed since
  Listener listener_;
  std::function<void()> modified_;
};

}  // namespace skylarq
