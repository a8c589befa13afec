/*
 * Draws a histogram as curves over an axis of level numbers and turns mouse drags into scrolling.
 * The geometry is nested: `GraphArea` is the framed part of the widget, `CurveArea` lies inside
 * its frame, and `ZoomedArea` is the magnified graph laid against it, from which curves, ticks and
 * the hovered level take their positions. Zooming, panning and resizing change the two axes and
 * then go through `ClampScroll`, which limits the offsets, picks the cursor and asks for a
 * repaint. Ticks and statistics are not cached but worked out anew for each paint.
 */
#include "viewer/panes/histogram_ctrl.h"

#include <QMouseEvent>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/histogram_graph.h"

namespace skylarq {
namespace {

constexpr int kWholeGraph = 100;
// In percent like `kWholeGraph`, so an axis can be stretched a hundredfold.
constexpr int kLargestZoom = 10000;
constexpr int kTickLength = 4;
constexpr int kLabelGap = 12;
/// The least room between two numbers under the curves.
constexpr int kLabelSpace = 4;
/// The first level's number stands this far inside the graph.
constexpr int kLabelInset = 2;
/// The room that a centred label takes on either side of its tick.
constexpr int kLastLabelRoom = 100;
constexpr int kNarrowestGraph = 16;
// A widget exactly this wide still goes without numbers and statistics, as both tests ask for
// more.
constexpr int kNarrowestLabelled = 100;
constexpr int kFrameWidth = 1;
constexpr QSize kSmallestSize(120, 60);

/// The levels from one label to the next, by the pixels that a hundred levels take.
int LabelStep(double widthOfHundred) {
  // Sorted by width, since the first entry that is wide enough wins. With 256 levels on 512 pixels
  // a hundred levels take 200 pixels, which gives a step of 100; with 65536 levels they take 0.78
  // pixels, which gives 5000.
  constexpr std::pair<int, int> kSteps[] = {{2, 5000}, {4, 2000}, {10, 1000}, {50, 500},  {80, 200}, {200, 100},
                                            {400, 50}, {800, 20}, {1000, 10}, {10000, 5}, {20000, 2}};
  for (const auto& [widest, step] : kSteps) {
    if (widthOfHundred <= widest) return step;
  }
  return 1;
}

// Pixels at `zoom` percent: 300 at 150 become 450.
int Scaled(int length, int zoom) { return qRound(static_cast<double>(length) * zoom / kWholeGraph); }
QString TwoDecimals(double value) { return langpak::Format("%.2f", {value}); }

}  // namespace

HistogramCtrl::HistogramCtrl(QWidget* parent) : QWidget(parent) {
  setFont(HistogramFont(font()));
  // Without tracking, moves would be reported only while a button is down, and no level could be
  // shown under a hovering pointer.
  setMouseTracking(true);
  setMinimumSize(kSmallestSize);
  settings::kHistogramLinear.OnChange(this, [this] { update(); });
  // The line of statistics takes its height from the graph, so the vertical offset may exceed its
  // new limit.
  settings::kHistogramStatistics.OnChange(this, [this] { ClampScroll(); });
}

void HistogramCtrl::SetData(Histogram histogram) {
  const bool sameFormat = histogram.bitDepth == histogram_.bitDepth && histogram.grey == histogram_.grey;
  // A still scene gives the same counts frame after frame, and the curves need not be drawn again.
  if (sameFormat && histogram.counts == histogram_.counts) return;
  if (!sameFormat) ResetZoom();
  histogram_ = std::move(histogram);
  update();
}

QRect HistogramCtrl::GraphArea() const {
  const int band = fontMetrics().height() + kTickLength;
  // The lower band for ticks and numbers is always set aside, the upper one only while statistics
  // are shown.
  return rect().adjusted(0, settings::kHistogramStatistics.Get() ? band : 0, 0, -band);
}

QRect HistogramCtrl::CurveArea() const { return GraphArea().adjusted(kFrameWidth, 0, -kFrameWidth, 0); }

QRectF HistogramCtrl::ZoomedArea() const {
  const QRectF graph = CurveArea();
  QRectF zoomed(0, 0, graph.width() * horizontal_.zoom / kWholeGraph, graph.height() * vertical_.zoom / kWholeGraph);
  // The magnified graph hangs from the bottom left corner, so zero offsets show the first levels
  // and the feet of the curves. At 150 percent a graph 400 wide becomes 600 wide, and an offset of
  // 100 starts it 100 pixels left of the view.
  zoomed.moveBottomLeft(graph.bottomLeft() + QPointF(-horizontal_.offset, vertical_.offset));
  return zoomed;
}

bool HistogramCtrl::IsZoomed() const { return std::max(horizontal_.zoom, vertical_.zoom) > kWholeGraph; }

bool HistogramCtrl::CanZoom(Qt::Orientation axis, bool in) const {
  const int zoom = (axis == Qt::Horizontal ? horizontal_ : vertical_).zoom;
  // Comparing for equality is enough because `Zoom` clamps to exactly these two limits.
  return !histogram_.IsEmpty() && zoom != (in ? kLargestZoom : kWholeGraph);
}

void HistogramCtrl::Zoom(Qt::Orientation axis, bool in) {
  if (!CanZoom(axis, in)) return;
  Axis& state = axis == Qt::Horizontal ? horizontal_ : vertical_;
  const int half = (axis == Qt::Horizontal ? CurveArea().width() : CurveArea().height()) / 2;
  // The point in the middle of the view, in pixels of the unmagnified graph, is kept in the
  // middle. On a graph 400 wide at 100 percent, `half` and `centre` are 200; at 150 percent that
  // point lies at 300, so the offset becomes 100.
  const int centre = qRound((half + state.offset) * static_cast<double>(kWholeGraph) / state.zoom);
  // Whole-number steps do not retrace themselves: 100, 150, 225 go back by way of 150 to 100, but
  // 337 goes back over 224 and 149 to 99, which the clamp lifts to 100.
  state.zoom = std::clamp(in ? state.zoom * 3 / 2 : state.zoom * 2 / 3, kWholeGraph, kLargestZoom);
  state.offset = Scaled(centre, state.zoom) - half;
  ClampScroll();
}

void HistogramCtrl::ResetZoom() {
  horizontal_ = vertical_ = {};
  ClampScroll();
}

void HistogramCtrl::ClampScroll() {
  const auto clamp = [](Axis& axis, int length) {
    // The largest offset is what the magnified length has beyond the visible one: 600 - 400 = 200.
    // At 100 percent nothing is left over and the offset becomes 0; the outer `max` also keeps it
    // from going negative.
    axis.offset = std::max(std::min(axis.offset, Scaled(length, axis.zoom) - length), 0);
  };
  clamp(horizontal_, CurveArea().width());
  clamp(vertical_, CurveArea().height());
  setCursor(pan_ ? Qt::ClosedHandCursor : IsZoomed() ? Qt::OpenHandCursor : Qt::ArrowCursor);
  update();
}

void HistogramCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect graph = GraphArea();
  painter.fillRect(graph, palette().base());
  if (histogram_.IsEmpty()) {
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(graph, Qt::AlignCenter | Qt::TextWordWrap, Tr("ids_nohistogram"));
  } else if (width() >= kNarrowestGraph && !graph.isEmpty()) {
    // Curves come first, then the numbers, and the frame last, so that it stays on top.
    const bool hasCurves = PaintCurves(painter);
    painter.setPen(palette().color(QPalette::WindowText));
    if (width() > kNarrowestLabelled) PaintAxis(painter);
    if (width() > kNarrowestLabelled && hasCurves && settings::kHistogramStatistics.Get()) {
      const QString text = fontMetrics().elidedText(StatisticsText(), Qt::ElideRight, width());
      painter.drawText(QRect(0, 0, width(), graph.top()), Qt::AlignCenter, text);
    }
  }
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(graph.adjusted(0, 0, -1, -1));
}

