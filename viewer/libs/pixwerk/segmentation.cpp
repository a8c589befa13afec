/*
 * Counts objects in a picture: pixels are classified by a channel level or by colour ranges,
 * grouped into labelled objects, measured, filtered and painted back. `Recount` drives this
 * through `Classify`, `LabelRuns` or `PartParticles`, `Measure` and, outside the phases, `Keep`,
 * and stores the outcome in `result_` once it is finished. A result ties a plane of labels to a
 * list of objects through `objectOf`, so objects can be dropped without rewriting pixels. `Split`
 * and `Delete` change a finished count and refuse without one; `KeepStep` and `GoToStep` save and
 * restore whole results.
 */
#include "viewer/libs/pixwerk/segmentation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "viewer/libs/pixwerk/object_masks.h"
#include "viewer/libs/pixwerk/run_labels.h"

namespace skylarq::pixwerk {
namespace {

// The entry of `objectOf` for a label without an object: the ground, and objects filtered out,
// split or deleted. It is negative because 0 is the index of the first object.
constexpr int kNone = -1;

// Both ends of `rect` are included, as QRect's right and bottom name its last column and row. The
// rectangle has to lie inside the picture, since nothing here clips it.
template <typename Sample, typename Each>
void ForEachPixel(const ImageDib& image, const QRect& rect, Each&& each) {
  const int channels = image.Channels();
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    const Sample* pixel = image.Row<Sample>(y) + static_cast<ptrdiff_t>(rect.left()) * channels;
    for (int x = rect.left(); x <= rect.right(); ++x, pixel += channels) each(x, y, pixel, channels);
  }
}

// `each` must accept a pointer to either sample type, so its callers take the pixel as `const
// auto*`.
template <typename Each>
void ForEachPixelAnyDepth(const ImageDib& image, const QRect& rect, Each&& each) {
  if (image.SampleBits() > 8)
    ForEachPixel<uint16_t>(image, rect, each);
  else
    ForEachPixel<uint8_t>(image, rect, each);
}

/// Marks the pixels of a row whose channel lies above `level`, or at or below it when the objects are dark.
template <typename Sample>
void LevelRow(const Sample* pixel, int channels, Channel channel, int width, int level, bool bright, uint8_t* inside) {
  if constexpr (sizeof(Sample) == 1) {
    // An eight-bit luminance fits the byte that its mark will take, so `inside` can serve for
    // both. Each byte is read before it is overwritten. Deeper samples do not fit, and for them
    // this path is left out at compile time.
    if (channels == 3 && channel == Channel::Luminance) {
      // The row's luminance first, in place of the marks, and the comparison in a loop the compiler vectorises.
      LuminanceRow(pixel, width, inside);
      if (bright)
        for (int x = 0; x < width; ++x) inside[x] = inside[x] > level;
      else
        for (int x = 0; x < width; ++x) inside[x] = inside[x] <= level;
      return;
    }
  }
  if (channels == 3 && channel == Channel::Luminance) {
    // `== bright` turns the answer round for dark objects: with level 100, a luminance of 100 is
    // not above it, and that false equals a false `bright`, so the pixel is marked.
    for (int x = 0; x < width; ++x, pixel += 3) inside[x] = (Luminance(pixel[2], pixel[1], pixel[0]) > level) == bright;
    return;
  }
  // Only a single channel has a sample of its own: for the luminance this would point before the row.
  const Sample* sample = pixel + (channels == 1 ? 0 : 2 - static_cast<int>(channel));
  if (bright)
    for (int x = 0; x < width; ++x) inside[x] = sample[x * channels] > level;
  else
    for (int x = 0; x < width; ++x) inside[x] = sample[x * channels] <= level;
}

/// Whether the channel takes more than one value over the pixels of `rect`.
template <typename Sample>
bool HasContrast(const ImageDib& image, const QRect& rect, Channel channel) {
  // Has to come before the first sample is read, since an empty rectangle has no pixel to compare
  // with.
  if (rect.isEmpty()) return false;
  const int channels = image.Channels();
  const auto rowStart = [&](int y) { return image.Row<Sample>(y) + static_cast<ptrdiff_t>(rect.left()) * channels; };
  const int first = ChannelSample(rowStart(rect.top()), channels, channel);
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    const Sample* pixel = rowStart(y);
    for (int x = 0; x < rect.width(); ++x, pixel += channels)
      if (ChannelSample(pixel, channels, channel) != first) return true;
  }
  return false;
}

