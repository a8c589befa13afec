/*
 * Turns Qt events into calls on a graph model and paints what that model lays out. The layout
 * rests on two inputs: Measure() hands over text widths, gaps and resolution, and Synced() the
 * widget's current size. New data, zooming, scrolling and dragging go to the model first and then
 * through Changed(), which schedules a repaint and tells the host. paintEvent() and RenderToDib()
 * both end in Draw(), so a picture made off screen shows the same graph as the widget.
 */
#include "viewer/widgets/profile_graph.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

#include "viewer/base/image_convert.h"

namespace skylarq {
namespace {

const QColor kGridColour(150, 150, 150);
const QColor kAxisColour(Qt::black);
const QColor kLuminanceColour(Qt::black);

constexpr int kReferenceDpi = 96;
constexpr double kInchesPerMetre = 1 / 0.0254;
/// The widest value label that a profile of 16-bit samples needs.
const QString kWidestValue = "65535";
constexpr int kValueLabelPadding = 8;
constexpr int kNarrowLabelChars = 3;
constexpr QSize kPreferredSize(480, 300);
constexpr QSize kLeastSize(160, 100);

struct CurveStyle {
  std::vector<int> GraphCurves::*values;
  QColor colour;
};
// Luminance must stay last: DrawCurves() takes the last entry alone for a grey profile. The order
// is also the drawing order, so later curves cover earlier ones.
const CurveStyle kColourCurves[] = {{&GraphCurves::red, Qt::red},
                                    {&GraphCurves::green, Qt::green},
                                    {&GraphCurves::blue, Qt::blue},
                                    {&GraphCurves::luminance, kLuminanceColour}};

}  // namespace

ProfileGraph::ProfileGraph(bool showStats, QWidget* parent) : QWidget(parent), model_(showStats) {
  QFont plain = font();
  plain.setWeight(QFont::Normal);
  setFont(plain);
  setFocusPolicy(Qt::ClickFocus);
  // Move events are needed without a pressed button too, for the open hand over the plot.
  setMouseTracking(true);
  // Qt no longer erases the background, so Draw() has to fill the whole area itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  Measure();
  model_.SetClientSize(size());
}

DataChange ProfileGraph::SetData(GraphCurves curves, int maxValue) {
  const DataChange change = model_.SetData(std::move(curves), maxValue);
  if (change != DataChange::Refused) {
    // Needed even if the view stays the same: new values change the widths of the statistics, and
    // a new maximum can widen the value labels.
    Measure();
    Changed();
  }
  return change;
}

DataChange ProfileGraph::SetSamples(std::span<const ProfileSample> samples, int maxValue) {
  // Checked before the samples are copied into four vectors; the model applies the same limit
  // again.
  if (samples.size() > ProfileGraphModel::kMaxPoints) return DataChange::Refused;
  return SetData(GraphCurves::FromSamples(samples), maxValue);
}

void ProfileGraph::SetShowStats(bool show) {
  model_.SetShowStats(show);
  Changed();
}

void ProfileGraph::SetBackground(const QColor& colour) {
  background_ = colour;
  update();
}

// Works from const methods because the model is mutable. A new size makes the model choose its
// tick steps again, so equal sizes skip that.
ProfileGraphModel& ProfileGraph::Synced() const {
  if (model_.ClientSize() != size()) model_.SetClientSize(size());
  return model_;
}

void ProfileGraph::ZoomIn(GraphAxis axis) {
  Synced().ZoomIn(axis);
  Changed();
}

void ProfileGraph::ZoomOut(GraphAxis axis) {
  Synced().ZoomOut(axis);
  Changed();
}

void ProfileGraph::ResetView() {
  Synced().ResetView();
  Changed();
}

// Signals even if the model left its view as it was, so a slot on ViewChanged that calls one of
// the changing methods would run in a circle.
void ProfileGraph::Changed() {
  update();
  emit ViewChanged();
}

QSize ProfileGraph::sizeHint() const { return kPreferredSize; }
QSize ProfileGraph::minimumSizeHint() const { return kLeastSize; }

/// Sizes given for 96 dots per inch grow with the screen's resolution; the labels are as wide as the largest value.
void ProfileGraph::Measure() {
  // Integer division rounds down: at 120 dots per inch, 5 pixels become 600 / 96 = 6.
  const auto scaled = [dpi = logicalDpiX()](int pixels) { return pixels * dpi / kReferenceDpi; };
  const QFontMetrics metrics = fontMetrics();
  // For maxima up to 65535 the label column keeps one width, so the plot does not shift when the
  // maximum changes; only larger maxima widen it.
  const QString widest = QString::number(std::max(model_.MaxValue(), kWidestValue.toInt()));
  GraphMetrics sizes{.margin = scaled(2), .arrow = scaled(5), .labelGap = scaled(5), .statsGap = scaled(8)};
  sizes.textHeight = metrics.height() + metrics.leading();
  sizes.valueLabelWidth = std::max(metrics.horizontalAdvance(widest) + scaled(kValueLabelPadding),
                                   kNarrowLabelChars * metrics.averageCharWidth() + 2);
  sizes.dpi = logicalDpiY();
  // The fields are measured one by one because the model breaks the statistics into lines between
  // fields.
  std::vector<int> fields;
  for (const QString& field : model_.StatisticsFields()) fields.push_back(metrics.horizontalAdvance(field));
  model_.SetStatisticsWidths(std::move(fields),
                             metrics.horizontalAdvance(QString(ProfileGraphModel::kStatisticsSeparator)));
  model_.SetMetrics(sizes);
}

void ProfileGraph::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    Measure();
    update();
  }
  QWidget::changeEvent(event);
}