/// One scale serves all three colours.
bool HistogramCtrl::PaintCurves(QPainter& painter) const {
  // A copy, so that the logarithms can be written in place while `histogram_` keeps its counts.
  // The search for the maximum below needs at least one value, which `paintEvent` ensures by
  // calling here only with data.
  std::vector<double> heights(histogram_.counts.begin(), histogram_.counts.end());
  if (!settings::kHistogramLinear.Get()) std::ranges::transform(heights, heights.begin(), LogHeight);
  const double highest = std::ranges::max(heights);
  // With all counts at zero there is no height to scale by; the caller then leaves out the
  // statistics too.
  if (highest <= 0) return false;

  constexpr Channel kColours[] = {Channel::Red, Channel::Green, Channel::Blue};
  std::vector<HistogramCurve> curves;
  curves.reserve(static_cast<size_t>(histogram_.Blocks()));
  for (int block = 0; block < histogram_.Blocks(); ++block) {
    // The blocks lie one after another: with 256 levels, green is entries 256 to 511. The spans
    // point into `heights`, which must therefore live until the curves are painted.
    curves.push_back({std::span(heights).subspan(block * histogram_.Levels(), histogram_.Levels()), highest,
                      histogram_.grey ? Channel::Grey : kColours[block]});
  }
  PaintHistogramCurves(painter, curves, ZoomedArea(), CurveArea());
  return true;
}

