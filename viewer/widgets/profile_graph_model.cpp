/*
 * Holds the curves of a profile with their statistics and the visible range of each axis, and
 * works out from them the pixel positions of plot, ticks, labels and curves without painting.
 * Client size, text metrics and statistics widths come from outside and determine PlotRect(), on
 * which the other geometry rests. Zooming, scrolling and dragging compute a new range and pass it
 * through Confined(), which keeps it within the axis limits. Whatever changes a range or the
 * layout then calls UpdateTickSteps(), as the stored steps fit only the plot and ranges they were
 * computed for.
 */
#include "viewer/widgets/profile_graph_model.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "viewer/base/luminance.h"
#include "viewer/base/mul_div.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {
namespace {

/// Units per pixel, times 100, at which a step of the series is chosen: a step spans at most about 100 pixels.
struct TickRow {
  int64_t upTo;
  int step;
};
// The first row whose limit is not below the density wins, so the limits must ascend. A density
// above the last limit gets kFinestStep.
constexpr TickRow kTickSteps[] = {{1, 10000}, {2, 5000}, {5, 2000}, {10, 1000}, {20, 500}, {50, 200},
                                  {100, 100}, {200, 50}, {500, 20}, {1000, 10}, {2000, 5}, {5000, 2}};
constexpr int kFinestStep = 1;
constexpr int64_t kLongestTableRange = 32767;
constexpr int kPixelsPerStep = 100;
constexpr int kReferenceDpi = 96;
/// Narrower plots get no ticks.
constexpr int kNarrowestPlot = 4;
constexpr int kIndexLabelPadding = 4;
/// A zoomed axis still shows this share of its whole range.
constexpr int kLeastShare = 100;
constexpr int kWheelShare = 10;

/// The number after `step` in the series 1, 2, 5, 10, 20, 50, ...
int64_t NextStep(int64_t step) {
  int64_t decade = 1;
  while (step >= decade * 10) decade *= 10;
  return step / decade == 2 ? decade * 5 : step * 2;
}

// Grows both sides equally, so an odd difference leaves the range one short: width 5 with a least
// width of 10 becomes 9. The result may pass the axis limits, which the callers then correct.
AxisRange Widened(AxisRange range, int least) {
  if (range.Width() < least) {
    const int each = (least - range.Width()) / 2;
    range.start -= each;
    range.end += each;
  }
  return range;
}

/// Moves a range that starts below `low` up to start there.
AxisRange RaisedTo(AxisRange range, int low) {
  if (range.start < low) {
    range.end += low - range.start;
    range.start = low;
  }
  return range;
}

/// What the value axis does with an end beyond its top: it folds back below it by as much.
AxisRange Folded(AxisRange range, int high) {
  // With a top of 255, an end of 260 becomes 250. The start stays, so the range gets narrower and
  // may even turn round; Confined() puts the ends in order again.
  if (range.end > high) range.end = 2 * high - range.end;
  return range;
}

// Shifts the whole range down and keeps its width. The start may fall below the lower limit, which
// is left to Confined().
AxisRange LoweredTo(AxisRange range, int high) {
  if (range.end > high) {
    range.start -= range.end - high;
    range.end = high;
  }
  return range;
}

AxisRange Ordered(AxisRange range) {
  if (range.start > range.end) std::swap(range.start, range.end);
  return range;
}

QString TwoDecimals(double value) { return langpak::Format("%.2f", {value}); }

}  // namespace

int SampleLuminance(const ProfileSample& sample) { return LuminanceDown(sample.red, sample.green, sample.blue); }

// Yields four vectors of equal length, as SetData() demands.
GraphCurves GraphCurves::FromSamples(std::span<const ProfileSample> samples) {
  GraphCurves curves;
  for (auto* channel : {&curves.red, &curves.green, &curves.blue, &curves.luminance}) channel->reserve(samples.size());
  for (const ProfileSample& sample : samples) {
    curves.red.push_back(sample.red);
    curves.green.push_back(sample.green);
    curves.blue.push_back(sample.blue);
    curves.luminance.push_back(SampleLuminance(sample));
  }
  return curves;
}

bool GraphCurves::SameLengths() const {
  return red.size() == luminance.size() && green.size() == luminance.size() && blue.size() == luminance.size();
}

