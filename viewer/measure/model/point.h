/*
 * Declares the simplest measured object, a single position that supplies its own centre, label,
 * handle, record and result rows on top of what Mobj does.
 */
#pragma once

#include "viewer/measure/model/mobj.h"

namespace skylarq {

/// One marked position, drawn as a cross; both corners of the box hold it.
class PointMobj : public Mobj {
 public:
  explicit PointMobj(QPoint at = {});
  // Copies the complete object, so a member added here is cloned without further work as long as
  // it can be copied.
  std::unique_ptr<Mobj> Clone() const override { return std::make_unique<PointMobj>(*this); }

  MeaType GetMeaType() const override { return MeaType::Point; }
  void Draw(QPainter& painter, DrawOptions options) const override;
  int HandleCount() const override { return 1; }
  QRectF HandleRect(int handle) const override;
  Qt::CursorShape HandleCursor(int) const override { return Qt::SizeAllCursor; }
  bool HitTest(QPointF imagePoint) const override;
  bool IsInRect(const Box& rect) const override;
  void MoveHandle(int handle, QPoint imagePoint, int keyFlags) override;
  void WriteRecord(orvex::ByteWriter& out, QPoint offset) const override;
  bool ReadRecord(orvex::ByteReader& in, uint32_t size, int version) override;
  // The 4 is the stored `len`; it must change together with WriteRecord and ReadRecord.
  uint32_t RecordSize() const override { return Mobj::RecordSize() + 4; }
  void DescribeShape(ShapeDesc& shape) const override;
  LabelAnchorMode LabelAnchor(QPointF& anchor) const override;
  QString BuildLabelText() const override;
  bool IsMeasurement() const override { return true; }
  QPoint FirstPoint() const override { return box.First(); }
  std::vector<QPointF> CalibratedPoints() const override;
  std::optional<QPointF> Center() const override;
  void AddResultItems(ResultItems& items, bool useCache) const override;
  // There is one point to edit, so the implementation ignores the index.
  bool ApplyPointEdit(int index, QPoint point) override;
  bool ApplyPropertyEdit(const ResultItem& item) override;

  int32_t len = 8;  ///< half the length of the cross's arms, image pixels
};

}  // namespace skylarq