/// The test of a count by a level, over the rows of `rect`.
RowTest LevelTest(const ImageDib& source, const QRect& rect, Channel channel, int level, bool bright) {
  // The test holds `source` by reference, so it must not outlive the picture. It is called on
  // several threads at once, which works because it only reads the picture and writes the row it
  // is handed.
  return [&source, rect, channel, level, bright](int y, uint8_t* inside) {
    const int channels = source.Channels();
    const ptrdiff_t offset = static_cast<ptrdiff_t>(rect.left()) * channels;
    if (source.SampleBits() > 8)
      LevelRow(source.Row<uint16_t>(y) + offset, channels, channel, rect.width(), level, bright, inside);
    else
      LevelRow(source.Row<uint8_t>(y) + offset, channels, channel, rect.width(), level, bright, inside);
  };
}

/// The test of the pixels whose sample in a plane of the picture's size equals `value`.
RowTest PlaneTest(const cv::Mat& plane, const QRect& rect, uint8_t value) {
  return [&plane, rect, value](int y, uint8_t* inside) {
    const uint8_t* sample = plane.ptr<uint8_t>(y) + rect.left();
    for (int x = 0; x < rect.width(); ++x) inside[x] = sample[x] == value;
  };
}

/// The samples of a plane of the picture's size as the marks of its pixels.
RowTest PlaneMarks(const cv::Mat& plane, const QRect& rect) {
  // The samples pass through unchanged, so category + 1 becomes the mark and touching pixels of
  // different categories stay in separate regions.
  return [&plane, rect](int y, uint8_t* inside) {
    std::copy_n(plane.ptr<uint8_t>(y) + rect.left(), rect.width(), inside);
  };
}

/// The pixels that `inside` takes, as `on` on 0 over the whole picture.
cv::Mat MaskOf(cv::Size size, const QRect& rect, const RowTest& inside, uint8_t on) {
  cv::Mat mask = cv::Mat::zeros(size, CV_8U);
  cv::parallel_for_(cv::Range(rect.top(), rect.bottom() + 1), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y) {
      uint8_t* out = mask.ptr<uint8_t>(y) + rect.left();
      inside(y, out);
      // Turns marks of 0 and 1 into 0 and `on`. A test with larger marks does not fit here: 2 *
      // 255 would wrap to 254 in a byte.
      if (on != 1)
        for (int x = 0; x < rect.width(); ++x) out[x] *= on;
    }
  });
  return mask;
}

/// The sum of the BT.601 luminance of the original along a run, at its depth.
RunValue LuminanceSum(const ImageDib& source) {
  return [&source](int y, int left, int right) {
    uint64_t sum = 0;
    ForEachPixelAnyDepth(source, QRect(left, y, right - left, 1), [&](int, int, const auto* pixel, int channels) {
      sum += static_cast<uint64_t>(ChannelSample(pixel, channels, Channel::Luminance));
    });
    return sum;
  };
}

/// The rendering's form: 24-bit colour for eight bits, deep colour for more.
ImageDib RenderingOf(const ImageDib& source) {
  if (source.Channels() == 3) return source.Clone();
  const int bits = source.SampleBits();
  ImageDib rendering = ImageDib::Create(source.Width(), source.Height(), {bits > 8 ? 3 * LegalColourDepth(bits) : 24});
  if (rendering.IsNull()) return {};
  cv::Mat out = MatView(rendering);
  // OpenCV allocates a new matrix only where size or type differ, so the rendering needs three
  // channels at the source's sample width for the colours to land in it.
  cv::cvtColor(MatView(source), out, cv::COLOR_GRAY2BGR);
  rendering.SetDensity(source.Density());
  return rendering;
}

// An outline consists of the object's pixels that have at least one of their four direct
// neighbours outside it. Neighbours are compared by object, so two touching objects each keep an
// outline along their common border. Pixels whose object was dropped are not painted.
template <typename Sample>
void PaintObjects(ImageDib& rendering, const cv::Mat& labels, const std::vector<int>& objectOf,
                  const std::vector<CountObject>& objects, const std::vector<std::array<int, 3>>& colours,
                  OutlineStyle style) {
  const int width = labels.cols;
  const int height = labels.rows;
  const auto objectAt = [&](int x, int y) {
    // Beyond the picture there is no object, so an object cut off by the picture's edge gets an
    // outline there too.
    if (x < 0 || y < 0 || x >= width || y >= height) return kNone;
    return objectOf[labels.at<int>(y, x)];
  };
  for (int y = 0; y < height; ++y) {
    const int* label = labels.ptr<int>(y);
    Sample* out = rendering.Row<Sample>(y);
    for (int x = 0; x < width; ++x) {
      const int object = objectOf[label[x]];
      if (object == kNone) continue;
      if (style == OutlineStyle::Outline && objectAt(x - 1, y) == object && objectAt(x + 1, y) == object &&
          objectAt(x, y - 1) == object && objectAt(x, y + 1) == object)
        continue;
      // Categories beyond the list take the last colour: with two colours, category 5 gives min(5,
      // 1) = 1. An empty list would make `size() - 1` wrap, which is why `Count` puts a colour
      // into one.
      const auto& colour = colours[std::min<size_t>(objects[object].category, colours.size() - 1)];
      for (int c = 0; c < 3; ++c) out[3 * x + c] = static_cast<Sample>(colour[c]);
    }
  }
}

}  // namespace

