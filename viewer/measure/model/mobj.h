#pragma once

// The seam between the measurement objects and the layer set that holds them. A layer owns its objects, gives each one
// a `MobjHost` (the view's zoom and image, the display settings, the selection, and where changes go), reads and
// writes them as records, and paints them; everything a layer set needs of an object is declared here. The classes
// themselves (point, text, rectangle and line, scale bar) are made only through the two factories at the end.

#include <QFont>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <Qt>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/byte_io.h"
#include "viewer/base/image.h"
#include "viewer/base/zoom.h"
#include "viewer/calibration/measure_kinds.h"
#include "viewer/measure/model/label_glyphs.h"
#include "viewer/measure/model/region_stats.h"
#include "viewer/measure/model/result_items.h"

class QPainter;
class QFontMetricsF;

namespace skylarq {

struct UnitTable;
struct Definitions;
struct ScriptDefinition;
class ScriptClock;
class Mobj;

/// Where a point of a picture lies on another picture of the same scene.
using PointMap = std::function<QPoint(QPoint)>;

/// A rectangle given by two corners, as stored: not normalised, and both edges belong to it.
struct Box {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;

  static Box Of(QPoint first, QPoint second) { return {first.x(), first.y(), second.x(), second.y()}; }
  QPoint First() const { return {x1, y1}; }
  QPoint Second() const { return {x2, y2}; }
  /// Left <= right and top <= bottom.
  Box Normalised() const;
  int32_t Width() const { return x2 > x1 ? x2 - x1 : x1 - x2; }
  int32_t Height() const { return y2 > y1 ? y2 - y1 : y1 - y2; }
  bool Contains(QPoint point) const;   ///< of the normalised box, edges included
  bool Contains(QPointF point) const;  ///< the same for a point between pixels
  bool operator==(const Box&) const = default;
};

/// An outline pen as stored. Styles are 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot; a stored style beyond
/// them reads as the last. The width is in image pixels (0 the thinnest line).
struct Pen {
  uint32_t style = 0;
  int32_t width = 0;
  int32_t widthY = 0;   ///< stored and kept; unused
  uint32_t colour = 0;  ///< 0x00bbggrr

  bool operator==(const Pen&) const = default;
};
inline constexpr uint32_t kPenStyleCount = 5;
/// The widest pen that the property pane offers, in image pixels.
inline constexpr int32_t kMaxPenWidth = 8;

/// A fill as stored; only the colour paints.
struct Brush {
  uint32_t style = 0;
  uint32_t colour = 0;  ///< 0x00bbggrr
  uint32_t hatch = 0;

