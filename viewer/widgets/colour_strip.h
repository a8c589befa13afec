#pragma once

#include <QColor>
#include <QRgb>
#include <QWidget>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace skylarq {

/// The colour of column `x` of a strip `width` pixels wide that shows `table` from left to right, each entry over an
/// equal share of the width. Black for an empty table or a column outside the strip.
QRgb TableColumnColour(std::span<const QRgb> table, int x, int width);
/// The colour of column `x` of a linear gradient from `start` in the first column to `end` in the last.
QRgb GradientColumnColour(QRgb start, QRgb end, int x, int width);

/// A preview of a colour map or of a gradient of two colours, one colour for each column of pixels, as a pseudo-colour
/// image would show the levels from black at the left to white at the right.
class ColourStrip : public QWidget {
  Q_OBJECT

 public:
  explicit ColourStrip(QWidget* parent = nullptr);

  /// A colour map, lowest level first, usually of 256 entries. An empty one shows only the ground.
  void SetTable(std::vector<QRgb> table);
  void SetGradient(const QColor& start, const QColor& end);
  QRgb ColumnColour(int x) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<QRgb> table_;
  std::optional<std::pair<QRgb, QRgb>> gradient_;
};

}  // namespace skylarq