void ProfileGraph::showEvent(QShowEvent* event) {
  // Only now is the screen known whose resolution the sizes follow.
  Measure();
  QWidget::showEvent(event);
}

void ProfileGraph::hideEvent(QHideEvent* event) {
  // mouseMoveEvent() asks the model, not the mouse buttons, whether a drag is running. A drag cut
  // off by hiding would otherwise go on when the pointer returns.
  model_.StopPan();
  unsetCursor();
  QWidget::hideEvent(event);
}

void ProfileGraph::resizeEvent(QResizeEvent* event) {
  Synced();
  QWidget::resizeEvent(event);
}

void ProfileGraph::paintEvent(QPaintEvent*) {
  Synced();
  QPainter painter(this);
  Draw(painter);
}

ImageDib ProfileGraph::RenderToDib() const {
  if (width() <= 0 || height() <= 0) return {};
  Synced();
  QImage picture(size(), QImage::Format_RGB32);
  // An image is null when its memory could not be allocated.
  if (picture.isNull()) return {};
  // Text is measured at the widget's resolution, so the picture has it too.
  picture.setDotsPerMeterX(static_cast<int>(std::lround(logicalDpiX() * kInchesPerMetre)));
  picture.setDotsPerMeterY(static_cast<int>(std::lround(logicalDpiY() * kInchesPerMetre)));
  {
    // The inner block ends the painter before the image is read.
    QPainter painter(&picture);
    // A painter on an image does not start with the widget's font, yet the label widths in the
    // model were measured with that font.
    painter.setFont(font());
    Draw(painter);
  }
  return FromQImage(picture);
}

void ProfileGraph::Draw(QPainter& painter) const {
  painter.fillRect(QRect(QPoint(0, 0), model_.ClientSize()), background_);
  const QRect plot = model_.PlotRect();
  // In a very small widget the margins and labels leave a plot without area; then only the
  // background is painted.
  if (plot.left() >= plot.right() || plot.bottom() <= plot.top()) return;
  DrawAxes(painter);
  if (model_.HasTicks()) DrawTicks(painter);
  if (!model_.HasCurves()) return;
  if (model_.ShowStats()) DrawStatistics(painter);
  DrawCurves(painter);
}

void ProfileGraph::DrawAxes(QPainter& painter) const {
  const QRect plot = model_.PlotRect();
  const int arrow = model_.Metrics().arrow;
  const QPoint origin = plot.bottomLeft();
  painter.setPen(QPen(kAxisColour, 0));
  painter.drawLine(origin, QPoint(plot.right() + arrow, origin.y()));
  painter.drawLine(origin, QPoint(origin.x(), plot.top() - arrow));
  // Each arrowhead is a stack of lines in the space that PlotRect() leaves beyond the plot. With
  // an arrow of 5, the right one shrinks from 4 pixels either side of the axis to a single point,
  // and the top one grows from a point to 4 pixels either side.
  for (int k = 0; k < arrow; ++k) {
    const int x = plot.right() + k;
    painter.drawLine(x, origin.y() - arrow + k + 1, x, origin.y() + arrow - k - 1);
    const int y = plot.top() - arrow + k;
    painter.drawLine(origin.x() - k, y, origin.x() + k, y);
  }
}

