#include "viewer/options/ruler.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "viewer/calibration/options_store.h"
#include "viewer/document/image_document.h"
#include "viewer/options/grid_overlay.h"
#include "viewer/view/image_canvas.h"
#include "viewer/view/image_window.h"
#include "viewer/widgets/color_button.h"

namespace skylarq {

namespace {

constexpr int kRulerThickness = 22;
/// The box at the far end that names the unit, along the ruler.
constexpr int kUnitBoxLength = 40;
/// From a labelled mark to its label.
constexpr int kLabelInset = 2;
// The least distance between labelled ruler marks, and the space left after each label, in screen pixels.
constexpr double kRulerLabelGap = 40;
constexpr double kRulerLabelPadding = 8;

}  // namespace

Ruler::Ruler(ImageWindow& window, OptionsStore& store, Qt::Orientation orientation)
    : QWidget(&window), window_(window), store_(store), orientation_(orientation) {
  setCursor(orientation == Qt::Horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
  connect(&window.Canvas(), &ImageCanvas::ViewChanged, this, qOverload<>(&QWidget::update));
  connect(&store, &OptionsStore::UnitsChanged, this, qOverload<>(&QWidget::update));
  if (window.Document())
    connect(window.Document().get(), &ImageDocument::ResolutionChanged, this, qOverload<>(&QWidget::update));
}

QSize Ruler::sizeHint() const { return {kRulerThickness, kRulerThickness}; }

std::shared_ptr<GridOverlay> Ruler::Grid() const { return window_.Canvas().FindOverlay<GridOverlay>(); }

double Ruler::ToImage(QPoint point) const {
  const QPointF image = window_.Canvas().View().ToImage(QPointF(point));
  return orientation_ == Qt::Horizontal ? image.x() : image.y();
}

void Ruler::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  painter.setPen(palette().color(QPalette::Mid));
  const bool horizontal = orientation_ == Qt::Horizontal;
  painter.drawLine(horizontal ? QLine(0, height() - 1, width(), height() - 1)
                              : QLine(width() - 1, 0, width() - 1, height()));
  const Viewport& view = window_.Canvas().View();
  const QSize image = view.ImageSize();
  if (image.isEmpty()) return;
  const double zoom = view.GetZoom().Factor();
  const double resolution = window_.Document() ? window_.Document()->Resolution() : 0;
  const double pixelsPerUnit = store_.Units().PixelsPerUnit(resolution);
  const int extent = horizontal ? image.width() : image.height();
  painter.setPen(palette().color(QPalette::WindowText));
  QFont font = painter.font();
  font.setPointSizeF(font.pointSizeF() * 0.8);
  painter.setFont(font);
  // Labelled marks every `step` of the shown unit, with ten small marks between them. The step follows the width
  // of the labels, so that they never run into each other however far out the view is zoomed; pixels are counted
  // in whole steps.
  const double unitPixels = pixelsPerUnit > 0 ? pixelsPerUnit : 1;
  const double extentUnits = extent / unitPixels;
  const QFontMetricsF metrics(font);
  const auto labelText = [](double value) { return QString::number(value, 'g', 6); };
  const auto labelWidth = [&](double candidate) {
    const double last = std::floor(extentUnits / candidate + 1e-9) * candidate;
    double widest = 0;
    for (double value : {candidate, last, last - candidate})
      widest = std::max(widest, metrics.horizontalAdvance(labelText(std::max(value, 0.0))));
    return widest;
  };
  const double step =
      RulerLabelStep(unitPixels * zoom, pixelsPerUnit > 0 ? 0 : 1, kRulerLabelGap, kRulerLabelPadding, labelWidth);
  if (!(step > 0)) return;
  const double stepPixels = step * unitPixels;
  const int length = horizontal ? width() : height();
  // The unit's box at the far end covers the marks beneath it; a label that would run under it is left out, since
  // the part left showing would read as another number.
  const int labelsEnd = pixelsPerUnit > 0 ? length - kUnitBoxLength : length;
  for (int k = 0;; ++k) {
    const double at = k * stepPixels;
    if (at > extent) break;
    const QPointF screen = view.ToView(horizontal ? QPointF(at, 0) : QPointF(0, at));
    const int s = qRound(horizontal ? screen.x() : screen.y());
    if (s > length) break;
    for (int minor = 1; minor < 10 && stepPixels * zoom >= 40 && at + minor * stepPixels / 10 <= extent; ++minor) {
      const QPointF m =
          view.ToView(horizontal ? QPointF(at + minor * stepPixels / 10, 0) : QPointF(0, at + minor * stepPixels / 10));
      const int ms = qRound(horizontal ? m.x() : m.y());
      const int tick = minor == 5 ? 7 : 4;
      if (horizontal)
        painter.drawLine(ms, height() - tick, ms, height() - 1);
      else
        painter.drawLine(width() - tick, ms, width() - 1, ms);
    }
    if (s < 0) continue;
    const QString text = labelText(pixelsPerUnit > 0 ? k * step : at);
    const bool labelled = s + kLabelInset + metrics.horizontalAdvance(text) <= labelsEnd;
    if (horizontal) {
      painter.drawLine(s, 0, s, height() - 1);
      if (labelled) painter.drawText(s + kLabelInset, 1, 200, height() - 4, Qt::AlignLeft | Qt::AlignTop, text);
    } else {
      painter.drawLine(0, s, width() - 1, s);
      if (!labelled) continue;
      painter.save();
      painter.translate(1, s + kLabelInset);
      painter.rotate(90);
      // Turned this way the tops of the letters face the marks, so the label keeps to the outer edge.
      painter.drawText(0, -width() + 4, 200, width() - 4, Qt::AlignLeft | Qt::AlignBottom, text);
      painter.restore();
    }
  }
  // A small wedge in the grid's colour where each guide line meets the ruler, to grab it by.
  if (const std::shared_ptr<GridOverlay> grid = Grid()) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(FromColorRef(static_cast<uint32_t>(kGridColour.Get())));
    constexpr double kWedge = 5;
    for (int position : grid->RulerMarks(horizontal, extent)) {
      const QPointF screen = view.ToView(horizontal ? QPointF(position, 0) : QPointF(0, position));
      const double s = horizontal ? screen.x() : screen.y();
      const double edge = horizontal ? height() - 1 : width() - 1;
      const QPolygonF wedge =
          horizontal ? QPolygonF({{s - kWedge, edge - kWedge * 1.6}, {s + kWedge, edge - kWedge * 1.6}, {s, edge}})
                     : QPolygonF({{edge - kWedge * 1.6, s - kWedge}, {edge - kWedge * 1.6, s + kWedge}, {edge, s}});
      painter.drawPolygon(wedge);
    }
    painter.restore();
  }
  if (pixelsPerUnit > 0) {
    constexpr int kBox = kUnitBoxLength;
    painter.fillRect(
        horizontal ? QRect(width() - kBox, 0, kBox, height() - 1) : QRect(0, height() - kBox, width() - 1, kBox),
        palette().window());
    painter.drawText(horizontal ? QRect(width() - kBox, 0, kBox - 2, height() - 2)
                                : QRect(0, height() - kBox, width() - 2, kBox - 2),
                     Qt::AlignRight | Qt::AlignVCenter, store_.Units().Current().abbreviation);
  }
}

