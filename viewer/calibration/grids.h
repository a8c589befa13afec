#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "viewer/base/image.h"
#include "viewer/base/settings.h"
#include "viewer/calibration/digest_file.h"

namespace skylarq {

/// One guide line or one grid, as views keep, save and burn them. Positions are image pixels of the full frame, from
/// the left for vertical lines and from the top for horizontal ones.
struct GuideLine {
  enum Flag : uint32_t {
    kVertical = 1u << 0,  ///< else horizontal
    kGrid = 1u << 1,      ///< lines repeat both ways every `value` pixels
    kPhysical = 1u << 2,  ///< the grid's spacing is `spacing` metres
  };

  uint32_t flags = 0;
  int32_t value = 0;   ///< a line's position, or a grid's spacing in pixels
  double spacing = 0;  ///< a physical grid's spacing in metres

  bool IsVertical() const { return (flags & kVertical) != 0; }
  bool IsGrid() const { return (flags & kGrid) != 0; }
  bool IsPhysical() const { return (flags & kPhysical) != 0; }
  bool operator==(const GuideLine&) const = default;
};

enum class GridMode { None = 0, Auto = 1, Manual = 2, Divided = 3 };

inline const Setting<int> kGridColour{"Ruler/clrGrid", 255};
inline const Setting<int> kGridStyle{"Ruler/GridStyle", 0, 0, 3};
inline const Setting<int> kGridPixel{"Ruler/GridPixel", 0, 0, 3};
/// The colour of the live video's reticle, offered in astronomy only.
inline const Setting<int> kReticleColour{"Ruler/clrReticule", 255};
inline const Setting<int> kGridModeSetting{"Ruler/Grid", 0, 0, 3};
inline const Setting<QByteArray> kGuideLinesSetting{"Ruler/GridLineV2"};
/// Burns the live view's grid into every captured still.
inline const Setting<bool> kCaptureWithGrid{"Settings/CaptureWithGrid", false};

struct GridPreset {
  QString name;
  std::vector<GuideLine> lines;
  bool operator==(const GridPreset&) const = default;
};

inline constexpr int kMaxGridPresets = 20;
inline constexpr int kGuideLineSize = 16;

/// The guide lines back to back, as the profile keeps them.
QByteArray EncodeGuideLines(const std::vector<GuideLine>& lines);
/// Nothing unless the size is a non-zero multiple of a record.
std::optional<std::vector<GuideLine>> DecodeGuideLines(QByteArrayView bytes);

QByteArray WriteGridFile(const QList<GridPreset>& presets);
/// Reads the current layout or the older one of 8-byte lines. A damaged file leaves `presets` as they were.
DigestFileStatus ReadGridFile(QByteArrayView bytes, QList<GridPreset>& presets);

/// Pixels between the lines of a grid record at `resolution` pixels per metre, or 0 when it cannot be drawn.
double GridSpacing(const GuideLine& grid, double resolution);
/// Where the lines of a grid of spacing `f` fall on an axis of `extent` pixels: k x f rounded to the nearest
/// integer, from k = 0 while k x f lies inside. Drawing and burning both take their lines from here.
std::vector<int> GridPositions(double f, int extent);

/// The lines that a list gives on each axis of an image, in image pixels from the top left; position 0 is left out.
struct GridLines {
  std::vector<int> columns;
  std::vector<int> rows;
};
GridLines CollectGridLines(const std::vector<GuideLine>& lines, QSize image, double resolution);

/// The interval, in pixels, that spaces the automatic grid of an uncalibrated view ten to a line, at a zoom in
/// percent: 500 far out, 1 close in.
int RulerLabelInterval(double zoomPercent);
/// The step of a calibrated ruler, in units: the largest 1, 2 or 5 x 10^n that `screenPixels` cover.
double RulerStep(double pixelsPerUnit, double zoomFactor, double screenPixels = 180);
/// The step between the labelled marks of a ruler, in the ruler's units: the smallest 1, 2 or 5 x 10^n, and at
/// least `smallest`, whose marks lie `minimumGap` screen pixels apart and far enough apart that the widest label
/// at that step, `labelWidth(step)` screen pixels, leaves `padding` before the next one. One unit spans
/// `screenPixelsPerUnit`. 0 when the ruler cannot be labelled.
double RulerLabelStep(double screenPixelsPerUnit, double smallest, double minimumGap, double padding,
                      const std::function<double(double step)>& labelWidth);
/// The automatic grid in image pixels from the top left, as it is drawn and merged: every 10 label intervals when
/// uncalibrated, else every ruler step.
GridLines AutoGridLines(QSize image, double pixelsPerUnit, double zoomFactor);

/// Whether a grid can be burnt into images of this kind.
bool CanBurnGrid(const ImageDib& image);
/// Draws a 1-pixel line in `colour` (0x00BBGGRR). False when it falls outside or at 0.
bool BurnGuideLine(ImageDib& image, int position, bool vertical, uint32_t colour);
/// Burns the lines of every axis. False when none was drawn.
bool BurnGridLines(ImageDib& image, const GridLines& lines, uint32_t colour);
/// The lines shown over a picture of size `from`, moved onto a picture of the same scene of size `to`, as a still
/// at a larger resolution than the video shows.
GridLines ScaleGridLines(const GridLines& lines, QSize from, QSize to);

/// Burns every line of the list. False when none was drawn.
bool BurnGuideLines(ImageDib& image, const std::vector<GuideLine>& lines, double resolution, uint32_t colour);

}  // namespace skylarq
