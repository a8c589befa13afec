#pragma once

#include <QColor>
#include <array>
#include <cfloat>
#include <map>
#include <span>
#include <vector>

#include "viewer/libs/pixwerk/threshold.h"
#include "viewer/libs/pixwerk/views.h"

/// Object counting: which pixels form objects, the objects' records, and the picture of them.
namespace skylarq::pixwerk {

/// What a count makes of the pixels of its categories.
enum class CountScenario {
  Grains,     ///< each 8-connected region of a category is an object
  Particles,  ///< the same, with touching particles parted along the valleys of their distance to the ground
  Phases,     ///< one record per category: its share of the region
};

enum class OutlineStyle { Outline, Filled, None };

/// The settings that every count shares.
struct CountGlobals {
  CountScenario scenario = CountScenario::Grains;
  OutlineStyle outline = OutlineStyle::Filled;
  bool fillHoles = false;     ///< an object's area takes in the holes inside it
  bool cleanBorders = false;  ///< objects that touch the edge of the region are dropped
  bool operator==(const CountGlobals&) const = default;
};

enum class CountMethod { Otsu, Histogram, ColourCube };

/// One box of levels for a category, both ends inside: red, green, blue at the image's depth, or hue, saturation and
/// value from the top eight bits.
struct ChannelRange {
  int category = 0;
  std::array<int, 3> low{};
  std::array<int, 3> high{};
};

/// How the pixels of the objects are found. A pixel joins the first category whose range holds it.
struct CountRecipe {
  CountMethod method = CountMethod::Otsu;
  /// Otsu: the channel compared with the level, and whether the objects lie above it or at and below it. A level
  /// below 0 is Otsu's level of the region. A region where the channel has one value holds no objects at any level.
  Channel channel = Channel::Luminance;
  bool brightObjects = true;
  int level = -1;
  /// Histogram and colour cube: the ranges of every category, in order.
  ColourSpace space = ColourSpace::Rgb;
  std::vector<ChannelRange> ranges;
  int categories = 1;
};

/// How found objects are kept and painted.
struct CountFilters {
  double minArea = 0;
  double maxArea = FLT_MAX;
  double minPerimeter = 0;
  double maxPerimeter = FLT_MAX;
  /// The colour of each category's objects; a category past the end takes the last one.
  std::vector<QRgb> colours{qRgb(255, 0, 0)};
  /// What is measured beyond area and position, since both cost a pass over every object.
  bool perimeter = true;
  bool intensity = true;
};

/// One object of a count.
struct CountObject {
  int id = 0;        ///< shown as its number; in the phase scenario its category's number
  int category = 0;  ///< index into the count's categories
  double x = 0;      ///< centroid in pixels, rows from the top
  double y = 0;
  double intensity = 0;  ///< mean BT.601 luminance of the original, at its depth
  double area = 0;       ///< pixels
  double perimeter = 0;  ///< along the outer contour through the centres of the boundary pixels, diagonals as √2
  bool operator==(const CountObject&) const = default;
};

/// The segmentation of one picture. It keeps the original and hands out renderings of it; it is a value, so that a
/// count can run on a copy away from its owner and replace it whole.
class Segmentation {
 public:
  Segmentation() = default;
  /// Null when the picture cannot be counted (see `IsCountable`).
  Segmentation(SharedImage original, const CountGlobals& globals);
  /// A copy shares the planes of the result and costs next to nothing: no member writes into a plane it holds, only
  /// into new ones that replace it, so counts run on copies on other threads while the one shown stays as it is.
  Segmentation(const Segmentation&) = default;
  Segmentation& operator=(const Segmentation&) = default;
  Segmentation(Segmentation&&) noexcept = default;
  Segmentation& operator=(Segmentation&&) noexcept = default;

  bool IsNull() const { return !original_; }
  const SharedImage& Original() const { return original_; }
  const CountGlobals& Globals() const { return globals_; }