void Ruler::mousePressEvent(QMouseEvent* event) {
  const std::shared_ptr<GridOverlay> grid = Grid();
  // Guide lines are placed in the manual mode only: elsewhere a drag would put single lines in place of the automatic
  // or divided grid shown.
  if (!grid || grid->Mode() != GridMode::Manual || event->button() != Qt::LeftButton ||
      window_.Canvas().View().ImageSize().isEmpty()) {
    return;
  }
  const QPoint inCanvas = window_.Canvas().viewport()->mapFromGlobal(event->globalPosition().toPoint());
  const bool vertical = orientation_ == Qt::Horizontal;
  const QPoint along = vertical ? QPoint(inCanvas.x(), 0) : QPoint(0, inCanvas.y());
  grabbed_ = grid->LineAt(ToImage(along), vertical, 4 / window_.Canvas().View().GetZoom().Factor());
  dragging_ = true;
  grid->ShowDrag(DropPosition(event->globalPosition().toPoint()), vertical);
}

std::optional<int> Ruler::DropPosition(QPoint global) const {
  const QPoint inCanvas = window_.Canvas().viewport()->mapFromGlobal(global);
  // Only a release over the picture itself places a line; the ruler's own strip lies outside it.
  if (!window_.Canvas().viewport()->rect().contains(inCanvas)) return std::nullopt;
  return qRound(ToImage(orientation_ == Qt::Horizontal ? QPoint(inCanvas.x(), 0) : QPoint(0, inCanvas.y())));
}

void Ruler::mouseMoveEvent(QMouseEvent* event) {
  const std::shared_ptr<GridOverlay> grid = Grid();
  if (!dragging_ || !grid) return;
  grid->ShowDrag(DropPosition(event->globalPosition().toPoint()), orientation_ == Qt::Horizontal);
}

void Ruler::mouseReleaseEvent(QMouseEvent* event) {
  const std::shared_ptr<GridOverlay> grid = Grid();
  if (!dragging_ || !grid) return;
  dragging_ = false;
  grid->EndDrag(DropPosition(event->globalPosition().toPoint()).value_or(-1), orientation_ == Qt::Horizontal, grabbed_,
                window_.Canvas().View().ImageSize());
  grabbed_ = -1;
}

}  // namespace skylarq