void ProfileGraph::DrawTicks(QPainter& painter) const {
  const QRect plot = model_.PlotRect();
  const QFontMetrics metrics = painter.fontMetrics();
  const QPen grid(kGridColour, 0, Qt::DotLine);
  for (const GraphAxis axis : {GraphAxis::Index, GraphAxis::Value}) {
    const bool index = axis == GraphAxis::Index;
    for (const GraphTick& tick : model_.Ticks(axis)) {
      const QString label = QString::number(tick.value);
      const QRect place = model_.TickLabelRect(axis, tick, {metrics.horizontalAdvance(label), metrics.height()});
      // Text takes the pen's colour, so the pen is switched twice for each tick.
      painter.setPen(kAxisColour);
      painter.drawText(place, Qt::AlignVCenter | Qt::TextSingleLine | (index ? Qt::AlignHCenter : Qt::AlignRight),
                       label);
      painter.setPen(grid);
      if (index) {
        painter.drawLine(tick.position, plot.bottom(), tick.position, plot.top());
      } else {
        painter.drawLine(plot.left(), tick.position, plot.right(), tick.position);
      }
    }
  }
}

/// Centred under the plot. Four colours hardly fit a small window: then it begins at the left, and where even the
/// widget's width is too small it goes on in further lines.
void ProfileGraph::DrawStatistics(QPainter& painter) const {
  const QStringList lines = model_.StatisticsLines();
  const QFontMetrics metrics = painter.fontMetrics();
  QRect place = model_.StatisticsRect();
  Qt::Alignment alignment = Qt::AlignHCenter;
  // Too wide for the plot: the text gets the widget's width between the margins instead.
  if (lines.size() > 1 || metrics.horizontalAdvance(lines.value(0)) > place.width()) {
    const int margin = model_.Metrics().margin;
    place.setLeft(margin);
    place.setRight(model_.ClientSize().width() - margin - 1);
    alignment = Qt::AlignLeft;
  }
  painter.setPen(kAxisColour);
  const int lineHeight = model_.Metrics().textHeight;
  // Drawn from the last line upwards, since the rectangle is fixed at its bottom edge. A field
  // that is wider than the widget by itself ends in an ellipsis.
  for (qsizetype i = lines.size() - 1; i >= 0; --i) {
    painter.drawText(place, alignment | Qt::AlignBottom | Qt::TextSingleLine,
                     metrics.elidedText(lines[i], Qt::ElideRight, place.width()));
    place.setBottom(place.bottom() - lineHeight);
  }
}

void ProfileGraph::DrawCurves(QPainter& painter) const {
  const GraphCurves& curves = model_.Curves();
  const auto styles = curves.IsColour() ? std::span(kColourCurves) : std::span(kColourCurves).last(1);
  painter.save();
  // With a zoomed value axis, points above or below the view lie outside the plot; the clip cuts
  // them off, and restore() lifts it again.
  painter.setClipRect(model_.PlotRect());
  for (const CurveStyle& style : styles) {
    const std::vector<QPoint> points = model_.CurvePoints(curves.*style.values);
    painter.setPen(QPen(style.colour, 0));
    painter.drawPolyline(points.data(), static_cast<int>(points.size()));
  }
  painter.restore();
}

void ProfileGraph::mousePressEvent(QMouseEvent* event) {
  // A press outside the plot starts no drag and leaves the cursor alone.
  if (event->button() == Qt::LeftButton && Synced().BeginPan(event->pos())) setCursor(Qt::ClosedHandCursor);
}

void ProfileGraph::mouseMoveEvent(QMouseEvent* event) {
  // A running drag goes on outside the plot too; the model pulls the pointer's position back to
  // the plot's edge.
  if (model_.IsPanning()) {
    model_.PanTo(event->pos());
    return Changed();
  }
  if (model_.PlotRect().contains(event->pos())) {
    setCursor(Qt::OpenHandCursor);
  } else {
    unsetCursor();
  }
}

void ProfileGraph::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing another button does not end the drag.
  if (event->button() != Qt::LeftButton || !model_.IsPanning()) return;
  model_.EndPan(event->pos());
  setCursor(Qt::OpenHandCursor);
  Changed();
}

void ProfileGraph::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  // A purely horizontal turn is passed on to the parent widget.
  if (delta == 0) return event->ignore();
  // Only the sign of the delta counts in the model, so a large delta moves the view no further
  // than a small one.
  Synced().Scroll(delta);
  Changed();
}

}  // namespace skylarq
