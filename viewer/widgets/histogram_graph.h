#pragma once

#include <QPainter>
#include <QWidget>
#include <array>
#include <span>
#include <vector>

#include "viewer/widgets/ui_style.h"

namespace skylarq {

/// A low and a high level for red, green, blue and grey, in the order in which the SDK takes them.
struct LevelRange {
  std::array<uint16_t, 4> low{};
  std::array<uint16_t, 4> high{};

  bool operator==(const LevelRange&) const = default;
};

/// A histogram with a range of levels whose ends the user drags.
class HistogramGraph : public QWidget {
  Q_OBJECT

 public:
  /// The first four are indices into a `LevelRange`.
  enum Selection { kRed, kGreen, kBlue, kGrey, kAllColours };

  struct Options {
    Selection channel = kAllColours;
    bool greyOnly = false;  ///< only grey can be dragged; otherwise only the colours can
    bool editable = false;
    bool curvesShown = false;
    bool allColourCurves = false;  ///< also while one colour is selected
    bool linear = true;
  };

  explicit HistogramGraph(int bitDepth, QWidget* parent = nullptr);

  const Options& GetOptions() const { return options_; }
  void SetOptions(const Options& options);
  /// Four blocks of one value for each level: luminance, red, green, blue. Anything else empties the graph.
  void SetData(std::span<const float> values);
  const LevelRange& Range() const { return range_; }
  void SetRange(const LevelRange& range);

  QSize sizeHint() const override;

 signals:
  /// The user let go of a line.
  void RangeDragged(const skylarq::LevelRange& range);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  enum class Handle { None, Low, High };

  QRect GraphArea() const;
  int XOf(int level) const;
  Handle HitTest(QPoint point) const;
  LevelRange RangeWith(Handle handle, int x) const;
  void PaintTicks(QPainter& painter) const;
  bool PaintCurves(QPainter& painter, std::span<const Selection> channels) const;
  void PaintRange(QPainter& painter, Selection channel) const;

  const int top_;
  Options options_;
  std::vector<float> values_;
  LevelRange range_;
  Handle dragging_ = Handle::None;
  int dragX_ = 0;
};

// What the histograms of the viewer have in common.

QFont HistogramFont(QFont font);
/// The height of a count on a logarithmic axis.
double LogHeight(double count);
/// One height for each level, drawn across the graph whose top stands for `highest`.
struct HistogramCurve {
  std::span<const double> heights;
  double highest = 0;
  Channel channel = Channel::Grey;
};

/// The points of a curve across `area`, one for each column of levels that `visible` shows and one to either side,
/// each over the levels it stands for.
QPolygonF HistogramCurvePoints(const HistogramCurve& curve, const QRectF& area, const QRect& visible);

/// Draws the curves across `area`, each over the area under it, in their order. Where several levels share a column
/// of pixels, a curve shows the greatest. Only the part inside `visible` is worked out.
void PaintHistogramCurves(QPainter& painter, std::span<const HistogramCurve> curves, const QRectF& area,
                          const QRect& visible);

}  // namespace skylarq