// Other than the work forms, 32-bit colour is accepted, because the constructor makes a work copy
// of it.
bool IsCountable(const ImageDib& image) {
  return IsWorkForm(image) || (!image.IsNull() && image.Form() == ImageForm::Colour32);
}

int CountOtsuLevel(const ImageDib& image, Channel channel, const QRect& region) {
  ImageDib converted;
  const ImageDib& source = ReadForm(image, converted);
  if (source.IsNull()) return 0;
  const QRect whole(QPoint(0, 0), source.Size());
  const QRect rect = region.isEmpty() ? whole : region & whole;
  return OtsuLevel(CountLevels(source, rect, channel));
}

Segmentation::Segmentation(SharedImage original, const CountGlobals& globals) : globals_(globals) {
  // `original_` is set last, so a picture that cannot be counted or copied leaves it unset.
  if (!original || !IsCountable(*original)) return;
  if (!IsWorkForm(*original)) {
    work_ = Share(WorkCopy(*original));
    if (!work_) return;
  }
  original_ = std::move(original);
}

// Reads `original_` without a test, so callers check `IsNull` first. An empty `region_`, or one
// that misses the picture, stands for the whole picture.
QRect Segmentation::CountedRect() const {
  const QRect whole(QPoint(0, 0), original_->Size());
  const QRect rect = region_ & whole;
  return rect.isEmpty() ? whole : rect;
}

double Segmentation::RegionArea() const {
  if (IsNull()) return 0;
  const QRect rect = CountedRect();
  // The cast comes before the product: 50000 x 50000 pixels are 2.5 billion, more than an int
  // holds.
  return static_cast<double>(rect.width()) * rect.height();
}

// Returns the level to test each row by, or -1 when the count has to read `classes_`, which holds
// 0 for the ground and category + 1 elsewhere. `Recount` chooses its row test by this, so a path
// that returns -1 must leave a plane of the picture's size behind.
int Segmentation::Classify() {
  const ImageDib& source = Source();
  const QRect rect = CountedRect();
  const cv::Size size(source.Width(), source.Height());
  if (recipe_.method == CountMethod::Otsu) {
    // A picture of one level has nothing for a level to tell apart: no objects at any level, where Otsu's level of
    // it, 0, would make the whole picture one.
    const bool contrast = source.SampleBits() > 8 ? HasContrast<uint16_t>(source, rect, recipe_.channel)
                                                  : HasContrast<uint8_t>(source, rect, recipe_.channel);
    if (!contrast) {
      classes_ = cv::Mat(size, CV_8U, cv::Scalar(0));
      return -1;
    }
    // No sample lies above the largest of sixteen bits, so a higher level means the same.
    const int level = std::min(
        recipe_.level >= 0 ? recipe_.level : OtsuLevel(CountLevels(source, rect, recipe_.channel)), UINT16_MAX);
    // Only the phases read the one category as a class; the objects come from the level's test of each row.
    if (globals_.scenario == CountScenario::Phases)
      classes_ = MaskOf(size, rect, LevelTest(source, rect, recipe_.channel, level, recipe_.brightObjects), 1);
    else
      classes_.release();
    return level;
  }
  // A plane of its own: copies of a count share their planes, and assigning zeros would write into the shared one.
  classes_ = cv::Mat(size, CV_8U, cv::Scalar(0));
  // The first range to take a pixel keeps it, so their order decides where ranges overlap: if a
  // range of category 2 comes before one of category 0, a shared pixel is marked 3. Category 253
  // is the highest taken, as its mark, 254, is the last that `Recount` has an entry for.
  for (const ChannelRange& range : recipe_.ranges) {
    if (range.category < 0 || range.category >= recipe_.categories || range.category > 253) continue;
    const ImageDib mask =
        ThresholdMask(source, ColourRange{.space = recipe_.space, .low = range.low, .high = range.high});
    if (mask.IsNull()) continue;
    const auto category = static_cast<uint8_t>(range.category + 1);
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      const uint8_t* inside = mask.Row(y);
      uint8_t* out = classes_.ptr<uint8_t>(y);
      for (int x = rect.left(); x <= rect.right(); ++x)
        if (inside[x] != 0 && out[x] == 0) out[x] = category;
    }
  }
  return -1;
}

