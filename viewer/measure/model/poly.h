#pragma once

#include <optional>
#include <vector>

#include "viewer/measure/model/geometry.h"
#include "viewer/measure/model/mobj.h"

namespace skylarq {

/// Option bits of a shape given by a list of points. The numbers are stored.
inline constexpr uint32_t kPolyConnectionPoints = 1;   ///< a marker at every point
inline constexpr uint32_t kPolyThreePointEllipse = 2;  ///< the ellipse is inscribed in the rectangle of three points
inline constexpr uint32_t kPolyCross = 4;              ///< the axes of a rectangle or ellipse

/// The index of `SegmentValue` that names the segment being drawn, from the last fixed point to the floating one.
inline constexpr uint32_t kCurrentSegment = UINT32_MAX;

/// The most points a list may hold; records with more are refused, so the tools stop taking points there.
inline constexpr int kMaxPolyPoints = 32768;
/// Coordinates of the free-hand kinds are stored in 16 bits.
inline constexpr int kMaxCompactCoordinate = 32767;

/// Shapes given by a list of points: polygons clicked or drawn free-hand, open curves, points on one line, the
/// rectangle of three points, the ellipses of three or five points, and the two-contour measurements (hollowness and
/// the nucleus to cytoplasm ratio), which hold an outer and an inner list. The kind selects the behaviour.
///
/// While it is created, the last point of the list being drawn floats under the pointer: `AddPoint` fixes a point and
/// starts the next (true when it took the point), `TrackPoint` moves the floating one, `FinishCreation` ends a list.
class PolyMobj : public Mobj {
 public:
  /// An empty shape of `kind` with the built-in defaults of its family, its box at `first`.
  explicit PolyMobj(MobjKind kind = MobjKind::Polygon, QPoint first = {}, uint32_t options = 0);
  std::unique_ptr<Mobj> Clone() const override { return std::make_unique<PolyMobj>(*this); }

  /// The kind and options that a tool of `type` makes, or none.
  static std::optional<std::pair<MobjKind, uint32_t>> ShapeOf(MeaType type);
  /// The shape a tool of `type` makes at its first press, or null.
  static std::unique_ptr<PolyMobj> ForType(MeaType type, QPoint first);

  MeaType GetMeaType() const override;
  void ResetValues() override;
  void DescribeShape(ShapeDesc& shape) const override;
  void Draw(QPainter& painter, DrawOptions options) const override;
  void DrawExtra(QPainter& painter, DrawOptions options) const override;
  int HandleCount() const override { return static_cast<int>(points.size() + points2.size()); }
  std::optional<QPointF> HandlePos(int handle) const override;
  Qt::CursorShape HandleCursor(int /*handle*/) const override { return Qt::SizeAllCursor; }
  void MoveHandle(int handle, QPoint imagePoint, int keyFlags) override;
  bool HitTest(QPointF imagePoint) const override;
  bool IsInRect(const Box& rect) const override;
  int HitTestPart(QPointF imagePoint) const override;
  void TrackPoint(QPoint imagePoint, int keyFlags) override;
  bool AddPoint(QPoint imagePoint, int keyFlags) override;
  bool ClampOffset(QPoint& offset) const override;
  void Move(QPoint offset, int keyFlags) override;
  void MovePart(int part, QPoint offset, int keyFlags) override;
  void MapPoints(const PointMap& map) override;
  void WriteRecord(orvex::ByteWriter& out, QPoint offset) const override;
  bool ReadRecord(orvex::ByteReader& in, uint32_t size, int version) override;
  uint32_t RecordSize() const override;
  LabelAnchorMode LabelAnchor(QPointF& anchor) const override;
  QString BuildLabelText() const override;
  bool IsMeasurement() const override;
  bool HasLabelBox() const override;
  QPoint FirstPoint() const override { return points.empty() ? QPoint() : points.front(); }
  std::optional<std::pair<double, double>> AreaPair() const override;
  std::optional<double> Area() const override;
  std::optional<double> Length() const override;
  std::optional<double> Angle() const override;
  std::optional<QPointF> Center() const override;
  std::optional<std::pair<double, double>> RadiusPair() const override;
  std::optional<double> Width() const override;
  std::optional<double> Height() const override;
  std::optional<double> Eccentricity() const override;
  uint32_t SegmentCount() const override;
  std::optional<double> SegmentValue(uint32_t index) const override;
  uint32_t SegmentCount2() const override;
  std::optional<double> SegmentValue2(uint32_t index) const override;
  void AddResultItems(ResultItems& items, bool useCache) const override;
  std::optional<Region> StatisticsRegion() const override;
  bool ApplyPointEdit(int index, QPoint point) override;
  bool ApplyPropertyEdit(const ResultItem& item) override;

  /// Ends the list being drawn, dropping its floating point; false when it is too short. A two-contour shape then
  /// goes on with its inner list; an inner list that is too short is emptied.
  bool FinishCreation();
  /// Removes point `index` of the outer or inner list, unless that would leave fewer than three.
  bool DeleteVertex(int index, bool inner);
  /// Puts a point right after the one of `handle`, in its list; the new point's handle, or 0 when none was put.
  int InsertVertex(int handle, QPoint imagePoint);

  bool HasTwoContours() const;
  bool IsFreehand() const;  ///< points come from dragging, and are stored in 16 bits
  /// The tool drives these kinds press by press, and ends them at a fixed number of points.
  bool IsVertexByPress() const { return !IsFreehand(); }
  /// The number of points at which the shape is complete, or 0 when the right button ends it.
  int FixedPointCount() const;
  /// The list being drawn: the inner one of a two-contour shape once the outer one is closed.
  std::vector<QPoint>& ActiveList() { return HasTwoContours() && onSecondContour ? points2 : points; }
  const std::vector<QPoint>& ActiveList() const { return HasTwoContours() && onSecondContour ? points2 : points; }
  /// Recomputes the box from the points; true when it changed.
  bool UpdateBounds();

  std::vector<QPoint> points;   ///< the outer list, image pixels
  std::vector<QPoint> points2;  ///< the inner list of the two-contour kinds
  bool onSecondContour = false;
  uint32_t options = 0;
  std::optional<EllipseShape> fit;  ///< the five- or three-point ellipse, when its points make one
  /// The square of the least distance between free-hand points, from the user's defaults.
  int64_t freehandSpacingSquared = 16;

 private:
  bool IsClosed() const;
  /// The fourth corner of the three-point rectangle.
  QPoint FourthCorner() const { return points[0] + points[2] - points[1]; }
  bool Creating() const { return !finished && IsBeingEdited(); }
  void Refit();
  /// A point of a polygon or curve being clicked: Shift squares it to the last edge, Ctrl continues that edge.
  QPoint AlongThePath(QPoint p, int keyFlags) const;
  /// A point of the multi-point line: the second one as Shift or Ctrl hold it, the later ones on the first segment.
  QPoint OnTheLine(QPoint p, int keyFlags) const;
  /// Brings the box and the ellipse up to date and tells the host; a drag may keep the cached values.
  void AfterPointsChanged(bool valuesKept);
  void DrawSegmentTexts(QPainter& painter) const;
};

/// The area of the closed polygon.
double PolygonArea(std::span<const QPoint> points);
double PolylineLength(std::span<const QPoint> points, bool closed);

}  // namespace skylarq