// The profile counts as grey only if the three channels agree at each point; luminance plays no
// part.
bool GraphCurves::IsColour() const { return red != green || red != blue; }

CurveStatistics StatisticsOf(std::span<const int> values) {
  // An empty range has no minimum or maximum, and the mean would divide by zero.
  if (values.empty()) return {};
  const auto [lowest, highest] = std::ranges::minmax(values);
  // The start value of 0.0 makes the sum a double, so long profiles cannot overflow an int.
  const double mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
  const double squares = std::accumulate(values.begin(), values.end(), 0.0, [mean](double sum, int value) {
    return sum + (value - mean) * (value - mean);
  });
  // The deviation divides by the number of values, not by one less: 2 and 4 have the mean 3,
  // squares of 2 in total and a deviation of 1.
  return {.highest = highest,
          .lowest = lowest,
          .mean = mean,
          .deviation = std::sqrt(squares / static_cast<double>(values.size()))};
}

// Returns the distance between ticks in axis units, or -1 if there can be none. Example at 96 dots
// per inch: 400 pixels for a range of 255 give a density of 40000 / 255 = 156, which picks the
// step 50, about 78 pixels.
int GraphTickStep(int64_t pixels, int64_t range, int dpi) {
  if (pixels <= 0 || range <= 0 || dpi <= 0) return -1;
  // A finer screen lowers the density and so picks coarser steps: at 192 dots per inch the factor
  // is 50 instead of 100, and ticks lie about twice as many pixels apart.
  const int64_t scaled = pixels * MulDiv(kPixelsPerStep, kReferenceDpi, dpi);
  const int64_t density = scaled / range;
  // Within the ranges of 16-bit profiles the table holds throughout, its coarsest step included.
  if (density >= 1 || range <= kLongestTableRange) {
    const auto row =
        std::ranges::find_if(kTickSteps, [density](const TickRow& candidate) { return density <= candidate.upTo; });
    return row == std::end(kTickSteps) ? kFinestStep : row->step;
  }
  // More units than the table's coarsest step can divide: the series goes on while its ticks stay close enough. A
  // step beyond the range would give no more than one tick anyway.
  const int64_t budget = int64_t{kTickSteps[0].step} * range;
  int64_t step = kTickSteps[0].step;
  // The budget stands for 100 reference pixels per step. With 300 pixels for a range of 1,000,000
  // at 96 dots per inch, 200,000 still fits at 60 pixels, while 500,000 would take 150, so the
  // step is 200,000. The range is tested first, which also bounds the product.
  for (int64_t next = NextStep(step); next <= range && next * scaled <= budget; next = NextStep(next)) step = next;
  return static_cast<int>(step);
}

ProfileGraphModel::ProfileGraphModel(bool showStats) : showStats_(showStats) {}

DataChange ProfileGraphModel::SetData(GraphCurves curves, int maxValue) {
  // Comes before any change, so refused data leaves the old curves and view whole.
  if (!curves.SameLengths() || curves.Count() > kMaxPoints) return DataChange::Refused;
  const int previousCount = Count();
  const int previousMax = yMax_;
  if (maxValue > 0) yMax_ = maxValue;
  curves_ = std::move(curves);
  // Luminance is last because StatisticsFields() takes the last entry alone for a grey profile.
  const std::vector<int>* channels[] = {&curves_.red, &curves_.green, &curves_.blue, &curves_.luminance};
  std::ranges::transform(channels, statistics_.begin(), [](const auto* channel) { return StatisticsOf(*channel); });
  // Curves and statistics are already replaced here; only the zoom and position are kept.
  if (Count() == previousCount && yMax_ == previousMax) return DataChange::SameView;

  // Empty data gives the index axis the limits 0 to 0 rather than a negative end.
  xMax_ = std::max(Count() - 1, 0);
  xView_ = {0, xMax_};
  // The start of the values in view stays, unless a lower maximum leaves nothing above it.
  yView_ = Confined(GraphAxis::Value, {yView_.start < yMax_ ? yView_.start : yMin_, yMax_});
  UpdateTickSteps();
  return DataChange::NewView;
}

std::vector<ProfileSample> ProfileGraphModel::Samples() const {
  // Curves hold plain ints, so levels outside 16 bits are cut to the nearest end instead of
  // wrapping round.
  const auto level = [](int value) { return static_cast<uint16_t>(std::clamp(value, 0, 0xFFFF)); };
  std::vector<ProfileSample> samples(curves_.luminance.size());
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = {level(curves_.red[i]), level(curves_.green[i]), level(curves_.blue[i])};
  return samples;
}