void Segmentation::Recount() {
  const int level = Classify();
  const int categories = recipe_.method == CountMethod::Otsu ? 1 : std::clamp(recipe_.categories, 1, 254);
  Result result;
  // A phase is all the pixels of a category, touching or not, so the classes serve as labels. Each
  // category gets an object even if it has no pixels, and `Keep` is not run: neither the size
  // limits nor the border rule removes a phase.
  if (globals_.scenario == CountScenario::Phases) {
    classes_.convertTo(result.labels, CV_32S);
    result.objectOf.assign(categories + 1, kNone);
    for (int category = 0; category < categories; ++category) {
      result.objectOf[category + 1] = category;
      result.objects.push_back({.id = category + 1, .category = category});
    }
    result.nextId = categories + 1;
    Measure(result);
    result_ = std::move(result);
    counted_ = true;
    return;
  }

  // The grains of every category come from one labelling of the pixels marked with their category + 1. Filled holes
  // and parted particles take a mask of each category, and their labellings are merged into one map.
  const ImageDib& source = Source();
  const QRect rect = CountedRect();
  const cv::Size size(source.Width(), source.Height());
  const bool together = globals_.scenario == CountScenario::Grains && !globals_.fillHoles;
  const int passes = together ? 1 : categories;
  if (passes > 1) result.labels = cv::Mat::zeros(size, CV_32S);
  result.objectOf.push_back(kNone);
  // Runs parallel to `result.objects`: both grow by one entry for each region, in the same order,
  // so `MeasureFrom` can pair them by index. Particles leave it empty and are measured from their
  // pixels.
  std::vector<Sums> known;
  for (int pass = 0; pass < passes; ++pass) {
    RowTest inside = level >= 0 ? LevelTest(source, rect, recipe_.channel, level, recipe_.brightObjects)
                     : together ? PlaneMarks(classes_, rect)
                                : PlaneTest(classes_, rect, static_cast<uint8_t>(pass + 1));
    cv::Mat mask;
    if (!together) {
      mask = MaskOf(size, rect, inside, 255);
      if (globals_.fillHoles) FillHoles(mask);
      // From here on the labelling sees the mask with its holes filled. The test refers to `mask`,
      // which therefore has to live until `LabelRuns` returns.
      inside = PlaneTest(mask, rect, 255);
    }
    cv::Mat labels;
    std::vector<int> found;  // the category of each label from 1 on
    if (globals_.scenario == CountScenario::Particles) {
      // The ground is counted among the labels, so a return of 4 stands for three particles.
      found.assign(static_cast<size_t>(PartParticles(mask, labels) - 1), pass);
    } else {
      // The runs' own sums save the pass that measures the objects.
      RunLabelling labelling = LabelRuns(size, rect, inside, filters_.intensity ? LuminanceSum(source) : RunValue());
      labels = labelling.labels;
      for (const RegionSums& region : labelling.regions) {
        found.push_back(together ? region.mark - 1 : pass);
        known.push_back({.area = region.area,
                         .x = static_cast<double>(region.x),
                         .y = static_cast<double>(region.y),
                         .luminance = region.value,
                         .left = region.left,
                         .top = region.top,
                         .right = region.right,
                         .bottom = region.bottom});
      }
    }
    // Moves the labels of this pass behind those already given out. After a first pass with 3
    // objects `objectOf` has 4 entries, so the offset is 3 and label 1 becomes 4, the very entry
    // its object receives below. Label 0 is not copied, so the ground of a later pass leaves
    // earlier labels alone.
    const auto offset = static_cast<int>(result.objectOf.size()) - 1;
    if (passes == 1) {
      result.labels = labels;
    } else {
      cv::Mat shifted = labels + offset;
      shifted.copyTo(result.labels, labels != 0);
    }
    for (const int category : found) {
      result.objectOf.push_back(static_cast<int>(result.objects.size()));
      result.objects.push_back({.category = category});
    }
  }
  Measure(result, globals_.scenario == CountScenario::Particles ? nullptr : &known);
  // Has to follow `Measure`, whose areas, perimeters and edge flags it reads.
  Keep(result);
  result_ = std::move(result);
  counted_ = true;
}

// `known` brings sums gathered during the labelling and saves a pass over the pixels. Without it,
// as for phases, particles and the pieces of a split, the sums are gathered here from the label
// plane.
void Segmentation::Measure(Result& result, const std::vector<Sums>* known) const {
  const ImageDib& source = Source();
  const QRect rect = CountedRect();
  if (known) {
    MeasureFrom(result, *known);
    return;
  }
  std::vector<Sums> sums(result.objects.size());
  const auto add = [&](int x, int y, int luminance) {
    const int object = result.objectOf[result.labels.ptr<int>(y)[x]];
    if (object == kNone) return;
    Sums& s = sums[object];
    ++s.area;
    s.x += x;
    s.y += y;
    s.luminance += luminance;
    s.left = std::min(s.left, x);
    s.right = std::max(s.right, x);
    s.top = std::min(s.top, y);
    s.bottom = std::max(s.bottom, y);
  };
  // The picture is read only when the intensity is wanted. Otherwise the labels are enough, and
  // the luminance sum stays 0.
  if (filters_.intensity) {
    ForEachPixelAnyDepth(source, rect, [&](int x, int y, const auto* pixel, int channels) {
      add(x, y, ChannelSample(pixel, channels, Channel::Luminance));
    });
  } else {
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      const int* label = result.labels.ptr<int>(y);
      for (int x = rect.left(); x <= rect.right(); ++x)
        if (label[x] != 0) add(x, y, 0);
    }
  }
  MeasureFrom(result, sums);
}