  bool operator==(const Brush&) const = default;
};

/// Where the label sits relative to its anchor point.
enum class LabelAnchorMode { None = 0, TopLeft = 1, BottomLeft = 4, LeftCentre = 7 };

/// The values a label can show: bit n of `Mobj::labelMix` shows value n. The numbers are stored.
enum class LabelValueId : int {
  None = 0,
  Coordinates = 1,
  Length = 2,
  Perimeter = 3,
  Distance = 4,
  Axes = 5,
  Radius = 6,
  Diameter = 7,
  Angle = 8,
  Area = 9,
  WidthHeight = 10,
  Name = 11,
  Eccentricity = 12,
  SegmentLengths = 13,
  TotalLength = 14,
  AverageLength = 15,
  ProfileDegree = 16,
  Hollowness = 17,
  FlatnessRatio = 18,
  MeanIntensity = 19,
  SegmentDistances = 20,
  TotalDistance = 21,
  AverageDistance = 22,
  Ncr = 23,
};
constexpr uint64_t LabelBit(LabelValueId id) { return uint64_t{1} << static_cast<int>(id); }

/// The codes that a layer set's one change signal carries, and the changes of units, options and pictures that the
/// panes are told of with them. The numbers are those the host dispatches on; 23, 26 and 29 are not used.
enum class LayerCode : int {
  AllLayersDeleted = 0,
  Reset = 1,
  BlockRead = 2,
  Resolution = 3,
  ImageRect = 4,
  LayerAdded = 5,  ///< or renamed
  LayerDeleted = 6,
  LayerVisibility = 7,
  CurrentLayer = 8,
  DrawingOrder = 9,
  ObjectAdded = 10,
  ObjectsDeleted = 11,
  ObjectChanged = 12,    ///< geometry edited
  PropertyChanged = 13,  ///< a property edited
  Selection = 14,
  SelectionKept = 15,  ///< follows `Selection` when something is selected
  Renamed = 16,        ///< an object or group renamed, or the object property defaults applied
  UnitTable = 17,
  CurrentUnit = 18,
  AngleUnit = 19,
  GeneralOptions = 20,  ///< or a line's settings
  AngleUnitApplied = 21,
  Image = 22,  ///< the picture that region statistics read
  Offset = 24,
  ObjectFinished = 25,  ///< finished by its tool, or read
  CustomStep = 27,      ///< the custom measurement tool moved to its next member
  SubObjects = 28,      ///< showing the members of custom measurements switched
  Cleared = 30,
};

/// What the property pane does on a code: its rows are built anew for the selection whether it shows or not, or only
/// while it shows: built anew, its values refreshed, brought in line with the object, reloaded, emptied of what it
/// holds and built anew, or refreshed and then compared with the object's rows.
enum class PropertyRefresh { None, RebuildAlways, Rebuild, Values, Sync, Reload, ForgetAndRebuild, ValuesThenRows };
constexpr PropertyRefresh PropertyRefreshOf(LayerCode code) {
  using C = LayerCode;
  using R = PropertyRefresh;
  switch (code) {
    case C::AllLayersDeleted:
    case C::Reset:
    case C::BlockRead:
    case C::Cleared: return R::RebuildAlways;
    case C::Resolution:
    case C::UnitTable:
    case C::CurrentUnit:
    case C::AngleUnit:
    case C::GeneralOptions: return R::Values;
    case C::LayerAdded:
    case C::LayerDeleted:
    case C::CurrentLayer:
    case C::ObjectAdded:
    case C::ObjectsDeleted:
    case C::Selection:
    case C::CustomStep: return R::Rebuild;
    case C::ObjectChanged:
    case C::Offset:
    case C::ObjectFinished: return R::Sync;
    case C::PropertyChanged:
    case C::Renamed: return R::Reload;
    case C::AngleUnitApplied: return R::ForgetAndRebuild;
    case C::Image: return R::ValuesThenRows;
    case C::ImageRect:
    case C::LayerVisibility:
    case C::DrawingOrder:
    case C::SelectionKept:
    case C::SubObjects: return R::None;
  }
  return R::None;
}

/// What changed, as the panes are told.
struct ObjectChange {
  bool valuesKept = false;  ///< only position or appearance changed: cached values stay valid
  int layerIndex = -1;      ///< of the object's layer in its set, -1 when unknown
  /// Positions of the changed objects in their layer; none when so many changed that everything is refreshed.
  std::optional<std::vector<int>> indices;
};

/// The view a layer set is shown in, as the objects need it.
struct ViewState {
  Zoom zoom;
  QPoint scroll;            ///< added to zoomed image coordinates to give view coordinates
  Box imageRect;            ///< (0, 0, width, height), edges included
  double resolution = 0.0;  ///< pixels per metre; not above epsilon: not calibrated
  QString magnification;    ///< the name of the image's magnification, which scale bars may show
  double handleHalf = 3.0;  ///< view pixels, scaled by the screen's dpi / 96
  double hitExtent = 3.2;   ///< the least hit extent, in view pixels, likewise
  SharedImage image;        ///< the picture that region statistics read; none: no statistics
};

/// The user's display settings that values and labels follow.
struct MeasureDisplay {
  int decimals = 2;  ///< 0..6
  bool autoName = true;
  bool showUnit = false;             ///< values in labels carry the unit
  bool unitSpace = false;            ///< a blank goes before it
  bool hideMoving = false;           ///< an object being edited shows no label
  bool allAngleUnits = false;        ///< angle rows list the angle in every unit
  const UnitTable* units = nullptr;  ///< null: the built-in table, in pixels
  /// The user's script columns and label choices; null: none.
  std::shared_ptr<const Definitions> definitions;
  const ScriptClock* scriptClock = nullptr;  ///< what the scripts' time limit is measured by; null: the steady clock
  uint32_t labelColour = 0x0000ff;
  QFont labelFont;
};

/// What an object asks of the layer that holds it. A layer implements it; an object without a host is on its own:
/// it is edited without notification, repaint or selection, in pixels at zoom 1, and no image bounds it.
/// Key flags as tools pass them: Shift and Ctrl, and the callers' bits.
inline constexpr int kKeyShift = 0x4;
inline constexpr int kKeyCtrl = 0x8;
inline constexpr int kKeyPolygonPoint = 0x1000;
inline constexpr int kKeyArrowMove = 0x2000;

class MobjHost {
 public:
  virtual const ViewState& View() const = 0;
  virtual const MeasureDisplay& Display() const = 0;
  virtual bool IsSelected(const Mobj& object) const = 0;
  /// Held by a creation tool, or dragged by the select tool while selected.
  virtual bool IsBeingEdited(const Mobj& object) const = 0;
  /// False for a member of a group whose label stands for its members.
  virtual bool ShowsOwnLabel(const Mobj& object) const = 0;
  /// The object's number among the unnamed and named objects of its layer that share its name prefix, from 1.
  virtual int NameNumber(const Mobj& object) const = 0;
  /// The object needs repainting.
  virtual void Repaint(const Mobj& object) = 0;
  /// The object's values changed: results that depend on it are stale.
  virtual void ValuesChanged(const Mobj& object) = 0;
  /// Tell the panes; the host fills in the layer index and the object's position.
  virtual void Notify(const Mobj& object, LayerCode code, bool valuesKept) = 0;

