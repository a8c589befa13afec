#pragma once

#include <array>

#include "viewer/measure/model/geometry.h"
#include "viewer/measure/model/mobj.h"

namespace skylarq {

/// What a `Line2Mobj` measures between its segments. The numbers are stored.
enum class Line2Kind : int32_t {
  Parallel2 = 0,      ///< two parallel segments and the gap between them
  Vertical4 = 1,      ///< two perpendicular segments and their crossing
  Vertical3 = 2,      ///< a base line, a point, and the foot of the perpendicular from it
  Parallel4 = 3,      ///< two bands of two parallels each, and the gap between their centre lines
  ProfileDegree = 4,  ///< two free segments: how much the shorter falls short of the longer
  FlatnessRatio = 5,  ///< two free segments: the ratio of their lengths
  ParallelAny = 6,    ///< a base and any number of parallels to it
  Parallel3 = 7,      ///< a base and a point: the point's distance from it
  VerticalAny = 8,    ///< a base and any number of perpendiculars onto it
};

/// Option bits of a line measurement.
inline constexpr int32_t kLine2Cumulative = 1;  ///< the parallels measure from the base, not from their neighbours

/// Relations between straight lines. The fixed kinds place up to eight points p0..p7 in `points`, pairs of which are
/// segments; the two list kinds keep a base q0-q1 and their further points in `pointList`.
class Line2Mobj : public Mobj {
 public:
  explicit Line2Mobj(Line2Kind lineType = Line2Kind::Parallel2, QPoint at = {});
  std::unique_ptr<Mobj> Clone() const override { return std::make_unique<Line2Mobj>(*this); }

  /// The kind a tool of `type` makes, or none.
  static std::optional<Line2Kind> KindOf(MeaType type);

  MobjKind GetKind() const override;
  MeaType GetMeaType() const override;
  void ResetValues() override {}
  void DescribeShape(ShapeDesc& shape) const override;
  /// A perpendicular from a point is defined by three: its foot is told apart.
  std::vector<QPoint> DefiningPoints() const override;
  void Draw(QPainter& painter, DrawOptions options) const override;
  void DrawExtra(QPainter& painter, DrawOptions options) const override;
  /// Also places the value tags, so that they are hit before they are painted.
  void LayoutLabel(const QFontMetricsF& metrics) override;
  int HandleCount() const override;
  std::optional<QPointF> HandlePos(int handle) const override;
  Qt::CursorShape HandleCursor(int) const override { return Qt::SizeAllCursor; }
  bool HitTest(QPointF imagePoint) const override;
  bool IsInRect(const Box& rect) const override;
  int HitTestPart(QPointF imagePoint) const override;
  bool HitTestLabel(QPoint viewPoint, int* part = nullptr) const override;
  bool ClampOffset(QPoint& offset) const override;
  void BeginHandleDrag(int handle, int keyFlags) override;
  void MoveHandle(int handle, QPoint imagePoint, int keyFlags) override;
  void TrackPoint(QPoint imagePoint, int keyFlags) override;
  /// True when the press completed the object; the list kinds never complete by a press.
  bool AddPoint(QPoint imagePoint, int keyFlags) override;
  void Move(QPoint offset, int keyFlags) override;
  void MovePart(int part, QPoint offset, int keyFlags) override;
  QPoint MoveLabel(QPoint viewOffset, int label) override;
  void MapPoints(const PointMap& map) override;
  void WriteRecord(orvex::ByteWriter& out, QPoint offset) const override;
  bool ReadRecord(orvex::ByteReader& in, uint32_t size, int version) override;
  uint32_t RecordSize() const override;
  LabelAnchorMode LabelAnchor(QPointF& anchor) const override;
  QString BuildLabelText() const override;
  bool IsMeasurement() const override;
  bool HasLabelBox() const override;
  void ResetHotRects() override { label2Rect_ = {}; }
  QPoint FirstPoint() const override { return IsList() ? pointList[0] : points[0]; }
  std::vector<QPointF> CalibratedPoints() const override;
  std::optional<double> Length() const override;
  std::optional<double> Angle() const override;
  std::optional<QPointF> EndPoint() const override;
  std::optional<QPointF> StartPoint() const override;
  std::optional<double> Length2() const override;
  std::optional<double> Angle2() const override;
  std::optional<double> Distance() const override;
  uint32_t SegmentCount() const override;
  std::optional<double> SegmentValue(uint32_t index) const override;
  /// Of the fixed kinds, the mean of the two lengths; of the lists, of the distances once there are two.
  std::optional<double> SegmentMean() const override;
  void AddResultItems(ResultItems& items, bool useCache) const override;
  bool ApplyPointEdit(int index, QPoint point) override;
  bool ApplyPropertyEdit(const ResultItem& item) override;

  bool IsList() const { return lineType == Line2Kind::ParallelAny || lineType == Line2Kind::VerticalAny; }
  /// Ends a list kind's creation: drops the point that follows the pointer. False when too few are left to keep.
  bool EndList();
  /// Where the lines of a four-point perpendicular cross.
  std::optional<QPointF> Crossing() const;
  /// The profile degree in percent, and the flatness ratio.
  std::optional<double> ProfileDegree() const;
  std::optional<double> FlatnessRatio() const;

  Line2Kind lineType;
  static constexpr int kMaxPoints = 8;
  std::array<QPoint, kMaxPoints> points{};  ///< p0..p7; p4..p7 only for four parallels
  int32_t pointCount = 0;                   ///< placed points of a fixed kind; 0 for the list kinds
  std::vector<QPoint> pointList;            ///< q0, q1, ... of the list kinds
  int32_t lineFlags = 0;
  bool auxOn = false;  ///< draws the auxiliary lines: centre, dimension and extension lines
  Pen auxPen;
  QPoint offset2;  ///< the dimension line's shift along the first line; the second tag's offset of a perpendicular

 private:
  bool IsFixed() const { return !IsList(); }
  /// The number of points a complete object of the kind has.
  int Needed() const;
  std::vector<QPoint> AllPoints() const;
  void Changed(int keyFlags);
  void UpdateFoot();
  /// Moves the foot of a three-point perpendicular to a point of its base, and its third point with it.
  void SlideFoot(QPoint foot);
  void ConstrainFourthPoint();
  /// Puts point i on the line through its segment's other point parallel, or perpendicular, to the other segment.
  void Project(int i, bool perpendicular);
  void KeepParallel4(int i);
  void RotateAllParallel4(int i);
  /// The dimension line of two or four parallels: from the first line, shifted by `offset2`, to the second.
  std::optional<std::pair<QPointF, QPointF>> DimensionLine() const;
  /// The centre line of two segments, with its ends paired so that the joins do not cross.
  std::pair<QPointF, QPointF> CentreLine(int first) const;
  std::vector<std::pair<QPointF, QPointF>> Segments() const;
  QString TagText(std::optional<double> value, bool withName) const;
  /// A value tag along the lines of a kind without a label box, and the view rectangle that it is hit in.
  struct Tag {
    QString text;
    QPointF imageAnchor;
    LabelAnchorMode mode;
    QRect* rect;
  };
  std::vector<Tag> Tags() const;
  /// Where a tag stands in the view, or an empty rectangle for an empty one.
  QRectF PlaceTag(const Tag& tag) const;
  void DrawTag(QPainter& painter, const Tag& tag, DrawOptions options) const;

  mutable QRect label2Rect_;
  /// What a drag with Ctrl started from.
  std::array<QPoint, kMaxPoints> saved_{};
};

}  // namespace skylarq