// Divides each sum by the area: pixels in columns 2, 3 and 4 give 9 / 3 = 3 as the centre. An
// object without pixels gets zeros rather than a division by zero. A perimeter that was not asked
// for stays 0, and `Keep` compares that 0 with its limits.
void Segmentation::MeasureFrom(Result& result, const std::vector<Sums>& sums) const {
  const QRect rect = CountedRect();
  const bool outlines = filters_.perimeter && globals_.scenario != CountScenario::Phases;
  for (size_t i = 0; i < result.objects.size(); ++i) {
    CountObject& object = result.objects[i];
    const Sums& s = sums[i];
    object.area = static_cast<double>(s.area);
    object.x = s.area ? s.x / static_cast<double>(s.area) : 0;
    object.y = s.area ? s.y / static_cast<double>(s.area) : 0;
    object.intensity = s.area ? static_cast<double>(s.luminance) / static_cast<double>(s.area) : 0;
    object.perimeter = 0;
  }
  // Each object's contour on its own, so the objects share the threads.
  if (outlines)
    cv::parallel_for_(cv::Range(0, static_cast<int>(result.objects.size())), [&](const cv::Range& range) {
      // Each index writes to its own object and only reads the labels, so the threads need no
      // lock.
      for (int i = range.start; i < range.end; ++i) {
        const Sums& s = sums[i];
        if (s.area == 0) continue;
        // The box is tested before the label is looked up: the tracing asks for neighbours one
        // step outside the object, and at the picture's edge those lie outside the plane.
        const auto inside = [&](int x, int y) {
          return x >= s.left && x <= s.right && y >= s.top && y <= s.bottom &&
                 result.objectOf[result.labels.ptr<int>(y)[x]] == i;
        };
        // `TracedPerimeter` has to start from the object's first pixel row by row, which is the
        // leftmost one in its top row.
        int x = s.left;
        while (!inside(x, s.top)) ++x;
        result.objects[i].perimeter = TracedPerimeter({x, s.top}, inside);
      }
    });
  // Whether each object touches the edge of the region, for the clean-border rule of `Keep`.
  const QRect inner = rect.adjusted(1, 1, -1, -1);
  // `inner` is the counted rectangle without its outermost pixels. For columns 0 to 9 it spans 1
  // to 8, so an object that reaches column 0 or 9 is at the edge. With a region set, its edge
  // counts and not the picture's.
  result.atEdge.assign(result.objects.size(), false);
  for (size_t i = 0; i < result.objects.size(); ++i) {
    const Sums& s = sums[i];
    result.atEdge[i] = s.area != 0 && (s.left < inner.left() || s.top < inner.top() || s.right > inner.right() ||
                                       s.bottom > inner.bottom());
  }
}

// Rewrites `objectOf` and the list but not the label plane, where the labels of removed objects
// now lead to `kNone`. The kept objects are numbered from 1 without gaps: if the second of three
// falls out, the third moves to index 1 with id 2, and `nextId` becomes 3.
void Segmentation::Keep(Result& result) const {
  std::vector<int> newIndex(result.objects.size(), kNone);
  std::vector<CountObject> kept;
  for (size_t i = 0; i < result.objects.size(); ++i) {
    CountObject object = result.objects[i];
    // The limits are inclusive and may come in either order: a minimum of 500 with a maximum of
    // 100 keeps areas from 100 to 500.
    const bool inside = object.area >= std::min(filters_.minArea, filters_.maxArea) &&
                        object.area <= std::max(filters_.minArea, filters_.maxArea) &&
                        object.perimeter >= std::min(filters_.minPerimeter, filters_.maxPerimeter) &&
                        object.perimeter <= std::max(filters_.minPerimeter, filters_.maxPerimeter);
    if (object.area <= 0 || !inside || (globals_.cleanBorders && result.atEdge[i])) continue;
    newIndex[i] = static_cast<int>(kept.size());
    object.id = static_cast<int>(kept.size()) + 1;
    kept.push_back(object);
  }
  for (int& object : result.objectOf)
    if (object != kNone) object = newIndex[object];
  result.nextId = static_cast<int>(kept.size()) + 1;
  result.objects = std::move(kept);
}

ImageDib Segmentation::Render(const CountRecipe& recipe, const CountFilters& filters) {
  if (IsNull()) return {};
  Count(recipe, filters);
  return OutputImage();
}

void Segmentation::Count(const CountRecipe& recipe, const CountFilters& filters) {
  if (IsNull()) return;
  recipe_ = recipe;
  filters_ = filters;
  if (filters_.colours.empty()) filters_.colours.push_back(qRgb(255, 0, 0));
  Recount();
}