  /// Counts the picture and returns the rendering of the result.
  ImageDib Render(const CountRecipe& recipe, const CountFilters& filters);
  /// Counts the picture alone.
  void Count(const CountRecipe& recipe, const CountFilters& filters);
  /// Counts the picture with these settings, inside `rect` as `SetRegion` takes it: one count in place of three.
  void Count(const CountRecipe& recipe, const CountFilters& filters, const CountGlobals& globals, const QRect& rect);
  /// The original as it is, without objects; the count is emptied. Only objects, painted in their colours, make the
  /// rendering of a grey picture a colour one.
  ImageDib InputImage();
  /// The rendering of the current result; the original as it is while the result holds no object.
  ImageDib OutputImage() const;

  /// The objects in their order, and the pixels of the region counted.
  const std::vector<CountObject>& Objects() const { return result_.objects; }
  double RegionArea() const;

  /// Restricts the count to `rect` (rows from the top); an empty rectangle or one holding the picture means the whole
  /// picture. True when the result changed.
  bool SetRegion(const QRect& rect);
  const QRect& Region() const { return region_; }
  /// Takes the settings and the region together, counting again once when either changed and something was counted.
  /// True when the result changed.
  bool SetScope(const CountGlobals& globals, const QRect& rect);

  /// The mean of an n x n square (n 1, 3, 5 or 7) about a pixel, as red, green, blue at the picture's depth or as hue,
  /// saturation and value; -1 each outside the picture.
  std::array<int, 3> PickColour(QPoint pixel, int average, ColourSpace space) const;

  /// Cuts the objects along the line from `from` to `to`; the cut is 4-connected, so no 8-connected object reaches
  /// across it. Each piece becomes an object with a new number. False when no object was cut.
  bool Split(QPoint from, QPoint to);
  /// Drops the objects of these numbers; false when none of them was there.
  bool Delete(std::span<const int> ids);
  /// A pixel of each object of these numbers, and the numbers of the objects at pixels: what names an object across
  /// counts, whose numbers start afresh.
  std::vector<QPoint> PixelsOf(std::span<const int> ids) const;
  std::vector<int> IdsAt(std::span<const QPoint> pixels) const;

  /// The blocks of memory that this holds, each whole, however much of it is in use: the original, its working copy
  /// and the planes. Copies of a segmentation name the same blocks.
  std::vector<std::span<const uint8_t>> HeldBlocks() const;

  /// Keeps the result under `step`, and goes back to the result kept there, so that undo can move the count along.
  void KeepStep(int step);
  bool GoToStep(int step);

 private:
  struct Result {
    cv::Mat labels;             // CV_32S, 0 the ground; a label is a piece of an object
    std::vector<int> objectOf;  // label -> index into objects, -1 for none
    std::vector<CountObject> objects;
    std::vector<bool> atEdge;  // per object: it touches the edge of the region
    int nextId = 1;
  };

  const ImageDib& Source() const { return work_ ? *work_ : *original_; }
  QRect CountedRect() const;
  /// Takes the settings and the region without counting; true when either changed.
  bool Rescope(const CountGlobals& globals, const QRect& rect);
  void Recount();
  /// Sorts the pixels into their categories; returns the level of a count by one, or -1.
  int Classify();
  struct Sums {
    uint64_t area = 0;
    double x = 0, y = 0;
    uint64_t luminance = 0;
    int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
  };
  /// Measures the objects; with the area, centre, box and, when wanted, luminance of each already known, from them.
  void Measure(Result& result, const std::vector<Sums>* known = nullptr) const;
  void MeasureFrom(Result& result, const std::vector<Sums>& sums) const;
  void Keep(Result& result) const;

  SharedImage original_;
  SharedImage work_;  // the original in a form pixel work takes, when it is not one already
  CountGlobals globals_;
  CountRecipe recipe_;
  CountFilters filters_;
  QRect region_;
  bool counted_ = false;
  cv::Mat classes_;  // CV_8U: category + 1 of each pixel of the region, 0 for none
  Result result_;
  std::map<int, Result> steps_;
};

/// Whether a picture can be counted: 8-bit grey, 24- and 32-bit colour, deep grey and deep colour.
bool IsCountable(const ImageDib& image);

/// The level of Otsu's method in `channel` over the region, at the picture's depth.
int CountOtsuLevel(const ImageDib& image, Channel channel, const QRect& region = {});

}  // namespace skylarq::pixwerk