 protected:
  ~MobjHost() = default;
};

/// How an object is drawn: into the view (handles and selection frames) or burnt into an exported image.
struct DrawOptions {
  bool render = false;
  /// Nothing has changed since the labels were last laid out, so the texts composed then still hold.
  bool labelsLaidOut = false;
};

/// The base of every measurement object. Geometry is in image pixels; the view is the host's.
class Mobj {
 public:
  explicit Mobj(MobjKind kind, Box box = {});
  Mobj(const Mobj&) = default;
  Mobj& operator=(const Mobj&) = delete;
  virtual ~Mobj() = default;

  /// A copy without a host, for undo snapshots and the clipboard.
  virtual std::unique_ptr<Mobj> Clone() const = 0;

  MobjHost* Host() const { return host_.host; }
  void SetHost(MobjHost* host) { host_.host = host; }

  // Type codes.
  /// The kind that the label values and the shape description are numbered by; subtypes refine the stored kind.
  virtual MobjKind GetKind() const { return kind; }
  virtual MeaType GetMeaType() const = 0;
  // Drawing, in view coordinates of the host. An object sets the pen, brush and font it draws with and leaves the
  // painter's transform, clip and composition as it found them.
  virtual void Draw(QPainter& painter, DrawOptions options) const = 0;
  virtual void DrawHandles(QPainter& painter) const;
  /// The labels an object draws along itself, beyond its one label box.
  virtual void DrawExtra(QPainter& /*painter*/, DrawOptions /*options*/) const {}

  // Handles, numbered from 1.
  virtual int HandleCount() const { return 8; }
  virtual std::optional<QPointF> HandlePos(int handle) const;
  virtual QRectF HandleRect(int handle) const;
  virtual int HitTestHandle(QPointF imagePoint) const;
  virtual Qt::CursorShape HandleCursor(int handle) const;
  virtual void BeginHandleDrag(int /*handle*/, int /*keyFlags*/) {}
  virtual void MoveHandle(int handle, QPoint imagePoint, int keyFlags);