void Segmentation::Count(const CountRecipe& recipe, const CountFilters& filters, const CountGlobals& globals,
                         const QRect& rect) {
  // The scope has to be stored first, because the count reads it. Whether it changed does not
  // matter here, as the count runs in any case.
  Rescope(globals, rect);
  Count(recipe, filters);
}

// Drops the count too: `OutputImage` then gives the original, and `Split`, `Delete` and `SetScope`
// return false until the next `Count`. Steps already kept stay.
ImageDib Segmentation::InputImage() {
  if (IsNull()) return {};
  counted_ = false;
  result_ = {};
  return original_->Clone();
}

ImageDib Segmentation::OutputImage() const {
  if (IsNull()) return {};
  // Without objects nothing is painted or labelled: the picture stays as it is.
  if (!counted_ || result_.objects.empty()) return original_->Clone();
  ImageDib rendering = RenderingOf(Source());
  if (rendering.IsNull() || globals_.outline == OutlineStyle::None) return rendering;
  // The filter colours have eight bits a channel and are moved up to the picture's depth: at 12
  // bits the shift is 4 and 255 becomes 4080. They are stored blue first, the order in which
  // `PaintObjects` writes them.
  const int shift = std::max(Source().SampleBits() - 8, 0);
  std::vector<std::array<int, 3>> colours;
  colours.reserve(filters_.colours.size());
  for (const QRgb colour : filters_.colours)
    colours.push_back({qBlue(colour) << shift, qGreen(colour) << shift, qRed(colour) << shift});
  if (shift > 0)
    PaintObjects<uint16_t>(rendering, result_.labels, result_.objectOf, result_.objects, colours, globals_.outline);
  else
    PaintObjects<uint8_t>(rendering, result_.labels, result_.objectOf, result_.objects, colours, globals_.outline);
  return rendering;
}

bool Segmentation::Rescope(const CountGlobals& globals, const QRect& rect) {
  if (IsNull()) return false;
  const QRect whole(QPoint(0, 0), original_->Size());
  // A rectangle that covers the whole picture is stored as an empty one, so "everything" has a
  // single form and going from one such rectangle to another is not taken for a change.
  const QRect wanted = rect.contains(whole) ? QRect() : rect & whole;
  const bool changed = wanted != region_ || !(globals == globals_);
  region_ = wanted;
  globals_ = globals;
  return changed;
}

bool Segmentation::SetRegion(const QRect& rect) { return SetScope(globals_, rect); }

bool Segmentation::SetScope(const CountGlobals& globals, const QRect& rect) {
  // `Rescope` comes first in the condition so that the scope is stored even without a count, ready
  // for the next one. A recount starts from the picture again, so earlier splits and deletions are
  // lost.
  if (!Rescope(globals, rect) || !counted_) return false;
  Recount();
  return true;
}

std::array<int, 3> Segmentation::PickColour(QPoint pixel, int average, ColourSpace space) const {
  if (IsNull() || !QRect(QPoint(0, 0), original_->Size()).contains(pixel)) return {-1, -1, -1};
  // The reach is half the side, rounded down: 3 gives 1 and a 3 x 3 square, 7 gives 3 and 7 x 7,
  // while 4 gives 2 and so acts like 5. The square is cut at the picture's edge but still holds
  // `pixel`, so `count` is at least 1 in the division below.
  const int reach = std::clamp(average, 1, 7) / 2;
  const QRect square =
      QRect(pixel - QPoint(reach, reach), pixel + QPoint(reach, reach)) & QRect(QPoint(0, 0), original_->Size());
  std::array<int64_t, 3> sums{};
  int64_t count = 0;
  ForEachPixelAnyDepth(Source(), square, [&](int, int, const auto* sample, int channels) {
    for (int c = 0; c < 3; ++c) sums[c] += ChannelSample(sample, channels, static_cast<Channel>(c));
    ++count;
  });
  std::array<int, 3> rgb{};
  // Adding half the count rounds to the nearest value: over 9 pixels a sum of 41 gives (41 + 4) /
  // 9 = 5, where a plain division gives 4.
  for (int c = 0; c < 3; ++c) rgb[c] = static_cast<int>((sums[c] + count / 2) / count);
  if (space == ColourSpace::Rgb) return rgb;
  const int shift = std::max(Source().SampleBits() - 8, 0);
  // The conversion runs on eight bits, with the hue spread over the full byte, so deeper samples
  // are shifted down first: 4095 at 12 bits becomes 255. OpenCV expects blue first here.
  cv::Mat bgr(
      1, 1, CV_8UC3,
      cv::Scalar(std::min(rgb[2] >> shift, 255), std::min(rgb[1] >> shift, 255), std::min(rgb[0] >> shift, 255)));
  cv::Mat hsv;
  cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV_FULL);
  const auto& p = hsv.at<cv::Vec3b>(0, 0);
  return {p[0], p[1], p[2]};
}

