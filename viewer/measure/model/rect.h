#pragma once

#include "viewer/measure/model/drawing.h"
#include "viewer/measure/model/mobj.h"

namespace skylarq {

/// The shapes that one `RectMobj` can be. The numbers are stored.
enum class RectSubtype : int32_t {
  Rect2 = 0,
  Unused = 1,  ///< no tool makes it; a record may hold it
  Ellipse2P = 2,
  Line = 3,
  VLine = 4,
  HLine = 5,
  Arrow = 6,
  Line3P = 7,
  VLine3P = 8,
  HLine3P = 9,
};

/// Option bits of a rectangle or line.
inline constexpr int32_t kRectMidpoint = 1;        ///< a marker in the middle of a line
inline constexpr int32_t kRectAuxiliaryLines = 2;  ///< perpendiculars at the ends while it is edited
inline constexpr int32_t kRectCross = 4;           ///< a cross in a rectangle or ellipse

/// Shapes given by two points: rectangles, ellipses in a box, lines and arrows; and the three-point lines, which
/// measure P1-P2 along a parallel through a third point, as a dimension line does.
class RectMobj : public Mobj {
 public:
  explicit RectMobj(RectSubtype subtype = RectSubtype::Rect2, QPoint first = {});
  std::unique_ptr<Mobj> Clone() const override { return std::make_unique<RectMobj>(*this); }

  /// The subtype a tool of `type` makes, or none.
  static std::optional<RectSubtype> SubtypeOf(MeaType type);

  MobjKind GetKind() const override;
  MeaType GetMeaType() const override;
  void ResetValues() override {}
  void DescribeShape(ShapeDesc& shape) const override;
  void Draw(QPainter& painter, DrawOptions options) const override;
  int HandleCount() const override;
  std::optional<QPointF> HandlePos(int handle) const override;
  Qt::CursorShape HandleCursor(int handle) const override;
  bool HitTest(QPointF imagePoint) const override;
  bool IsInRect(const Box& rect) const override;
  bool ClampOffset(QPoint& offset) const override;
  void MoveHandle(int handle, QPoint imagePoint, int keyFlags) override;
  void TrackPoint(QPoint imagePoint, int keyFlags) override;
  bool AddPoint(QPoint imagePoint, int keyFlags) override;
  void Move(QPoint offset, int keyFlags) override;
  void MapPoints(const PointMap& map) override;
  void WriteRecord(orvex::ByteWriter& out, QPoint offset) const override;
  bool ReadRecord(orvex::ByteReader& in, uint32_t size, int version) override;
  uint32_t RecordSize() const override;
  LabelAnchorMode LabelAnchor(QPointF& anchor) const override;
  QString BuildLabelText() const override;
  bool IsMeasurement() const override { return subtype != RectSubtype::Arrow; }
  bool HasLabelBox() const override { return subtype != RectSubtype::Arrow && subtype != RectSubtype::Unused; }
  QPoint FirstPoint() const override { return box.First(); }
  std::vector<QPointF> CalibratedPoints() const override;
  std::optional<double> Area() const override;
  std::optional<double> Length() const override;
  std::optional<double> Angle() const override;
  std::optional<QPointF> EndPoint() const override;
  std::optional<QPointF> StartPoint() const override;
  std::optional<QPointF> Center() const override;
  std::optional<std::pair<double, double>> RadiusPair() const override;
  std::optional<double> Width() const override;
  std::optional<double> Height() const override;
  std::optional<double> Eccentricity() const override;
  std::optional<Region> StatisticsRegion() const override;
  void AddResultItems(ResultItems& items, bool useCache) const override;
  bool ApplyPointEdit(int index, QPoint point) override;
  bool ApplyPropertyEdit(const ResultItem& item) override;

  bool IsLine() const;        ///< straight, vertical or horizontal two-point line
  bool IsThreePoint() const;  ///< one of the three-point lines
  /// The feet of P1 and P2 on the parallel through P3.
  std::pair<QPointF, QPointF> DimensionFeet() const;

  RectSubtype subtype;
  ArrowStyle startArrow = ArrowStyle::None;
  ArrowStyle endArrow = ArrowStyle::None;
  QPoint thirdPoint;
  int32_t pointCount = 0;  ///< three-point lines: 2 until P3 is placed, then 3
  int32_t options = 0;

 private:
  bool Complete3() const { return IsThreePoint() && pointCount == 3; }
  QPoint BoxCentre() const;
  /// The end and the start point, in the current unit.
  std::optional<std::pair<QPointF, QPointF>> EndAndStart() const;
  void DrawThreePoint(QPainter& painter, const QPen& pen, const QPen& headPen) const;
  void DrawEndPerpendiculars(QPainter& painter) const;
  /// The segments of a complete three-point line as drawn: two extension lines and the measured one.
  std::vector<std::pair<QPointF, QPointF>> ThreePointSegments() const;
};

/// Ramanujan's second approximation of an ellipse's perimeter from its semi-axes.
double EllipsePerimeter(double a, double b);

}  // namespace skylarq
