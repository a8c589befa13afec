/*
 * Draws a histogram with two range lines that can be dragged, and offers its curve painting as
 * free functions. SetOptions, SetData and SetRange store state and ask for a repaint; paintEvent
 * then lays down background, ticks, curves, range lines and frame in that order. PaintCurves turns
 * the stored values into heights for PaintHistogramCurves, which gets its points from
 * HistogramCurvePoints, fills the areas in one picture and strokes the lines over it. A drag lives
 * in dragging_ and dragX_, and reaches range_ and the RangeDragged signal only at the release.
 */
#include "viewer/widgets/histogram_graph.h"

#include <QMouseEvent>
#include <algorithm>
#include <cmath>

namespace skylarq {
namespace {

constexpr int kBlocks = 4;
constexpr int kTickCount = 4;
constexpr int kTickLength = 4;
/// A line is caught from this many pixels left of it to one fewer right of it.
constexpr int kHandleReach = 2;
constexpr int kNarrowestGraph = 16;
constexpr int kNarrowestLabelled = 100;
constexpr int kFrameWidth = 1;
constexpr double kFontScale = 0.8;
constexpr double kFillOpacity = 0.22;
constexpr QSize kPreferredSize(256, 110);
const QColor kSingleRangeColour(Qt::magenta);

constexpr Channel kChannels[] = {Channel::Red, Channel::Green, Channel::Blue, Channel::Grey};

// The distance between ticks. With 8 bits the default puts them at 50, 100, 150 and 200 of 255;
// with 16 bits they run from 12000 to 48000 of 65535.
int TickStep(int top) {
  switch (top + 1) {
    case 1 << 10: return 200;
    case 1 << 12: return 800;
    case 1 << 14: return 3000;
    case 1 << 16: return 12000;
    default: return 50;
  }
}

/// Puts the two ends in order, and parts them when they meet.
void Separate(uint16_t& low, uint16_t& high, int top) {
  if (low > high) std::swap(low, high);
  if (low != high) return;
  low = static_cast<uint16_t>(std::max(low - 1, 0));
  high = static_cast<uint16_t>(std::min(high + 1, top));
}

}  // namespace

QFont HistogramFont(QFont font) {
  font.setPointSizeF(font.pointSizeF() * kFontScale);
  return font;
}

// The logarithm is negative below one and infinite at zero, so counts up to one lie on the base
// line: 1000 gives 3, 1 and 0 give 0.
double LogHeight(double count) { return count > 1 ? std::log10(count) : 0; }

QPolygonF HistogramCurvePoints(const HistogramCurve& curve, const QRectF& area, const QRect& visible) {
  const auto levels = static_cast<int>(curve.heights.size());
  const double levelWidth = area.width() / levels;
  // Levels narrower than a pixel are grouped until a group is at least a pixel wide: 1024 levels
  // over 256 pixels are 0.25 wide each, so four share a point. Wider levels get a point each.
  const int perPoint = std::max(static_cast<int>(std::ceil(1 / levelWidth)), 1);
  // Rounding down to a whole group makes groups start at multiples of `perPoint` whatever part is
  // visible, so a level keeps its point when another part is drawn.
  const auto levelAt = [&](int x) { return static_cast<int>((x - area.left()) / levelWidth) / perPoint * perPoint; };
  const int end = std::min(levelAt(visible.right()) + 2 * perPoint, levels);

  QPolygonF points;
  for (int level = std::max(levelAt(visible.left()) - perPoint, 0); level < end; level += perPoint) {
    // The last group may be short, and its point stays over its own levels, inside the area.
    const auto group = curve.heights.subspan(level, std::min(perPoint, levels - level));
    // The highest count lies half a pixel below the top and zero half a pixel above the bottom: at
    // 0.5 and 99.5 in an area 100 high that starts at 0. `highest` must be above zero.
    points << QPointF(area.left() + (level + static_cast<double>(group.size()) / 2) * levelWidth,
                      area.bottom() - 0.5 - (area.height() - 1) * std::ranges::max(group) / curve.highest);
  }
  return points;
}

namespace {

/// The height of the line through `points`, whose x grow, at `x` inside them.
double HeightAt(const QPolygonF& points, qsizetype& segment, double x) {
  while (segment + 2 < points.size() && points[segment + 1].x() <= x) ++segment;
  // The search only moves forward, so a caller keeps one `segment` for each line and asks for
  // growing x. At least two points are needed.
  const QPointF& left = points[segment];
  const QPointF& right = points[segment + 1];
  return left.y() + (right.y() - left.y()) * (x - left.x()) / (right.x() - left.x());
}

/// The translucent areas under the curves, laid over one another in one picture of `visible`. Each takes the pixels
/// whose centres lie under its line, as a polygon does; a general polygon of hundreds of corners costs the painter
/// many times as much.
QImage CurveAreas(std::span<const HistogramCurve> curves, std::span<const QPolygonF> points, const QRectF& area,
                  const QRect& visible, qreal pixelRatio) {
  // Every combination of areas, each laid over those before it, premultiplied.
  std::vector<QRgb> blends(size_t{1} << curves.size());
  // Bit i of a mask stands for curve i, so three curves give eight entries, and entry 5 is the
  // third area over the first. Entry 0 stays transparent.
  for (size_t mask = 0; mask < blends.size(); ++mask) {
    double alpha = 0;
    std::array<double, 3> colour{};
    for (size_t i = 0; i < curves.size(); ++i) {
      if ((mask >> i & 1) == 0) continue;
      const QColor fill = ChannelFill(curves[i].channel);
      const std::array<double, 3> own{fill.redF(), fill.greenF(), fill.blueF()};
      for (size_t c = 0; c < colour.size(); ++c) colour[c] = own[c] * kFillOpacity + colour[c] * (1 - kFillOpacity);
      // One area has an alpha of 0.22, two have 0.22 + 0.22 * 0.78 = 0.39, about 100 of 255. The
      // colours take the same steps and so come out already multiplied by it.
      alpha = kFillOpacity + alpha * (1 - kFillOpacity);
    }
    const auto level = [](double value) { return static_cast<int>(std::lround(value * 255)); };
    blends[mask] = qRgba(level(colour[0]), level(colour[1]), level(colour[2]), level(alpha));
  }

  const QSize size = (QSizeF(visible.size()) * pixelRatio).toSize();
  QImage layer(size, QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(pixelRatio);
  layer.fill(Qt::transparent);
  std::vector<qsizetype> segments(curves.size(), 0);
  // One byte for each row and in it one bit for each curve, which limits a call to eight curves.
  std::vector<uint8_t> column(static_cast<size_t>(size.height()));
  // Each call of the image's `scanLine` sees whether it must detach, which for a column at a time cost more than the
  // areas themselves.
  uchar* const pixels = layer.bits();
  const qsizetype stride = layer.bytesPerLine();
  const double bottom = (area.bottom() - visible.top()) * pixelRatio;
  for (int x = 0; x < size.width(); ++x) {
    std::ranges::fill(column, 0);
    bool covered = false;
    const double centre = visible.left() + (x + 0.5) / pixelRatio;
    for (size_t i = 0; i < curves.size(); ++i) {
      const QPolygonF& line = points[i];
      if (line.size() < 2 || centre <= line.front().x() || centre >= line.back().x()) continue;
      const double top = (HeightAt(line, segments[i], centre) - visible.top()) * pixelRatio;
      // The first row whose centre is not above the line: a top of 10.3 gives row 10, with its
      // centre at 10.5, and 10.6 gives row 11.
      const int first = std::max(static_cast<int>(std::ceil(top - 0.5)), 0);
      const int end = std::min(static_cast<int>(std::ceil(bottom - 0.5)), size.height());
      for (int y = first; y < end; ++y) column[static_cast<size_t>(y)] |= static_cast<uint8_t>(1 << i);
      covered = covered || first < end;
    }
    if (!covered) continue;
    for (int y = 0; y < size.height(); ++y) {
      if (column[static_cast<size_t>(y)] != 0) reinterpret_cast<QRgb*>(pixels + y * stride)[x] = blends[column[y]];
    }
  }
  return layer;
}

}  // namespace

void PaintHistogramCurves(QPainter& painter, std::span<const HistogramCurve> curves, const QRectF& area,
                          const QRect& visible) {
  std::vector<QPolygonF> points;
  for (const HistogramCurve& curve : curves) points.push_back(HistogramCurvePoints(curve, area, visible));
  if (std::ranges::all_of(points, &QPolygonF::isEmpty)) return;

  painter.save();
  painter.setClipRect(visible);
  // All the areas go down before the first line, so no area tints a line.
  painter.drawImage(visible.topLeft(),
                    CurveAreas(curves, points, area, visible, painter.device()->devicePixelRatioF()));
  painter.setRenderHint(QPainter::Antialiasing);
  for (size_t i = 0; i < curves.size(); ++i) {
    painter.setPen(QPen(ChannelLine(curves[i].channel), 0));
    painter.drawPolyline(points[i]);
  }
  painter.restore();
}

// A depth of 8 makes 255 the top level, and the range starts as the whole scale. Mouse tracking
// brings moves without a pressed button, which mouseMoveEvent needs to change the cursor.
HistogramGraph::HistogramGraph(int bitDepth, QWidget* parent) : QWidget(parent), top_((1 << bitDepth) - 1) {
  range_.high.fill(static_cast<uint16_t>(top_));
  setFont(HistogramFont(font()));
  setMouseTracking(true);
  setMinimumHeight(kPreferredSize.height());
}

QSize HistogramGraph::sizeHint() const { return kPreferredSize; }

void HistogramGraph::SetOptions(const Options& options) {
  options_ = options;
  update();
}

void HistogramGraph::SetData(std::span<const float> values) {
  // With 8 bits 4 * 256 = 1024 values are wanted. PaintCurves cuts out its blocks without checking
  // again, so the size has to be settled here.
  if (std::cmp_not_equal(values.size(), kBlocks * (top_ + 1))) values = {};
  values_.assign(values.begin(), values.end());
  update();
}

// Emits nothing, so a listener of RangeDragged can call it without starting a loop.
void HistogramGraph::SetRange(const LevelRange& range) {
  range_ = range;
  update();
}

QRect HistogramGraph::GraphArea() const { return rect().adjusted(0, 0, 0, -fontMetrics().height() - kTickLength); }

// Rounds down, and puts the top level at width(), one past the last pixel; PaintRange pulls that
// line back inside.
int HistogramGraph::XOf(int level) const { return level * width() / top_; }

void HistogramGraph::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(GraphArea(), palette().base());
  if (width() > kNarrowestLabelled) PaintTicks(painter);