// Gives one field per figure, each listing the curves in the order red, green, blue, luminance, or
// luminance alone for a grey profile.
QStringList ProfileGraphModel::StatisticsFields() const {
  if (!HasData()) return {};
  const auto shown = curves_.IsColour() ? std::span(statistics_) : std::span(statistics_).last(1);
  QStringList highest, lowest, mean, deviation;
  for (const CurveStatistics& curve : shown) {
    highest << QString::number(curve.highest);
    lowest << QString::number(curve.lowest);
    mean << TwoDecimals(curve.mean);
    deviation << TwoDecimals(curve.deviation);
  }
  const auto field = [](const QString& label, const QStringList& values) { return label + ": " + values.join(", "); };
  return {field(Tr("ids_smax"), highest), field(Tr("ids_smin"), lowest), field(Tr("ids_savg"), mean),
          field(Tr("ids_sstd"), deviation)};
}

QString ProfileGraphModel::StatisticsText() const { return StatisticsFields().join(kStatisticsSeparator); }

// The widths must belong to the current fields, in the same order. They decide the number of
// lines, hence the plot's height and the tick steps.
void ProfileGraphModel::SetStatisticsWidths(std::vector<int> fields, int separator) {
  statisticsWidths_ = std::move(fields);
  separatorWidth_ = separator;
  UpdateTickSteps();
}

// Fills each line with as many fields as fit and returns the number of fields per line. With room
// for 300, four fields of 100 and a separator of 20, two take 220 and a third would need 340, so
// the result is {2, 2}.
std::vector<int> ProfileGraphModel::StatisticsBreaks() const {
  if (!HasData() || statisticsWidths_.empty()) return {};
  const int room = client_.width() - 2 * metrics_.margin;
  std::vector<int> counts{0};
  int width = 0;
  for (const int field : statisticsWidths_) {
    const int longer = width + separatorWidth_ + field;
    // The first field goes in whatever its width, so no line stays empty and an overlong field
    // gets a line of its own.
    if (counts.back() == 0 || longer <= room) {
      width = counts.back() == 0 ? field : longer;
      ++counts.back();
    } else {
      counts.push_back(1);
      width = field;
    }
  }
  return counts;
}

// Without data one line is still reserved.
int ProfileGraphModel::StatisticsLineCount() const { return std::max(static_cast<int>(StatisticsBreaks().size()), 1); }

QStringList ProfileGraphModel::StatisticsLines() const {
  const QStringList fields = StatisticsFields();
  const std::vector<int> breaks = StatisticsBreaks();
  // The widths may still belong to earlier data, for instance none at all when the first curves
  // have just been set. Breaks that do not cover the fields exactly are dropped in favour of a
  // single line.
  if (std::reduce(breaks.begin(), breaks.end()) != fields.size()) return {fields.join(kStatisticsSeparator)};
  QStringList lines;
  qsizetype first = 0;
  for (const int count : breaks) {
    lines << fields.mid(first, count).join(kStatisticsSeparator);
    first += count;
  }
  return lines;
}

void ProfileGraphModel::SetMetrics(const GraphMetrics& metrics) {
  metrics_ = metrics;
  UpdateTickSteps();
}

void ProfileGraphModel::SetClientSize(QSize size) {
  client_ = size;
  UpdateTickSteps();
}

void ProfileGraphModel::SetShowStats(bool show) {
  showStats_ = show;
  UpdateTickSteps();
}

int ProfileGraphModel::IndexBandHeight() const {
  const int labels = metrics_.textHeight + kIndexLabelPadding;
  return showStats_ ? labels + StatisticsLineCount() * metrics_.textHeight + metrics_.statsGap : labels;
}

// Built from two corner points, so right() - left() is the distance over which a range is spread,
// one less than the number of pixel columns. In a small client area the corners may cross; callers
// have to check before they divide.
QRect ProfileGraphModel::PlotRect() const {
  const GraphMetrics& m = metrics_;
  return {QPoint(m.margin + m.valueLabelWidth, m.margin + 2 * m.arrow),
          QPoint(client_.width() - m.margin - 2 * m.arrow, client_.height() - m.margin - IndexBandHeight())};
}

