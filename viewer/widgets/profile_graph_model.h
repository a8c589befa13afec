#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

/// What the profile graph works out, without a widget: its curves, the part of them in view, zoom and panning, ticks
/// and the places of everything in the plot. Pixels are those of the widget; the widget only paints.
namespace skylarq {

/// One point of a profile: red, green and blue of up to 16 bits each.
struct ProfileSample {
  uint16_t red = 0;
  uint16_t green = 0;
  uint16_t blue = 0;

  bool operator==(const ProfileSample&) const = default;
};

/// The luminance of BT.601, cut down to the level below; a grey stays the same level.
int SampleLuminance(const ProfileSample& sample);

/// The four curves of a graph, one value for each point.
struct GraphCurves {
  std::vector<int> red;
  std::vector<int> green;
  std::vector<int> blue;
  std::vector<int> luminance;

  static GraphCurves FromSamples(std::span<const ProfileSample> samples);
  int Count() const { return static_cast<int>(luminance.size()); }
  bool SameLengths() const;
  /// Whether the colours differ anywhere. When they do not, luminance alone tells everything.
  bool IsColour() const;
};

struct CurveStatistics {
  int highest = 0;
  int lowest = 0;
  double mean = 0;
  double deviation = 0;  ///< of the population

  bool operator==(const CurveStatistics&) const = default;
};

/// All zero for no values.
CurveStatistics StatisticsOf(std::span<const int> values);

/// The distance of two ticks, in units, on an axis `pixels` long that shows `range` units: the largest number of the
/// series 1, 2, 5, 10, 20, ... whose ticks are at most about 100 pixels apart at 96 dots per inch, but never below 1.
/// -1 when there is no axis to divide.
int GraphTickStep(int64_t pixels, int64_t range, int dpi);

enum class GraphAxis { Index, Value };

/// A closed range of indices or values.
struct AxisRange {
  int start = 0;
  int end = 0;

  int Width() const { return end - start; }
  bool operator==(const AxisRange&) const = default;
};

struct GraphTick {
  int value = 0;
  int position = 0;  ///< x of an index, y of a value

  bool operator==(const GraphTick&) const = default;
};

/// The sizes around the plot, in pixels, as the widget measures them in its font and resolution.
struct GraphMetrics {
  int margin = 2;      ///< on each side
  int arrow = 5;       ///< the size of an arrowhead, and twice that is kept free for it
  int labelGap = 5;    ///< between the plot and its tick labels
  int statsGap = 8;    ///< what the statistics line adds to its text height
  int textHeight = 0;  ///< of a line of text
  int valueLabelWidth = 0;
  int dpi = 96;

  bool operator==(const GraphMetrics&) const = default;
};

/// What `ProfileGraphModel::SetData` did.
enum class DataChange {
  Refused,   ///< too many points, or curves of different lengths: the old data stays
  SameView,  ///< as many points and the same maximum as before: the zoom stays
  NewView,   ///< everything is in view again
};

/// Up to `kMaxPoints` points of four curves against their index.
///
/// The view is the part of both axes on show. Zooming narrows or widens it about its middle, the wheel moves it along
/// the value axis, and a drag moves it as if the curves were held; it never leaves the data's ranges.
class ProfileGraphModel {
 public:
  static constexpr int kMaxPoints = 524288;

  explicit ProfileGraphModel(bool showStats = true);

  DataChange SetData(GraphCurves curves, int maxValue);
  const GraphCurves& Curves() const { return curves_; }
  std::vector<ProfileSample> Samples() const;
  int Count() const { return curves_.Count(); }
  bool HasData() const { return Count() > 0; }
  /// The top of the value axis.
  int MaxValue() const { return yMax_; }
  /// The statistics of red, green, blue and luminance, worked out once for each new data.
  const std::array<CurveStatistics, 4>& Statistics() const { return statistics_; }
  /// Maximum, minimum, mean and deviation of every curve drawn, a field each; none without data.
  QStringList StatisticsFields() const;
  /// The fields in one line, each after the last and `kStatisticsSeparator`.
  QString StatisticsText() const;
  static constexpr char kStatisticsSeparator[] = "; ";
  /// The widths in pixels of the statistics fields and of the separator, as the widget measures them in its font.
  void SetStatisticsWidths(std::vector<int> fields, int separator);
  /// The statistics text, broken between two fields wherever the next one would not fit the widget's width. One
  /// line when the widths are not known.
  QStringList StatisticsLines() const;

