#pragma once

#include <QSize>

#include "viewer/measure/model/log_font.h"
#include "viewer/measure/model/mobj.h"

namespace skylarq {

/// The longest text a text box holds, in UTF-16 units; one more with the NUL that the record keeps.
inline constexpr int kMaxTextLength = 8191;

/// An annotation: a box with an optional outline and fill, and a text in it. It measures nothing.
class TextMobj : public Mobj {
 public:
  explicit TextMobj(QPoint first = {});
  std::unique_ptr<Mobj> Clone() const override { return std::make_unique<TextMobj>(*this); }

  MeaType GetMeaType() const override { return MeaType::Text; }
  void ResetValues() override;
  void DescribeShape(ShapeDesc& shape) const override;
  void Draw(QPainter& painter, DrawOptions options) const override;
  void TrackPoint(QPoint imagePoint, int keyFlags) override;
  void WriteRecord(orvex::ByteWriter& out, QPoint offset) const override;
  bool ReadRecord(orvex::ByteReader& in, uint32_t size, int version) override;
  uint32_t RecordSize() const override;
  std::optional<QPointF> Center() const override;
  void AddResultItems(ResultItems& items, bool useCache) const override;
  bool ApplyPointEdit(int index, QPoint point) override;
  bool ApplyPropertyEdit(const ResultItem& item) override;

  const QString& Text() const { return text_; }
  /// Keeps at most `kMaxTextLength` units, so that the record can always be read back. False when unchanged.
  bool SetText(const QString& text);
  /// The box, in image pixels, that shows the whole text with its inset at `zoom`: the size a text box gets when it
  /// is clicked rather than dragged out.
  QSize FittingSize(double zoom) const;

  LogFont logFont;
  uint32_t colour = 0;
  int32_t alignment = 0;  ///< 0 left, 1 centre, 2 right

 private:
  QString text_;
};

}  // namespace skylarq