bool ProfileGraphModel::HasPlot() const {
  const QRect plot = PlotRect();
  return plot.right() - plot.left() > kNarrowestPlot && plot.bottom() - plot.top() > kNarrowestPlot;
}

AxisRange ProfileGraphModel::Limits(GraphAxis axis) const {
  return axis == GraphAxis::Index ? AxisRange{0, xMax_} : AxisRange{yMin_, yMax_};
}

void ProfileGraphModel::ResetView() {
  xView_ = Limits(GraphAxis::Index);
  yView_ = Limits(GraphAxis::Value);
  UpdateTickSteps();
}

// Cuts both ends to the limits, then makes sure that at least one unit is visible if the axis has
// one: with limits of 0 to 255, a range of 255 to 255 becomes 254 to 255.
AxisRange ProfileGraphModel::Confined(GraphAxis axis, AxisRange range) const {
  const AxisRange limits = Limits(axis);
  range = Ordered({std::clamp(range.start, limits.start, limits.end), std::clamp(range.end, limits.start, limits.end)});
  if (range.Width() == 0 && limits.Width() > 0) {
    if (range.end < limits.end) {
      ++range.end;
    } else {
      --range.start;
    }
  }
  return range;
}

void ProfileGraphModel::SetView(GraphAxis axis, AxisRange range) {
  (axis == GraphAxis::Index ? xView_ : yView_) = Confined(axis, range);
  UpdateTickSteps();
}

AxisRange ProfileGraphModel::ZoomedIn(GraphAxis axis) const {
  const AxisRange view = View(axis);
  const AxisRange limits = Limits(axis);
  const int middle = (view.start + view.end) / 2;
  // Takes a quarter off each half: 0 to 200 becomes 25 to 175. Small halves round to no change, so
  // 0 to 6 stays as it is, and CanZoomIn() reports the end of zooming by this.
  AxisRange range = Ordered({view.start + (middle - view.start) / 4, view.end - (view.end - middle) / 4});
  range = RaisedTo(Widened(range, limits.Width() / kLeastShare), limits.start);
  return Confined(axis, axis == GraphAxis::Index ? LoweredTo(range, limits.end) : Folded(range, limits.end));
}

void ProfileGraphModel::ZoomIn(GraphAxis axis) {
  const AxisRange range = ZoomedIn(axis);
  if (range != View(axis)) SetView(axis, range);
}

void ProfileGraphModel::ZoomOut(GraphAxis axis) {
  const AxisRange view = View(axis);
  const AxisRange limits = Limits(axis);
  // One step widens the index axis by about a quarter, the value axis by about a half.
  const int share = axis == GraphAxis::Index ? 4 : 2;
  // With limits of 0 to 1000, an index view of 400 to 600 may grow by 200 / 4 = 50, which is 25 on
  // each side and gives 375 to 625.
  const int grown = std::min(view.Width() / share, limits.Width() - view.Width());
  // At least one unit per side, or very narrow views could never grow again. A side that is
  // already at its limit stays there.
  const int each = std::max(grown, 2) / 2;
  AxisRange range = Ordered({std::max(limits.start, view.start - each), std::min(limits.end, view.end + each)});
  range = RaisedTo(Widened(range, limits.Width() / kLeastShare), limits.start);
  SetView(axis, axis == GraphAxis::Index ? LoweredTo(range, limits.end) : Folded(range, limits.end));
}

bool ProfileGraphModel::CanZoomIn(GraphAxis axis) const {
  // Tries the zoom without storing it. An index axis with fewer than two points rules out zooming
  // on both axes.
  return xMax_ > 0 && HasTicks() && ZoomedIn(axis) != View(axis);
}

bool ProfileGraphModel::CanZoomOut(GraphAxis axis) const { return HasTicks() && View(axis) != Limits(axis); }

void ProfileGraphModel::Scroll(int delta) {
  if (delta == 0) return;
  const int height = yView_.Width();
  // At least a level, so that a short axis moves too.
  const int step = std::max(height / kWheelShare, 1);
  AxisRange range;
  // The end that leads is limited first and the other follows at the old height, so the view stops
  // at the limit instead of shrinking: with a top of 255, a view of 150 to 250 moves up to 155 to
  // 255.
  if (delta > 0) {
    range.end = std::min(yMax_, yView_.end + step);
    range.start = std::max(yMin_, range.end - height);
  } else {
    range.start = std::max(yMin_, yView_.start - step);
    range.end = std::min(yMax_, range.start + height);
  }
  SetView(GraphAxis::Value, range);
}