  void SetMetrics(const GraphMetrics& metrics);
  const GraphMetrics& Metrics() const { return metrics_; }
  void SetClientSize(QSize size);
  QSize ClientSize() const { return client_; }
  bool ShowStats() const { return showStats_; }
  void SetShowStats(bool show);
  /// The height of the band below the plot for the index labels and the statistics line.
  int IndexBandHeight() const;
  /// Its right and bottom edges belong to it: x runs from `left()` to `right()` inclusive.
  QRect PlotRect() const;
  bool HasPlot() const;

  AxisRange View(GraphAxis axis) const { return axis == GraphAxis::Index ? xView_ : yView_; }
  /// Everything that the axis can show.
  AxisRange Limits(GraphAxis axis) const;
  /// -1 when nothing is plotted.
  int TickStep(GraphAxis axis) const { return axis == GraphAxis::Index ? xTickStep_ : yTickStep_; }
  bool HasTicks() const { return xTickStep_ >= 1 && yTickStep_ >= 1; }

  void ResetView();
  void ZoomIn(GraphAxis axis);
  void ZoomOut(GraphAxis axis);
  bool CanZoomIn(GraphAxis axis) const;
  bool CanZoomOut(GraphAxis axis) const;
  /// Moves the value axis by a tenth of what it shows: up for a positive `delta`, down for a negative one.
  void Scroll(int delta);

  /// A drag starts only inside the plot. False otherwise.
  bool BeginPan(QPoint point);
  void PanTo(QPoint point);
  void EndPan(QPoint point);
  /// Leaves the view where the drag has taken it.
  void StopPan() { pan_.reset(); }
  bool IsPanning() const { return pan_.has_value(); }

  /// The ticks that lie in the plot, from the first.
  std::vector<GraphTick> Ticks(GraphAxis axis) const;
  /// Where the label of `tick` goes, for a text of `text` pixels. It is moved into the widget where it would stand out.
  QRect TickLabelRect(GraphAxis axis, const GraphTick& tick, QSize text) const;
  /// The lines of the statistics text, below the index labels.
  QRect StatisticsRect() const;
  /// The corners of a curve's line across the plot.
  std::vector<QPoint> CurvePoints(std::span<const int> values) const;
  /// Whether curves are drawn at all.
  bool HasCurves() const;

 private:
  struct Pan {
    QPoint start;
    AxisRange x;
    AxisRange y;
  };

  AxisRange ZoomedIn(GraphAxis axis) const;
  AxisRange Confined(GraphAxis axis, AxisRange range) const;
  void SetView(GraphAxis axis, AxisRange range);
  void UpdateTickSteps();
  QPoint IntoPlot(QPoint point) const;
  /// How many statistics fields go on each line. Empty without fields.
  std::vector<int> StatisticsBreaks() const;
  int StatisticsLineCount() const;

  GraphCurves curves_;
  std::array<CurveStatistics, 4> statistics_{};
  std::vector<int> statisticsWidths_;
  int separatorWidth_ = 0;
  int xMax_ = 0;
  int yMin_ = 0;
  int yMax_ = 255;
  AxisRange xView_{0, 0};
  AxisRange yView_{0, 255};
  int xTickStep_ = -1;
  int yTickStep_ = -1;
  GraphMetrics metrics_;
  QSize client_{0, 0};
  bool showStats_;
  std::optional<Pan> pan_;
};

}  // namespace skylarq