// Each object that the line strikes is replaced by its pieces, even if the line ends inside it and
// leaves just one. The work is done on a copy, so a line that meets no object returns false and
// leaves `result_` as it was.
bool Segmentation::Split(QPoint from, QPoint to) {
  if (IsNull() || !counted_ || globals_.scenario == CountScenario::Phases) return false;
  cv::Mat cut = cv::Mat::zeros(result_.labels.size(), CV_8U);
  // A 4-connected line has no diagonal steps. Across a diagonal step the pixels on either side
  // would still be 8-connected, and the object would not come apart.
  cv::line(cut, {from.x(), from.y()}, {to.x(), to.y()}, 255, 1, cv::LINE_4);
  std::vector<bool> struck(result_.objects.size(), false);
  bool any = false;
  for (int y = 0; y < cut.rows; ++y)
    for (int x = 0; x < cut.cols; ++x)
      if (cut.at<uint8_t>(y, x) != 0) {
        const int object = result_.objectOf[result_.labels.at<int>(y, x)];
        if (object != kNone) any = struck[object] = true;
      }
  if (!any) return false;

  Result result = result_;
  // Copying a result shares its label plane with `result_` and with kept steps, so it is cloned
  // before pixels are changed.
  result.labels = result_.labels.clone();
  // The pixels under the line become ground, so the pieces together have a smaller area than the
  // object had.
  result.labels.setTo(0, cut);
  // Each struck object falls into its 8-connected pieces, each a new label and object. The pieces are found object by
  // object, since struck objects may touch, as particles or objects of two categories do, and must stay apart.
  std::vector<cv::Rect> boxes(struck.size());
  // Boxes limit the search for pieces to the surroundings of each struck object. An object that
  // lay wholly under the line keeps an empty box, gets no piece and disappears.
  for (int y = 0; y < cut.rows; ++y) {
    const int* label = result.labels.ptr<int>(y);
    for (int x = 0; x < cut.cols; ++x) {
      const int object = result.objectOf[label[x]];
      if (object != kNone && struck[object]) boxes[object] |= cv::Rect(x, y, 1, 1);
    }
  }
  cv::Mat pieces = cv::Mat::zeros(cut.size(), CV_32S);
  int count = 1;  // the pieces' numbers so far, and the ground
  for (size_t object = 0; object < boxes.size(); ++object) {
    const cv::Rect& box = boxes[object];
    if (box.empty()) continue;
    cv::Mat own = cv::Mat::zeros(box.size(), CV_8U);
    for (int y = 0; y < box.height; ++y) {
      const int* label = result.labels.ptr<int>(box.y + y) + box.x;
      uint8_t* out = own.ptr<uint8_t>(y);
      for (int x = 0; x < box.width; ++x)
        if (result.objectOf[label[x]] == static_cast<int>(object)) out[x] = 255;
    }
    cv::Mat ownPieces;
    const int found = cv::connectedComponents(own, ownPieces, 8, CV_32S);
    for (int y = 0; y < box.height; ++y) {
      const int* piece = ownPieces.ptr<int>(y);
      int* out = pieces.ptr<int>(box.y + y) + box.x;
      for (int x = 0; x < box.width; ++x)
        if (piece[x] != 0) out[x] = count - 1 + piece[x];
    }
    // `found` includes the ground. If the first object gives 2 pieces, `found` is 3: they are
    // numbered 1 and 2, `count` becomes 3, and the next object's first piece is 3 - 1 + 1 = 3.
    count += found - 1;
  }
  std::vector<int> pieceLabel(count, 0);
  for (int y = 0; y < cut.rows; ++y) {
    const int* piece = pieces.ptr<int>(y);
    int* label = result.labels.ptr<int>(y);
    for (int x = 0; x < cut.cols; ++x) {
      if (piece[x] == 0) continue;
      int& newLabel = pieceLabel[piece[x]];
      // The first pixel of a piece, row by row, creates its label and object. The category is
      // looked up through the old label, so this has to happen before `label[x]` is overwritten.
      if (newLabel == 0) {
        newLabel = static_cast<int>(result.objectOf.size());
        result.objectOf.push_back(static_cast<int>(result.objects.size()));
        // Ids go on from `nextId` and are not used again: splitting object 3 of 5 in two removes
        // id 3 and adds 6 and 7.
        result.objects.push_back(
            {.id = result.nextId++, .category = result.objects[result.objectOf[label[x]]].category});
      }
      label[x] = newLabel;
    }
  }
  // The struck objects are gone: their labels now name nothing.
  std::vector<int> newIndex(result.objects.size(), kNone);
  std::vector<CountObject> objects;
  for (size_t i = 0; i < result.objects.size(); ++i) {
    // `struck` covers just the objects from before the split. The pieces were added behind them
    // and are all kept.
    if (i < struck.size() && struck[i]) continue;
    newIndex[i] = static_cast<int>(objects.size());
    objects.push_back(result.objects[i]);
  }
  for (int& object : result.objectOf)
    if (object != kNone) object = newIndex[object];
  result.objects = std::move(objects);
  // The shapes are new, so the pixels are summed again. `Keep` is not called, so pieces below the
  // size limits stay.
  Measure(result);
  result_ = std::move(result);
  return true;
}