QPoint ProfileGraphModel::IntoPlot(QPoint point) const {
  const QRect plot = PlotRect();
  // std::clamp needs a lower bound that is not above the upper one, which a plot without area
  // would break.
  return {std::clamp(point.x(), plot.left(), std::max(plot.left(), plot.right())),
          std::clamp(point.y(), plot.top(), std::max(plot.top(), plot.bottom()))};
}

bool ProfileGraphModel::BeginPan(QPoint point) {
  if (!PlotRect().contains(point)) return false;
  // Both ranges are kept as they were at the press. PanTo() works from them each time, so rounding
  // does not add up and returning to the starting point restores the view.
  pan_ = Pan{point, xView_, yView_};
  return true;
}

void ProfileGraphModel::PanTo(QPoint point) {
  const QRect plot = PlotRect();
  if (!pan_ || plot.right() <= plot.left() || plot.bottom() <= plot.top()) return;
  const QPoint moved = IntoPlot(point) - pan_->start;
  const AxisRange x = pan_->x;
  const AxisRange y = pan_->y;
  // Multiplied in 64 bits before the division. In a plot 400 pixels wide that shows 1000 indices,
  // 40 pixels move the view by 100.
  const auto dx = static_cast<int>(int64_t{moved.x()} * x.Width() / (plot.right() - plot.left()));
  const auto dy = static_cast<int>(int64_t{moved.y()} * y.Width() / (plot.bottom() - plot.top()));

  // The curves follow the pointer: to the right shows smaller indices, down shows larger values.
  AxisRange index = x;
  // The leading end is limited and the other moves by the same amount, which keeps the zoom: 50 to
  // 150 dragged by 80 indices to the right gives 0 to 100. The value axis below works likewise.
  if (dx > 0) {
    index.start = std::max(0, x.start - dx);
    index.end = x.end + (index.start - x.start);
  } else if (dx < 0) {
    index.end = std::min(xMax_, x.end - dx);
    index.start = index.end - x.Width();
  }
  AxisRange value = y;
  if (dy > 0) {
    value.end = std::min(yMax_, y.end + dy);
    value.start = value.end - y.Width();
  } else if (dy < 0) {
    value.start = std::max(yMin_, y.start + dy);
    value.end = y.end + (value.start - y.start);
  }
  xView_ = Confined(GraphAxis::Index, index);
  yView_ = Confined(GraphAxis::Value, value);
  UpdateTickSteps();
}

void ProfileGraphModel::EndPan(QPoint point) {
  PanTo(point);
  StopPan();
}

// Has to run after each change of size, metrics or view. If the plot is too small or either range
// is empty, both axes lose their step, not just one.
void ProfileGraphModel::UpdateTickSteps() {
  const QRect plot = PlotRect();
  if (HasPlot() && xView_.Width() > 0 && yView_.Width() > 0) {
    xTickStep_ = GraphTickStep(plot.right() - plot.left(), xView_.Width(), metrics_.dpi);
    yTickStep_ = GraphTickStep(plot.bottom() - plot.top(), yView_.Width(), metrics_.dpi);
  } else {
    xTickStep_ = yTickStep_ = -1;
  }
}

std::vector<GraphTick> ProfileGraphModel::Ticks(GraphAxis axis) const {
  if (!HasTicks()) return {};
  const QRect plot = PlotRect();
  const AxisRange view = View(axis);
  const int step = TickStep(axis);
  const bool index = axis == GraphAxis::Index;
  const int length = index ? plot.right() - plot.left() : plot.bottom() - plot.top();
  std::vector<GraphTick> ticks;
  // Starts at the multiple of the step at or below the view's start: for 130 to 400 in steps of 50
  // that is 100, which lies before the plot and is skipped. The only way out is a tick beyond the
  // plot, so the step must be positive. 64 bits keep the sum from overflowing near the top of int.
  for (int64_t value = view.start - view.start % step;; value += step) {
    const int64_t along = MulDiv(value - view.start, length, view.Width());
    if (along > length) break;
    if (along >= 0) {
      ticks.push_back({static_cast<int>(value), static_cast<int>(index ? plot.left() + along : plot.bottom() - along)});
    }
  }
  return ticks;
}