  // Hit tests.
  virtual bool HitTest(QPointF imagePoint) const;
  virtual bool IsInRect(const Box& rect) const;
  virtual bool HitTestLabel(QPoint viewPoint, int* part = nullptr) const;
  virtual int HitTestPart(QPointF /*imagePoint*/) const { return -1; }

  // Creation and editing.
  virtual void TrackPoint(QPoint /*imagePoint*/, int /*keyFlags*/) {}
  /// True when the object is complete.
  virtual bool AddPoint(QPoint /*imagePoint*/, int /*keyFlags*/) { return false; }
  /// Limits a move so that the object stays in the image; true when something of it is left.
  virtual bool ClampOffset(QPoint& offset) const;
  virtual void Move(QPoint offset, int keyFlags);
  virtual void MovePart(int /*part*/, QPoint /*offset*/, int /*keyFlags*/) {}
  /// Moves a label by an offset in view pixels, within the image; gives the image pixels it moved by.
  virtual QPoint MoveLabel(QPoint viewOffset, int label);
  /// The image pixels that a label drawn in the view rectangle `rect` may move by for a drag of `viewOffset`, so that
  /// it stays inside the picture.
  QPoint LabelStepInImage(QPoint viewOffset, const QRect& rect) const;
  /// Shifts every point by (-dx, -dy), as after a crop.
  void Offset(int dx, int dy);
  /// Takes every point to where `map` says, as when the frames of a camera come at another size; what was computed
  /// of the old places is dropped.
  virtual void MapPoints(const PointMap& map);

  // The record: a head of 211 bytes and the keys, then the class's tail.
  virtual void WriteRecord(orvex::ByteWriter& out, QPoint offset) const;
  /// Reads the fields after the size and the kind; `size` is the whole record's.
  virtual bool ReadRecord(orvex::ByteReader& in, uint32_t size, int version);
  virtual uint32_t RecordSize() const;

  virtual void DescribeShape(struct ShapeDesc& shape) const;
  /// The points that define the object, in image pixels and the kind's order, as scripts are told them; by default
  /// those of the shape description.
  virtual std::vector<QPoint> DefiningPoints() const;
  virtual void ResetValues();

  // Labels.
  /// The anchor in view coordinates without the scroll, and how the label sits at it.
  virtual LabelAnchorMode LabelAnchor(QPointF& /*anchor*/) const { return LabelAnchorMode::None; }
  /// The value lines of the label.
  virtual QString BuildLabelText() const;
  virtual bool IsMeasurement() const { return false; }
  virtual bool HasLabelBox() const { return true; }
  bool HasOwnLabel() const;
  QString ComposeLabel() const;
  /// Lays the label out in view coordinates (scroll included) before drawing.
  virtual void LayoutLabel(const QFontMetricsF& metrics);
  virtual void DrawLabel(QPainter& painter, DrawOptions options) const;
  virtual void ResetHotRects() {}
  QRect LabelRect() const { return labelRect_; }

  // Values, in the current unit; none when the object does not offer them.
  virtual QPoint FirstPoint() const { return {}; }
  virtual std::vector<QPointF> CalibratedPoints() const { return {}; }
  virtual std::optional<std::pair<double, double>> AreaPair() const { return {}; }
  virtual std::optional<double> Area() const { return {}; }
  virtual std::optional<double> Length() const { return {}; }
  virtual std::optional<double> Angle() const { return {}; }  ///< radians
  virtual std::optional<QPointF> EndPoint() const { return {}; }
  virtual std::optional<QPointF> StartPoint() const { return {}; }
  virtual std::optional<QPointF> Center() const { return {}; }
  virtual std::optional<std::pair<QPointF, QPointF>> CenterPair() const { return {}; }
  virtual std::optional<double> Radius() const { return {}; }
  virtual std::optional<std::pair<double, double>> RadiusPair() const { return {}; }
  virtual std::optional<double> Length2() const { return {}; }
  virtual std::optional<double> Angle2() const { return {}; }
  virtual std::optional<double> Distance() const { return {}; }
  virtual std::optional<double> Width() const { return {}; }
  virtual std::optional<double> Height() const { return {}; }
  virtual std::optional<double> Eccentricity() const { return {}; }
  virtual uint32_t SegmentCount() const { return 0; }
  virtual std::optional<double> SegmentValue(uint32_t /*index*/) const { return {}; }
  virtual uint32_t SegmentCount2() const { return 0; }
  virtual std::optional<double> SegmentValue2(uint32_t /*index*/) const { return {}; }
  virtual std::optional<double> SegmentMean() const;
  std::optional<double> SegmentMean2() const;
  std::optional<double> SegmentStdDev() const;
  std::optional<double> SegmentStdDev2() const;

