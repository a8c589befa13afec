#pragma once

#include <array>

#include "viewer/measure/model/drawing.h"
#include "viewer/measure/model/mobj.h"

namespace skylarq {

/// Option bits of an angle.
inline constexpr int32_t kAngleMarker = 1;  ///< an arc at the vertex, or a square at a right angle

/// An angle: at the vertex p1 between the arms to p0 and p2, or between the independent lines p0-p1 and p2-p3, whose
/// crossing it also reports.
class AngleMobj : public Mobj {
 public:
  enum class Form : uint8_t { ThreePoint = 0, FourPoint = 1 };

  explicit AngleMobj(Form form = Form::ThreePoint, QPoint at = {});
  std::unique_ptr<Mobj> Clone() const override { return std::make_unique<AngleMobj>(*this); }

  MeaType GetMeaType() const override { return form == Form::FourPoint ? MeaType::Angle4 : MeaType::Angle3; }
  void DescribeShape(ShapeDesc& shape) const override;
  void Draw(QPainter& painter, DrawOptions options) const override;
  int HandleCount() const override { return pointCount; }
  std::optional<QPointF> HandlePos(int handle) const override;
  Qt::CursorShape HandleCursor(int) const override { return Qt::SizeAllCursor; }
  bool HitTest(QPointF imagePoint) const override;
  bool IsInRect(const Box& rect) const override;
  int HitTestPart(QPointF imagePoint) const override;
  bool ClampOffset(QPoint& offset) const override;
  void MoveHandle(int handle, QPoint imagePoint, int keyFlags) override;
  void TrackPoint(QPoint imagePoint, int keyFlags) override;
  /// True when the press completed the angle: the third press of three, the fourth of four.
  bool AddPoint(QPoint imagePoint, int keyFlags) override;
  void Move(QPoint offset, int keyFlags) override;
  void MovePart(int part, QPoint offset, int keyFlags) override;
  void MapPoints(const PointMap& map) override;
  void WriteRecord(orvex::ByteWriter& out, QPoint offset) const override;
  bool ReadRecord(orvex::ByteReader& in, uint32_t size, int version) override;
  uint32_t RecordSize() const override;
  LabelAnchorMode LabelAnchor(QPointF& anchor) const override;
  QString BuildLabelText() const override;
  bool IsMeasurement() const override { return pointCount == (form == Form::FourPoint ? 4 : 3); }
  QPoint FirstPoint() const override { return points[0]; }
  std::vector<QPointF> CalibratedPoints() const override;
  std::optional<double> Angle() const override;
  std::optional<QPointF> EndPoint() const override;
  std::optional<QPointF> StartPoint() const override;
  std::optional<QPointF> Center() const override;
  void AddResultItems(ResultItems& items, bool useCache) const override;
  bool ApplyPointEdit(int index, QPoint point) override;
  bool ApplyPropertyEdit(const ResultItem& item) override;

  /// Where the two lines of a complete four-point angle cross, in image pixels.
  std::optional<QPointF> Crossing() const;

  Form form;
  std::array<QPoint, 3> points{};
  QPoint point4;  ///< p3 of a four-point angle
  int32_t pointCount = 2;
  ArrowStyle arrow = ArrowStyle::None;  ///< at the second end of each line of a four-point angle
  int32_t markerFlags = 0;

 private:
  bool IsFour() const { return form == Form::FourPoint; }
  bool Complete() const { return IsMeasurement(); }
  /// The placed points, p3 of a complete four-point angle included.
  std::vector<QPoint> Placed() const;
  QPoint& PointAt(int index) { return index < 3 ? points[index] : point4; }
  void Changed(int keyFlags);
  void DrawMarker(QPainter& painter, const QPen& pen) const;
  void DrawCrossing(QPainter& painter, const QPen& pen) const;
};

}  // namespace skylarq