QRect ProfileGraphModel::TickLabelRect(GraphAxis axis, const GraphTick& tick, QSize text) const {
  const QRect plot = PlotRect();
  QRect label;
  if (axis == GraphAxis::Index) {
    const int left = tick.position - text.width() / 2 - 2;
    label = QRect(left, plot.bottom() + metrics_.labelGap, tick.position + text.width() / 2 - left, text.height());
  } else {
    const int right = plot.left() - metrics_.labelGap;
    // The height is rounded down to an even number so that the label reaches equally far above and
    // below its tick.
    label = QRect(right - text.width(), tick.position - text.height() / 2, text.width(), text.height() / 2 * 2);
  }
  // Long numbers at the ends would be cut off by the edge of the widget.
  const int beyond = label.left() + label.width() - client_.width();
  if (beyond > 0) label.translate(-beyond, 0);
  // Comes after the shift to the left, so a label wider than the widget keeps its first digits
  // visible.
  if (label.left() < 0) label.translate(-label.left(), 0);
  if (label.top() < 0) label.translate(0, -label.top());
  return label;
}

// Ends at the bottom margin and has the plot's left and right edges. Its height matches the share
// in IndexBandHeight(), so it begins right where the band for the index labels ends.
QRect ProfileGraphModel::StatisticsRect() const {
  const GraphMetrics& m = metrics_;
  const int left = m.margin + m.valueLabelWidth;
  const int bottom = client_.height() - m.margin;
  const int top = bottom - StatisticsLineCount() * m.textHeight - m.statsGap;
  return {left, top, client_.width() - m.margin - 2 * m.arrow - left, bottom - top};
}

bool ProfileGraphModel::HasCurves() const {
  // The curve positions are divided by both widths, so neither may be zero. A single point
  // therefore draws no curve.
  return HasData() && xView_.start >= 0 && xView_.end > xView_.start && yView_.end > yView_.start;
}

std::vector<QPoint> ProfileGraphModel::CurvePoints(std::span<const int> values) const {
  // The loop reads up to and including xView_.end, so that index must exist. The comparison is
  // safe between signed and unsigned numbers.
  if (!HasCurves() || std::cmp_less_equal(values.size(), xView_.end)) return {};
  const QRect plot = PlotRect();
  const int64_t width = plot.right() - plot.left();
  const int64_t height = plot.bottom() - plot.top();
  const auto y = [&](int value) {
    // Pixels count downwards, so larger values give smaller results: with the bottom at 250, a
    // height of 200 and a view of 0 to 255, the value 255 lands at 50. Values outside the view
    // land outside the plot.
    return static_cast<int>(plot.bottom() - (int64_t{value} - yView_.start) * height / yView_.Width());
  };

  // Where many points fall into one column of pixels, its first, lowest, highest and last point draw the same line.
  std::vector<QPoint> points;
  QPoint first(plot.left(), y(values[xView_.start]));
  QPoint low = first;
  QPoint high = first;
  QPoint last = first;
  int lowAt = 0;
  int highAt = 0;
  const auto add = [&points](QPoint point) {
    // Skips repeated points, so a column with a single sample adds one point, not four.
    if (points.empty() || points.back() != point) points.push_back(point);
  };
  const auto flush = [&] {
    add(first);
    // The extremes go out in the order in which they occur in the data, so the line runs through
    // the column in its true direction.
    add(lowAt <= highAt ? low : high);
    add(lowAt <= highAt ? high : low);
    add(last);
  };
  for (int i = xView_.start + 1; i <= xView_.end; ++i) {
    const QPoint point(static_cast<int>(plot.left() + width * (i - xView_.start) / xView_.Width()), y(values[i]));
    if (point.x() != last.x()) {
      flush();
      first = low = high = point;
      // Low and high are meant as on the screen: low is the point with the larger y, thus the
      // smaller value.
      lowAt = highAt = i;
    } else if (point.y() > low.y()) {
      low = point;
      lowAt = i;
    } else if (point.y() < high.y()) {
      high = point;
      highAt = i;
    }
    last = point;
    if (point.x() > plot.right()) break;
  }
  // The loop writes a column only when the next one begins, so the last column is still pending
  // here.
  flush();
  return points;
}

}  // namespace skylarq