  /// The pixels that a closed object encloses, for its grey-value statistics; none for an object that encloses none.
  virtual std::optional<Region> StatisticsRegion() const { return {}; }
  /// The grey-value statistics of the enclosed pixels of the host's picture: none without a picture, before the
  /// object is finished, or with fewer than two pixels. A result, or the failure, is kept until the object or the
  /// picture changes; without `useCache` it is computed again.
  std::optional<RegionStats> RegionStatistics(bool useCache = true) const;
  /// Forgets the kept statistics, as when the picture changes.
  void ClearStatistics() const { statsCache_.reset(); }

  /// The cell text of a script column for this object: run once for each state of the object, its calibration and
  /// the display's unit, angle unit and decimals. Empty before the object is finished.
  QString ScriptText(const ScriptDefinition& script) const;
  /// The number behind that text, converted as the text is (an angle into the display's angle unit); none when the
  /// script gave no number.
  std::optional<double> ScriptNumber(const ScriptDefinition& script) const;
  void ClearScriptResults() const { scriptCache_.texts.clear(); }
  /// The scripts this object's label shows, as its label group gives them to a new object.
  void ApplyTypeDefaults();

  /// Pixels per current length unit, 1 when the image is not calibrated.
  double UnitScale() const;
  /// Whether values are in the current unit; a scale of 1 may be calibrated as well.
  bool IsCalibrated() const;
  /// The name, else the automatic one; empty when there is none.
  QString DisplayName() const;

  // The property pane.
  virtual void AddResultItems(ResultItems& items, bool useCache) const;
  virtual bool ApplyPointEdit(int index, QPoint point);
  virtual bool ApplyPropertyEdit(const ResultItem& item);

  // Change notification.
  void LayerChanged() const;
  void NotifyChanged(bool valuesKept, bool notify);
  void NotifyPanes(LayerCode code) const;
  bool IsSelected() const { return Host() && Host()->IsSelected(*this); }
  bool IsBeingEdited() const { return Host() && Host()->IsBeingEdited(*this); }
  /// Changes with every change that is told or repainted, and is never the same for two states of any objects: a
  /// list compares it to know which rows it must show again. A copy keeps it.
  uint64_t Revision() const { return revision_; }

  /// The pen's width in view pixels, at least 1.
  float ZoomedPenWidth() const;
  /// The view, or zoom 1 and no image for an object on its own.
  const ViewState& View() const;
  const MeasureDisplay& Display() const;

  // The stored fields.
  MobjKind kind;
  Box box;
  bool penOn = false;  ///< the text box's outline
  Pen pen;
  bool brushOn = false;
  Brush brush;
  QPoint labelOffset;  ///< image pixels, from the anchor
  uint64_t labelMix = 0;
  uint8_t labelPos = 0;
  uint32_t labelColour = 0x0000ff;
  QString name;  ///< at most 63 characters; empty: none
  std::vector<std::string> luaKeys;
  bool finished = false;

 protected:
  /// A point added by the polygon tool and a move by the arrow keys drop the values the object keeps.
  static bool KeepsValues(int keyFlags) { return (keyFlags & (kKeyPolygonPoint | kKeyArrowMove)) == 0; }

