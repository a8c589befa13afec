#pragma once

#include <QRectF>
#include <QSize>

#include "viewer/measure/model/mobj.h"

namespace skylarq {

/// Style bits of a scale bar. The numbers are stored.
inline constexpr uint32_t kScaleBarTransparent = 1 << 0;
inline constexpr uint32_t kScaleBarWeightNormal = 1 << 1;
inline constexpr uint32_t kScaleBarWeightBold = 1 << 2;
inline constexpr uint32_t kScaleBarWeightHeavy = 1 << 3;
inline constexpr uint32_t kScaleBarNoTicks = 1 << 4;
inline constexpr uint32_t kScaleBarTicksUp = 1 << 5;
inline constexpr uint32_t kScaleBarShowMagnification = 1 << 6;

/// A bar of a known length, in metres or in pixels, with its length written above it and, if asked, the
/// magnification below. It is centred on its anchor, the box's first corner, and turns about it in quarter turns.
/// Its pen and text scale with the width of the image, so that it keeps its proportions at any zoom and when burnt
/// into an exported image. The pen's width holds the percentage of the standard pen, 25 to 400.
class ScaleBarMobj : public Mobj {
 public:
  explicit ScaleBarMobj(QPoint anchor = {});
  std::unique_ptr<Mobj> Clone() const override { return std::make_unique<ScaleBarMobj>(*this); }

  MeaType GetMeaType() const override { return MeaType::ScaleBar; }
  void Draw(QPainter& painter, DrawOptions options) const override;
  int HandleCount() const override { return 0; }
  bool HitTest(QPointF imagePoint) const override;
  bool IsInRect(const Box& rect) const override;
  void WriteRecord(orvex::ByteWriter& out, QPoint offset) const override;
  bool ReadRecord(orvex::ByteReader& in, uint32_t size, int version) override;
  uint32_t RecordSize() const override { return Mobj::RecordSize() + 32; }
  std::optional<double> Length() const override;
  void AddResultItems(ResultItems& items, bool useCache) const override;
  bool ApplyPointEdit(int index, QPoint point) override;
  bool ApplyPropertyEdit(const ResultItem& item) override;

  /// The bar's length in image pixels; 0 when it has none that can be drawn.
  int PixelLength() const;
  /// The pen's and the text's size in image pixels, from the image's width.
  int PenPixels() const;
  int TextPixels() const;
  /// The length written above the bar: a number, a space if the user wants one, and the unit; empty when the length
  /// cannot be given in the current unit.
  QString FormatText() const;
  /// The bar with its ticks, in image pixels; none when it has no length.
  std::optional<QRectF> BarRect() const;
  int EndStyle() const;  ///< 0 no ticks, 1 up and down, 2 up
  /// The style bits of a font weight (0 normal, 1 bold, 2 heavy), an end style as `EndStyle`, a transparent
  /// background and the magnification shown.
  static uint32_t StyleFlags(int weight, int endStyle, bool transparent, bool magnification);
  int Weight() const;  ///< 0 normal, 1 bold, 2 heavy

  int32_t fontPercent = 100;
  uint32_t textColour = 0x0000ff;
  uint32_t backColour = 0xffffff;
  double length = 0.0;       ///< metres; 0 when the bar is given in pixels
  int32_t pixelLength = -1;  ///< image pixels when positive
  int32_t rotation = 0;      ///< clockwise quarter turns, 0..3
  uint32_t flags = kScaleBarTransparent | kScaleBarWeightNormal;
  mutable QSize textSize;     ///< view pixels of the length text as last drawn
  mutable QSize magTextSize;  ///< the same for the magnification

 private:
  /// The rectangles of the length text and of the magnification, in image pixels, turned with the bar; empty when
  /// they were not drawn.
  std::pair<QRectF, QRectF> TextRects() const;
  QRectF Extent() const;
  QFont TextFont(double zoom) const;
};

}  // namespace skylarq