  if (options_.curvesShown && width() >= kNarrowestGraph) {
    const Selection selected = options_.channel;
    constexpr Selection kColours[] = {kBlue, kGreen, kRed};
    const bool allColours = selected == kAllColours || options_.allColourCurves;
    const bool hasData = allColours ? PaintCurves(painter, kColours) : PaintCurves(painter, {&selected, 1});
    for (const Selection channel : {kRed, kGreen, kBlue, kGrey}) {
      // Without data there are no range lines either, and grey's are left out while all colours
      // are selected.
      if (hasData && (selected == channel || (selected == kAllColours && channel != kGrey)))
        PaintRange(painter, channel);
    }
  }
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(GraphArea().adjusted(0, 0, -1, -1));
}

void HistogramGraph::PaintTicks(QPainter& painter) const {
  const int bottom = GraphArea().height();
  const QRect band = rect().adjusted(2, bottom + kTickLength, -2, 0);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(band, Qt::AlignLeft, "0");
  painter.drawText(band, Qt::AlignRight, QString::number(top_));
  for (int tick = 1; tick <= kTickCount; ++tick) {
    const int level = tick * TickStep(top_);
    painter.drawLine(XOf(level), bottom, XOf(level), bottom + kTickLength - 1);
    painter.drawText(band.translated(XOf(level) - band.center().x(), 0), Qt::AlignHCenter, QString::number(level));
  }
}

/// False when there is nothing to draw. Each curve has a scale of its own.
bool HistogramGraph::PaintCurves(QPainter& painter, std::span<const Selection> channels) const {
  if (values_.empty()) return false;
  std::vector<std::vector<double>> heights;
  heights.reserve(channels.size());  // the curves hold on to them
  std::vector<HistogramCurve> curves;
  for (const Selection channel : channels) {
    // The values start with luminance while the selections end with grey, so kRed, 0, takes block
    // 1 and kGrey, 3, wraps round to block 0.
    const auto block = std::span(values_).subspan((channel + 1) % kBlocks * (top_ + 1), top_ + 1);
    std::vector<double>& own = heights.emplace_back(block.begin(), block.end());
    if (!options_.linear) std::ranges::transform(own, own.begin(), LogHeight);
    // A channel without counts is dropped, since its heights would be divided by zero. On the
    // logarithmic axis this also drops one whose counts are all 1 or less.
    if (const double highest = std::ranges::max(own); highest > 0) curves.push_back({own, highest, kChannels[channel]});
  }
  // The curves lie inside the frame, which would hide the first and the last level; the lines and the drag keep to
  // the whole width.
  const QRect inside = GraphArea().adjusted(kFrameWidth, 0, -kFrameWidth, 0);
  PaintHistogramCurves(painter, curves, inside, inside);
  return !curves.empty();
}

void HistogramGraph::PaintRange(QPainter& painter, Selection channel) const {
  uint16_t low = range_.low[channel];
  uint16_t high = range_.high[channel];
  const bool single = options_.channel != kAllColours;
  // Works on the copies, so equal ends are shown as two lines while range_ keeps its values.
  if (single) Separate(low, high, top_);
  // Lines of three colours that lie on each other show as one.
  const bool together =
      low == range_.low[kGreen] && high == range_.high[kGreen] && range_.low[kRed] == range_.low[kBlue];
  painter.setPen(single     ? kSingleRangeColour
                 : together ? palette().color(QPalette::Text)
                            : ChannelLine(kChannels[channel]));
  for (const auto& [handle, level] : {std::pair(Handle::Low, low), std::pair(Handle::High, high)}) {
    // The dragged line follows the mouse, with all colours selected those of the three channels
    // together, and stays off the frame at 0 and width() - 1.
    const int x = std::clamp(dragging_ == handle ? dragX_ : XOf(level), 1, width() - 2);
    painter.drawLine(x, 0, x, GraphArea().bottom());
  }
}

HistogramGraph::Handle HistogramGraph::HitTest(QPoint point) const {
  const Selection channel = options_.channel;
  const bool draggable = options_.editable && options_.greyOnly == (channel == kGrey);
  if (!draggable || width() < kNarrowestGraph || point.y() >= GraphArea().height()) return Handle::None;
  const bool all = channel == kAllColours;
  // With all colours only the outermost lines can be caught: lows of 10, 20 and 30 are taken hold
  // of at 10.
  const int low = all ? std::ranges::min(std::span(range_.low).first(kGrey)) : range_.low[channel];
  const int high = all ? std::ranges::max(std::span(range_.high).first(kGrey)) : range_.high[channel];
  const auto caught = [&point](int x) { return point.x() >= x - kHandleReach && point.x() < x + kHandleReach; };
  if (caught(XOf(low))) return Handle::Low;
  return caught(XOf(high)) ? Handle::High : Handle::None;
}

LevelRange HistogramGraph::RangeWith(Handle handle, int x) const {
  LevelRange range = range_;
  auto& ends = handle == Handle::Low ? range.low : range.high;
  // The way back from XOf, also rounding down: 256 pixels wide with a top of 255, x 128 gives 127.
  // Positions outside the widget count as its nearer edge.
  const auto level = static_cast<uint16_t>(std::clamp(x, 0, width()) * top_ / width());
  if (options_.channel == kAllColours) {
    std::fill_n(ends.begin(), kGrey, level);
  } else {
    ends[options_.channel] = level;
    // A line dragged past the other changes places with it: a low end taken to 200 over a high of
    // 150 gives 150 to 200.
    Separate(range.low[options_.channel], range.high[options_.channel], top_);
  }
  return range;
}

void HistogramGraph::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = HitTest(event->pos());
  // Set here too, since a repaint before the first move already puts the line at dragX_.
  dragX_ = event->pos().x();
}

void HistogramGraph::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_ == Handle::None) {
    return setCursor(HitTest(event->pos()) == Handle::None ? Qt::ArrowCursor : Qt::SizeHorCursor);
  }
  dragX_ = event->pos().x();
  update();
}

void HistogramGraph::mouseReleaseEvent(QMouseEvent* event) {
  const Handle handle = std::exchange(dragging_, Handle::None);
  update();
  // SetOptions may have taken editing away during the drag, which then ends without a change.
  if (handle == Handle::None || !options_.editable) return;
  range_ = RangeWith(handle, event->pos().x());
  emit RangeDragged(range_);
}

}  // namespace skylarq