bool HistogramCtrl::ShowsLastLevel() const {
  const QRect graph = CurveArea();
  // The pixel of tolerance absorbs the rounding of the scroll limit: 401 pixels at 337 percent are
  // 1351.37 wide, but the offset stops at 950, which leaves the end 0.37 beyond the edge.
  return ZoomedArea().right() < graph.left() + graph.width() + 1;
}

std::vector<HistogramCtrl::LevelTick> HistogramCtrl::LevelTicks() const {
  std::vector<LevelTick> ticks;
  if (histogram_.IsEmpty()) return ticks;
  const QRect graph = CurveArea();
  const QRectF zoomed = ZoomedArea();
  const int levels = histogram_.Levels();
  const int bandRight = width() - 3;
  int labelLimit = std::numeric_limits<int>::max();
  int lastLabelWidth = 0;
  if (ShowsLastLevel()) {
    lastLabelWidth = fontMetrics().horizontalAdvance(QString::number(levels - 1));
    // A number's centre must stay left of this, clear of the last level's number at the right end.
    labelLimit = bandRight - lastLabelWidth * 3 / 2 - kLabelGap;
  }
  // Where the numbers written so far end: the first level's, when it shows.
  int labelsEnd = horizontal_.offset == 0 ? kLabelInset + fontMetrics().horizontalAdvance("0") : graph.left();
  const int step = LabelStep(zoomed.width() * 100 / levels);
  // Level 0 has no tick here; `PaintAxis` writes its number by itself.
  for (int level = step; level < levels; level += step) {
    const int x = qRound(zoomed.left() + zoomed.width() * level / levels);
    // Skips instead of stopping, since with a scrolled graph the first ticks lie left of the view.
    if (x < graph.left() || x > graph.right()) continue;
    // The last tick's number would come within a label's room of the last level's: the number is left out.
    const bool crowdsLast =
        lastLabelWidth > 0 && level + step >= levels && x + lastLabelWidth + kLastLabelRoom >= graph.right() + 1;
    // The steps of 16 bits are closer than their numbers are wide on a narrow pane: a number that would run into
    // the one before is left out, and its tick stays.
    const int half = fontMetrics().horizontalAdvance(QString::number(level)) / 2;
    const bool labelled = x < labelLimit && !crowdsLast && x - half > labelsEnd + kLabelSpace;
    // Moves on only for numbers that are written, so one left out makes room for the next.
    if (labelled) labelsEnd = x + half;
    ticks.push_back({level, x, labelled});
  }
  return ticks;
}

void HistogramCtrl::PaintAxis(QPainter& painter) const {
  const QRect graph = CurveArea();
  const QRect band(kLabelInset, graph.bottom() + 1 + kTickLength, width() - 2 * kLabelInset, fontMetrics().height());

  if (horizontal_.offset == 0) painter.drawText(band, Qt::AlignLeft, "0");
  if (ShowsLastLevel()) painter.drawText(band, Qt::AlignRight, QString::number(histogram_.Levels() - 1));
  for (const auto& [level, x, labelled] : LevelTicks()) {
    painter.drawLine(x, graph.bottom() + 1, x, graph.bottom() + kTickLength);
    // The band is shifted until its centre lies on the tick, which centres the number there.
    if (labelled) painter.drawText(band.translated(x - band.center().x(), 0), Qt::AlignHCenter, QString::number(level));
  }
}