// Takes objects off the list and points their labels to `kNone`, while the label plane stays as it
// is and can still be shared with kept steps. The other objects keep their ids. Unknown ids are
// ignored, and if none matches the result is false.
bool Segmentation::Delete(std::span<const int> ids) {
  if (IsNull() || !counted_) return false;
  std::vector<int> newIndex(result_.objects.size(), kNone);
  std::vector<CountObject> objects;
  for (size_t i = 0; i < result_.objects.size(); ++i) {
    if (std::ranges::find(ids, result_.objects[i].id) != ids.end()) continue;
    newIndex[i] = static_cast<int>(objects.size());
    objects.push_back(result_.objects[i]);
  }
  if (objects.size() == result_.objects.size()) return false;
  Result result = result_;
  for (int& object : result.objectOf)
    if (object != kNone) object = newIndex[object];
  result.objects = std::move(objects);
  result_ = std::move(result);
  return true;
}

// Gives one pixel for each object named, its first row by row. They come in the order of the scan,
// not of `ids`, and the scan ends once `left` reaches 0. An object without pixels, such as an
// empty phase, adds nothing.
std::vector<QPoint> Segmentation::PixelsOf(std::span<const int> ids) const {
  std::vector<QPoint> pixels;
  if (IsNull() || !counted_ || result_.labels.empty()) return pixels;
  std::vector<bool> wanted(result_.objects.size(), false);
  size_t left = 0;
  for (size_t i = 0; i < result_.objects.size(); ++i)
    if (std::ranges::find(ids, result_.objects[i].id) != ids.end()) wanted[i] = true, ++left;
  for (int y = 0; y < result_.labels.rows && left > 0; ++y) {
    const int* label = result_.labels.ptr<int>(y);
    for (int x = 0; x < result_.labels.cols && left > 0; ++x) {
      const int object = result_.objectOf[label[x]];
      if (object == kNone || !wanted[object]) continue;
      wanted[object] = false;
      --left;
      pixels.emplace_back(x, y);
    }
  }
  return pixels;
}

// Pixels outside the picture or on no object are passed over, so the list can be shorter than
// `pixels` and its places need not match. Two pixels of one object give its id twice.
std::vector<int> Segmentation::IdsAt(std::span<const QPoint> pixels) const {
  std::vector<int> ids;
  if (IsNull() || !counted_ || result_.labels.empty()) return ids;
  for (const QPoint pixel : pixels) {
    if (pixel.x() < 0 || pixel.y() < 0 || pixel.x() >= result_.labels.cols || pixel.y() >= result_.labels.rows)
      continue;
    const int object = result_.objectOf[result_.labels.at<int>(pixel.y(), pixel.x())];
    if (object != kNone) ids.push_back(result_.objects[object].id);
  }
  return ids;
}

// A block can appear more than once, since a kept step may share its label plane with `result_`.
std::vector<std::span<const uint8_t>> Segmentation::HeldBlocks() const {
  std::vector<std::span<const uint8_t>> blocks;
  for (const SharedImage* image : {&original_, &work_})
    if (*image) blocks.push_back((*image)->Bytes());
  // A plane may be a part of a larger one, which it keeps whole.
  const auto add = [&blocks](const cv::Mat& plane) {
    // A matrix that OpenCV allocated reports its whole allocation. One laid over other memory has
    // no such record, so its start and end are used instead.
    if (plane.u && plane.u->data) {
      blocks.emplace_back(plane.u->data, plane.u->size);
    } else if (plane.datastart) {
      blocks.emplace_back(plane.datastart, static_cast<size_t>(plane.dataend - plane.datastart));
    }
  };
  add(classes_);
  add(result_.labels);
  for (const auto& [step, result] : steps_) add(result.labels);
  return blocks;
}

// Replaces a step kept under the same number. The label plane is shared and not copied, so code
// that changes labels has to clone them first, as `Split` does.
void Segmentation::KeepStep(int step) { steps_[step] = result_; }

// Brings back the result alone: the recipe, filters, scope and region stay as they are. For a
// number that was not kept, `result_` is left untouched.
bool Segmentation::GoToStep(int step) {
  const auto found = steps_.find(step);
  if (found == steps_.end()) return false;
  result_ = found->second;
  return true;
}

}  // namespace skylarq::pixwerk
