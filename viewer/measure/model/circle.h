#pragma once

#include <array>

#include "viewer/measure/model/geometry.h"
#include "viewer/measure/model/mobj.h"

namespace skylarq {

/// The figures that one `CircleMobj` can be. The numbers are stored.
enum class CircleKind : int32_t {
  CenterRadius = 0,  ///< centre, then a point on the circle
  Diameter = 1,      ///< the two ends of a diameter
  ThreePoint = 2,    ///< three points on the circle
  Arc = 3,           ///< one end, a point on the arc, the other end
  Annulus2 = 4,      ///< centre, a point on each circle
  TwoCircle2 = 5,    ///< centre and point of each of two circles
  TwoCircle3 = 6,    ///< three points on each of two circles
  Hollowness = 7,    ///< as two three-point circles, measuring the ratio of their areas
  Annulus3 = 8,      ///< three points on the first circle, one on the second
};

/// Option bits of a circle, drawn by the three circle kinds only.
inline constexpr int32_t kCircleShowDiameter = 1;
inline constexpr int32_t kCircleShowCentre = 2;

/// Circles, arcs, annuli and pairs of circles. Point k is `points1[k]` for k < 3 and `points2[k - 3]` beyond, except
/// that the four points of two circles by centre are `points1[0..1]` and `points2[0..1]`.
class CircleMobj : public Mobj {
 public:
  explicit CircleMobj(CircleKind circleKind = CircleKind::CenterRadius, QPoint at = {});
  std::unique_ptr<Mobj> Clone() const override { return std::make_unique<CircleMobj>(*this); }

  /// The kind a tool of `type` makes, or none.
  static std::optional<CircleKind> KindOf(MeaType type);

  MobjKind GetKind() const override;
  MeaType GetMeaType() const override;
  void ResetValues() override {}
  void DescribeShape(ShapeDesc& shape) const override;
  std::vector<QPoint> DefiningPoints() const override;
  void Draw(QPainter& painter, DrawOptions options) const override;
  int HandleCount() const override;
  std::optional<QPointF> HandlePos(int handle) const override;
  Qt::CursorShape HandleCursor(int handle) const override;
  bool HitTest(QPointF imagePoint) const override;
  bool IsInRect(const Box& rect) const override;
  int HitTestPart(QPointF imagePoint) const override;
  bool ClampOffset(QPoint& offset) const override;
  void MoveHandle(int handle, QPoint imagePoint, int keyFlags) override;
  void TrackPoint(QPoint imagePoint, int keyFlags) override;
  /// True when the press completed the figure.
  bool AddPoint(QPoint imagePoint, int keyFlags) override;
  void Move(QPoint offset, int keyFlags) override;
  void MovePart(int part, QPoint offset, int keyFlags) override;
  void MapPoints(const PointMap& map) override;
  void WriteRecord(orvex::ByteWriter& out, QPoint offset) const override;
  bool ReadRecord(orvex::ByteReader& in, uint32_t size, int version) override;
  uint32_t RecordSize() const override;
  LabelAnchorMode LabelAnchor(QPointF& anchor) const override;
  QString BuildLabelText() const override;
  bool IsMeasurement() const override;
  QPoint FirstPoint() const override { return points1[0]; }
  std::optional<std::pair<double, double>> AreaPair() const override;
  std::optional<double> Area() const override;
  std::optional<double> Length() const override;
  std::optional<double> Angle() const override;
  std::optional<QPointF> EndPoint() const override;
  std::optional<QPointF> StartPoint() const override;
  std::optional<QPointF> Center() const override;
  std::optional<std::pair<QPointF, QPointF>> CenterPair() const override;
  std::optional<double> Radius() const override;
  std::optional<std::pair<double, double>> RadiusPair() const override;
  std::optional<double> Length2() const override;
  std::optional<double> Distance() const override;
  void AddResultItems(ResultItems& items, bool useCache) const override;
  std::optional<Region> StatisticsRegion() const override;
  bool ApplyPointEdit(int index, QPoint point) override;
  bool ApplyPropertyEdit(const ResultItem& item) override;

  /// The circle of a circle kind or an arc; of a pair, the first and the second; in image pixels.
  std::optional<CircleShape> MainCircle() const;
  std::optional<CircleShape> FirstCircle() const;
  std::optional<CircleShape> SecondCircle() const;

  CircleKind circleKind;
  std::array<QPoint, 3> points1{};
  int32_t pointCount = 0;  ///< placed so far, the one that follows the pointer included; unused by two-point circles
  std::array<QPoint, 3> points2{};
  QPoint extraLabelOffset1;  ///< kept with the record; nothing shows these labels
  QPoint extraLabelOffset2;
  int32_t circleFlags = 0;

 private:
  struct Annulus {
    QPointF centre;
    std::optional<double> inner;  ///< r1, of the first radius point or circle
    std::optional<double> outer;  ///< r2, of the second radius point
  };
  struct ArcShape {
    CircleShape circle;
    QPoint start, end;
    double startAngle = 0, endAngle = 0, sweep = 0;
  };

  /// Whether the kind is one of the nine; a record of a newer program may hold another, which makes an object that
  /// has no figure, values or handles and draws nothing, and is written back as it was read.
  bool IsKnownKind() const;
  bool IsCircleKind() const;
  bool IsAnnulus() const { return circleKind == CircleKind::Annulus2 || circleKind == CircleKind::Annulus3; }
  bool IsPair() const;
  std::optional<Annulus> AnnulusShape() const;
  std::optional<ArcShape> ArcOf() const;
  /// Both circles of a pair, once it is complete.
  std::optional<std::pair<CircleShape, CircleShape>> BothCircles() const;
  QPoint& PointAt(int index);
  void Changed(int keyFlags);
  /// Moves the points of one circle of a pair, within the image.
  void MoveCircle(bool second, QPoint offset, int keyFlags);
  /// The hit tolerance of the outline, in image pixels.
  double Tolerance() const;
  bool HitCircle(const CircleShape& circle, QPointF point) const;
  bool HitPolyline(std::span<const QPoint> points, QPointF point) const;
};

}  // namespace skylarq