std::optional<int> HistogramCtrl::HoverLevel() const {
  // Strictly inside the frame, where the first and the last level lie.
  if (!hover_ || !GraphArea().contains(*hover_, true)) return std::nullopt;
  const QRectF zoomed = ZoomedArea();
  // On a graph 512 wide with 256 levels, a pointer 201 pixels from its left gives 100.5, hence
  // level 100.
  return std::min(static_cast<int>((hover_->x() - zoomed.left()) * histogram_.Levels() / zoomed.width()),
                  histogram_.Levels() - 1);
}

QString HistogramCtrl::StatisticsText() const {
  if (histogram_.IsEmpty()) return {};
  const std::optional<int> level = HoverLevel();
  QStringList highest, lowest, mean, deviation, hovered;
  for (int block = 0; block < histogram_.Blocks(); ++block) {
    const ChannelStatistics statistics(histogram_.Block(block));
    highest << QString::number(statistics.highest);
    lowest << QString::number(statistics.lowest);
    mean << TwoDecimals(statistics.mean);
    deviation << TwoDecimals(statistics.deviation);
    // Level 0 stands in when nothing is hovered; the value is then dropped, as `hovered` is used
    // only with a level.
    const uint32_t count = histogram_.Block(block)[level.value_or(0)];
    // Follows the scale of the curves, so in logarithmic mode this is the drawn height and not the
    // count.
    hovered << (settings::kHistogramLinear.Get() ? QString::number(count) : TwoDecimals(LogHeight(count)));
  }

  const auto field = [](const QString& label, const QStringList& values) { return label + ": " + values.join(", "); };
  QStringList fields{field(Tr("ids_smax"), highest), field(Tr("ids_smin"), lowest), field(Tr("ids_savg"), mean),
                     field(Tr("ids_sstd"), deviation)};
  // Reads "X: 100, Y: 12" for grey and "X: 100; Y: 12, 9, 7" for colour, where commas already part
  // the channels.
  if (level) fields << field("X", {QString::number(*level)}) + (histogram_.grey ? ", " : "; ") + field("Y", hovered);
  return fields.join("; ");
}

// A smaller view lowers the scroll limit: at 150 percent it is 200 pixels for a width of 400, but
// 100 for a width of 200.
void HistogramCtrl::resizeEvent(QResizeEvent*) { ClampScroll(); }

void HistogramCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !IsZoomed() || !GraphArea().contains(event->pos())) return;
  hover_.reset();
  pan_ = Pan{event->pos(), {horizontal_.offset, vertical_.offset}};
  // The offsets have not changed; this brings the closed hand and a repaint without the hovered
  // level.
  ClampScroll();
}

/// While the curves are dragged, the level under the pointer changes with them and says nothing.
void HistogramCtrl::mouseMoveEvent(QMouseEvent* event) {
  if (pan_) {
    // Reckoned from the press and not from the last move, so that clamping at an edge does not add
    // up. An offset of 100, pressed at x 50 and dragged to 20, becomes 130. The vertical sign is
    // the reverse, because that offset counts from the bottom.
    horizontal_.offset = pan_->offsets.x() + pan_->start.x() - event->pos().x();
    vertical_.offset = pan_->offsets.y() + event->pos().y() - pan_->start.y();
  } else {
    hover_ = event->pos();
  }
  ClampScroll();
}

void HistogramCtrl::mouseReleaseEvent(QMouseEvent* event) {
  // Must run while `pan_` is still set, so that the release position counts as the last step of
  // the drag.
  mouseMoveEvent(event);
  pan_.reset();
  // May lie outside the graph, which `HoverLevel` turns into no level.
  hover_ = event->pos();
  ClampScroll();
}

void HistogramCtrl::leaveEvent(QEvent*) {
  hover_.reset();
  update();
}

}  // namespace skylarq