  /// Sets a property from the property pane; a change repaints and tells the panes. Always true: the item was ours.
  template <typename Field, typename Value>
  bool SetProperty(Field& field, Value value) {
    if (field == static_cast<Field>(value)) return true;
    field = static_cast<Field>(value);
    LayerChanged();
    NotifyPanes(LayerCode::PropertyChanged);
    return true;
  }
  /// The property items that most objects share.
  void AddNameItems(ResultItems& items) const;  ///< name, label values and label colour
  void AddPenItems(ResultItems& items) const;   ///< width, colour and style
  /// Takes the label values and the script columns of the label options item.
  bool ApplyLabelOptions(const ResultItem& item);
  /// The statistics of the enclosed pixels, when the host has a picture and they can be computed.
  void AddStatisticsRow(ResultItems& items, bool useCache) const;

  mutable QRect labelRect_;
  /// What the last layout put into the label's box; drawing takes it while the layout holds.
  QString laidOutText_;

 private:
  void Touch() const;

  mutable uint64_t revision_ = 0;
  /// What goes into the label's box at the anchor: the whole label, or the name alone for an object whose values
  /// stand along it.
  QString LabelBoxText() const;
  /// The size of the label's text in a font, measured once for each text and font.
  QSizeF LabelSize(const QString& text, const QFont& font) const;

  struct MeasuredLabel {
    QString text;
    QFont font;
    QSizeF size;
    double ascent = 0;
  };
  mutable MeasuredLabel measured_;
  /// The label's text shaped for drawing, kept as `measured_` is.
  mutable LabelGlyphs glyphs_;
  /// The last statistics: none when nothing is kept, an empty result when they failed.
  mutable std::optional<std::optional<RegionStats>> statsCache_;
  /// A script's result for this object: its cell text and the number behind it.
  struct ScriptResult {
    std::string id;
    QString text;
    std::optional<double> number;
  };
  /// Script results by definition, valid for one set of definitions and one state of the units they were made in.
  struct ScriptCache {
    std::shared_ptr<const Definitions> definitions;
    QString units;
    uint64_t revision = 0;  ///< of the object: any change of it, its name included, may change what scripts say
    std::vector<ScriptResult> texts;
  };
  mutable ScriptCache scriptCache_;
  /// The kept result of the script, run first when there is none; none before the object is finished.
  std::optional<ScriptResult> RunScript(const ScriptDefinition& script) const;

  /// A copy belongs to no layer until one adopts it.
  struct HostLink {
    MobjHost* host = nullptr;
    HostLink() = default;
    HostLink(const HostLink&) {}
    // Assignment keeps this object's own host and copies nothing, so assigning an object to itself is harmless.
    HostLink& operator=(const HostLink&) { return *this; }  // NOLINT(bugprone-unhandled-self-assignment)
  };
  HostLink host_;
};

/// A shape handed to image operations, numbered like `GetKind`; `code` None when it cannot be described.
struct ShapeDesc {
  MobjKind code = MobjKind::None;
  std::vector<QPoint> points;
  std::vector<QPoint> second;  ///< the inner contour of two-contour shapes
  QPointF centre;              ///< of a circle, whose centre need not be a whole pixel
  double radius = 0;           ///< of a circle; of the second circle of an annulus or a pair
  QString name;
};

/// The newest record version, the one records are written in.
inline constexpr int kNewestRecordVersion = 22;
inline constexpr uint32_t kRecordHeadSize = 211;

/// A new object of a measurement type at the press of its tool, with the built-in defaults of its type; null for a
/// type without a class here.
std::unique_ptr<Mobj> MakeMobj(MeaType type, QPoint at = {});

/// Reads one record of a block of `version` (1..22). The record is bounded by its size field, which must fit what is
/// left; the reader stands after the record whether or not it was taken. Null, with nothing kept, for a record that
/// is damaged or of a kind that cannot be read.
/// The host is given before the record is read, as older records are read in proportion to the image.
std::unique_ptr<Mobj> CreateMobjFromRecord(orvex::ByteReader& in, int version, MobjHost* host = nullptr);
/// The whole record of an object, shifted by (-offset).
orvex::Bytes WriteMobjRecord(const Mobj& object, QPoint offset = {});

}  // namespace skylarq
