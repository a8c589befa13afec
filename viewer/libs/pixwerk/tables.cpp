/*
 * Adjusts samples through lookup tables, one each for red, green and blue, which are built first
 * and applied afterwards. The builders work from fixed settings, from curve points or from a
 * histogram of the image, and hand TablesFor a formula that it rounds and clamps to the depth.
 * ApplyTables then maps a copy of the image through the result, so the tables must have been built
 * for the depth of that copy. Curves go through Knots, which sorts and cleans the points, before
 * they are interpolated or fitted. ToGrey stands apart: it mixes the three colours of a pixel,
 * which a table for each colour cannot do.
 */
#include "viewer/libs/pixwerk/tables.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace skylarq::pixwerk {
namespace {

// Sample must be the type the image stores. The clamp to the depth's limit keeps the lookup inside
// the table when a 16-bit sample holds more than its depth allows: at 10 bits, 1500 reads entry
// 1023.
template <typename Sample>
void MapRows(ImageDib& image, const QRect& rect, const Tables& tables) {
  const int channels = image.Channels();
  const int limit = SampleLimit(image);
  // Samples are blue first; the tables are red first.
  std::array<const uint16_t*, 3> byChannel{tables[2].data(), tables[1].data(), tables[0].data()};
  // With a single channel, slot 0 would otherwise hold the blue table, while grey images use the
  // first.
  if (channels == 1) byChannel[0] = tables[0].data();
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    Sample* sample = image.Row<Sample>(y) + static_cast<ptrdiff_t>(rect.left()) * channels;
    for (int x = 0; x < rect.width(); ++x)
      for (int c = 0; c < channels; ++c, ++sample)
        *sample = static_cast<Sample>(byChannel[c][std::min<int>(*sample, limit)]);
  }
}

double Clamp01(double value) { return std::clamp(value, 0.0, 1.0); }

/// The points sorted by input, one for each input (the last given wins), inside 0..1.
std::vector<CurvePoint> Knots(const Curve& curve) {
  std::vector<CurvePoint> points;
  // The cut to the maximum comes before the sort, so it is the points given last that are dropped,
  // not those with the largest input.
  const auto given = std::span(curve.points).first(std::min<size_t>(curve.points.size(), kMaxCurvePoints));
  for (const CurvePoint& point : given) points.push_back({Clamp01(point.x), Clamp01(point.y)});
  // The sort has to be stable: points with equal input stay in the order given, which lets the
  // loop below keep the last. Clamping can create such equals, as inputs 1.0 and 1.2 both become
  // 1.
  std::ranges::stable_sort(points, {}, &CurvePoint::x);
  std::vector<CurvePoint> unique;
  for (const CurvePoint& point : points) {
    // Distinct inputs are what keep the divisions by the width of a segment in Linear,
    // MonotoneTangents and Hermite from dividing by zero.
    if (!unique.empty() && unique.back().x == point.x)
      unique.back() = point;
    else
      unique.push_back(point);
  }
  return unique;
}

/// The segment of `knots` that holds `x`, which lies between the first and the last.
size_t SegmentOf(const std::vector<CurvePoint>& knots, double x) {
  // Needs at least two knots, or the size less 2 would wrap round. With knots at 0, 0.5 and 1, an
  // input of 0.5 finds the third knot and gives segment 1; an input of 1 finds the end and is held
  // back to segment 1 as well.
  const auto next = std::ranges::upper_bound(knots, x, {}, &CurvePoint::x);
  return std::min<size_t>(std::max<ptrdiff_t>(next - knots.begin(), 1) - 1, knots.size() - 2);
}

double Linear(const std::vector<CurvePoint>& knots, double x) {
  const size_t k = SegmentOf(knots, x);
  const CurvePoint& a = knots[k];
  const CurvePoint& b = knots[k + 1];
  return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
}

/// Tangents that keep a cubic Hermite curve monotone between the knots.
std::vector<double> MonotoneTangents(const std::vector<CurvePoint>& knots) {
  const size_t n = knots.size();
  std::vector<double> secants(n - 1);
  for (size_t k = 0; k + 1 < n; ++k) secants[k] = (knots[k + 1].y - knots[k].y) / (knots[k + 1].x - knots[k].x);
  std::vector<double> tangents(n);
  tangents.front() = secants.front();
  tangents.back() = secants.back();
  // An inner knot takes the mean of the slopes on both sides. Where they differ in sign or one is
  // 0, the knot is a peak, a valley or the edge of a flat, and a level tangent keeps the curve
  // from passing beyond it.
  for (size_t k = 1; k + 1 < n; ++k)
    tangents[k] = secants[k - 1] * secants[k] > 0 ? (secants[k - 1] + secants[k]) / 2 : 0;
  // Each segment limits its two tangents, measured in units of its own slope, to a circle of
  // radius 3, within which the cubic stays monotone. Slopes 0.2 and 1.8 give the knot between them
  // the tangent 1.0; in the first segment a is 1 and b is 5, the length about 5.1, so that tangent
  // falls to about 0.59. Scaling only shrinks tangents, so a later segment cannot undo the limit
  // of an earlier one.
  for (size_t k = 0; k + 1 < n; ++k) {
    // Both ends of a flat segment must be level for the curve to stay flat, and the slope of 0
    // cannot be divided by.
    if (secants[k] == 0) {
      tangents[k] = tangents[k + 1] = 0;
      continue;
    }
    const double a = tangents[k] / secants[k];
    const double b = tangents[k + 1] / secants[k];
    const double length = std::hypot(a, b);
    if (length > 3) {
      tangents[k] = 3 * a / length * secants[k];
      tangents[k + 1] = 3 * b / length * secants[k];
    }
  }
  return tangents;
}

double Hermite(const std::vector<CurvePoint>& knots, const std::vector<double>& tangents, double x) {
  const size_t k = SegmentOf(knots, x);
  // The tangents are slopes per unit of input, while t runs from 0 to 1 across the segment, hence
  // the factor h on both tangent terms below.
  const double h = knots[k + 1].x - knots[k].x;
  const double t = (x - knots[k].x) / h;
  const double t2 = t * t;
  const double t3 = t2 * t;
  return (2 * t3 - 3 * t2 + 1) * knots[k].y + (t3 - 2 * t2 + t) * h * tangents[k] +
         (-2 * t3 + 3 * t2) * knots[k + 1].y + (t3 - t2) * h * tangents[k + 1];
}

/// The coefficients, lowest power first, of the least-squares polynomial through the knots.
std::vector<double> FitPolynomial(const std::vector<CurvePoint>& knots, int degree) {
  // A polynomial of degree n needs n + 1 distinct knots, so three knots lower a degree of 5 to 2,
  // which makes three terms. At least two knots are required, or the bounds of the clamp would
  // cross; SampleCurve sees to that.
  const int terms = std::clamp(degree, 1, std::min<int>(kMaxFitDegree, static_cast<int>(knots.size()) - 1)) + 1;
  cv::Mat powers(static_cast<int>(knots.size()), terms, CV_64F);
  cv::Mat outputs(static_cast<int>(knots.size()), 1, CV_64F);
  for (int row = 0; row < powers.rows; ++row) {
    for (int term = 0; term < terms; ++term) powers.at<double>(row, term) = std::pow(knots[row].x, term);
    outputs.at<double>(row) = knots[row].y;
  }
  cv::Mat coefficients;
  // There may be more rows than unknowns, which the SVD solves in the least-squares sense. With as
  // many terms as knots the polynomial passes through them, up to rounding.
  cv::solve(powers, outputs, coefficients, cv::DECOMP_SVD);
  return {coefficients.begin<double>(), coefficients.end<double>()};
}

}  // namespace

ImageDib ApplyTables(const ImageDib& image, const Tables& tables, const Area& area) {
  ImageDib result = WorkCopy(image);
  if (result.IsNull()) return {};
  const size_t levels = static_cast<size_t>(SampleLimit(result)) + 1;
  // The depth is that of the working copy. Empty tables, which AutoClipTables and BalanceTables
  // return when they cannot read their image, end here in a null image. All three tables are
  // checked, even for a grey image.
  if (std::ranges::any_of(tables, [levels](const auto& table) { return table.size() < levels; })) return {};
  const QRect rect = AreaRect(result, area);
  if (rect.isEmpty()) return result;
  if (result.SampleBits() > 8)
    MapRows<uint16_t>(result, rect, tables);
  else
    MapRows<uint8_t>(result, rect, tables);
  return result;
}

Tables BrightnessContrastTables(int sampleBits, const BrightnessContrast& values) {
  const double shift = std::clamp(values.brightness, -100, 100) / 100.0;
  const double slope = 1 + std::clamp(values.contrast, -100, 100) / 100.0;
  // The lower bound on gamma keeps the division finite. A gamma of 2 gives the exponent 0.5, which
  // lifts 0.25 to 0.5.
  const double power = 1 / std::clamp(values.gamma, 0.1, 10.0);
  return TablesFor(sampleBits, [&](int, int level, int limit) {
    // The slope turns about the middle, then the shift is added. At 8 bits, with contrast 100 and
    // brightness 10, level 128 becomes 1/255 + 0.5 + 0.1, which is level 154. Clamping before the
    // power keeps a negative base out of std::pow.
    const double t = Clamp01((static_cast<double>(level) / limit - 0.5) * slope + 0.5 + shift);
    return std::pow(t, power) * limit;
  });
}

Tables LevelsTables(int sampleBits, const std::array<Levels, 3>& levels) {
  return TablesFor(sampleBits, [&](int colour, int level, int limit) {
    const Levels& own = levels[colour];
    // Applied to all four ends: a negative value stands for the largest sample, and one beyond the
    // depth is cut to it.
    const auto value = [limit](int given) { return given < 0 ? limit : std::min(given, limit); };
    const int low = value(own.inputLow);
    const int high = value(own.inputHigh);
    // When the input ends meet or cross, the ramp becomes a step at the high end, which avoids
    // dividing by 0: with both at 100, level 99 gives 0 and level 100 gives 1.
    const double t = high > low ? Clamp01(static_cast<double>(level - low) / (high - low)) : level >= high ? 1.0 : 0.0;
    const double shaped = std::pow(t, 1 / std::clamp(own.gamma, 0.1, 10.0));
    // The output ends may be given in reverse: 255 and 0 turn the ramp downwards and invert the
    // colour.
    return value(own.outputLow) + shaped * (value(own.outputHigh) - value(own.outputLow));
  });
}

std::vector<double> SampleCurve(const Curve& curve, int count) {
  const std::vector<CurvePoint> knots = Knots(curve);
  std::vector<double> outputs(static_cast<size_t>(std::max(count, 0)));
  const std::vector<double> tangents =
      knots.size() >= 2 && curve.kind == CurveKind::Smooth ? MonotoneTangents(knots) : std::vector<double>{};
  const std::vector<double> coefficients =
      knots.size() >= 2 && curve.kind == CurveKind::Fit ? FitPolynomial(knots, curve.degree) : std::vector<double>{};
  for (size_t i = 0; i < outputs.size(); ++i) {
    // A single sample is taken at input 0, since there is no step to divide by.
    const double x = count > 1 ? static_cast<double>(i) / (count - 1) : 0;
    if (knots.empty()) {
      outputs[i] = x;
    } else if (knots.size() == 1) {
      outputs[i] = knots[0].y;
    } else if (curve.kind == CurveKind::Fit) {
      // The polynomial is evaluated across the whole range: it fits the points, not their span.
      outputs[i] = Clamp01(std::accumulate(coefficients.rbegin(), coefficients.rend(), 0.0,
                                           [x](double sum, double coefficient) { return sum * x + coefficient; }));
    } else if (x <= knots.front().x) {
      // Linear and Smooth hold the value of the end knot outside the knots: with the first at 0.2,
      // an input of 0.1 gives that knot's output. This also leaves SegmentOf only inputs between
      // the knots.
      outputs[i] = knots.front().y;
    } else if (x >= knots.back().x) {
      outputs[i] = knots.back().y;
    } else {
      outputs[i] = Clamp01(curve.kind == CurveKind::Smooth ? Hermite(knots, tangents, x) : Linear(knots, x));
    }
  }
  return outputs;
}

Tables CurveTables(int sampleBits, const std::array<Curve, 3>& curves) {
  // One sample for each level puts sample i exactly at input i / limit, so the outputs can be
  // indexed by level.
  const int levels = 1 << sampleBits;
  std::array<std::vector<double>, 3> outputs;
  for (int colour = 0; colour < 3; ++colour) outputs[colour] = SampleCurve(curves[colour], levels);
  return TablesFor(sampleBits, [&](int colour, int level, int limit) { return outputs[colour][level] * limit; });
}

Tables AutoClipTables(const ImageDib& image, const AutoClip& clip, const Area& area) {
  ImageDib converted;
  const ImageDib& source = ReadForm(image, converted);
  if (source.IsNull()) return {};
  const QRect rect = AreaRect(source, area);
  const bool grey = source.Channels() == 1;
  std::array<std::vector<uint64_t>, 3> counts;
  for (int colour = 0; colour < 3; ++colour)
    counts[colour] = CountLevels(source, rect, grey ? Channel::Luminance : static_cast<Channel>(colour));
  // The sum is formed before any of the three is overwritten. All colours then get the same ends.
  if (clip.linked && !grey) {
    for (size_t level = 0; level < counts[0].size(); ++level)
      counts[0][level] = counts[1][level] = counts[2][level] = counts[0][level] + counts[1][level] + counts[2][level];
  }

  std::array<std::pair<int, int>, 3> ends;
  for (int colour = 0; colour < 3; ++colour) {
    const std::vector<uint64_t>& levels = counts[colour];
    const auto total = static_cast<double>(std::accumulate(levels.begin(), levels.end(), uint64_t{0}));
    const double dark = total * std::clamp(clip.darkPercent, 0.0, 10.0) / 100;
    const double bright = total * std::clamp(clip.brightPercent, 0.0, 10.0) / 100;
    // The first level past the dark share from below, and past the bright share from above.
    int low = 0;
    // With 1000 pixels and 1 percent, the dark share is 10. Counts of 4, 6 and 20 from level 0 up
    // are seen as 4, 10 and 30, so low stops at level 2.
    for (auto seen = static_cast<double>(levels[0]); seen <= dark && low + 1 < static_cast<int>(levels.size());)
      seen += static_cast<double>(levels[++low]);
    int high = static_cast<int>(levels.size()) - 1;
    for (auto seen = static_cast<double>(levels[high]); seen <= bright && high > 0;)
      seen += static_cast<double>(levels[--high]);
    ends[colour] = {low, high};
  }
  return TablesFor(source.SampleBits(), [&](int colour, int level, int limit) {
    const auto [low, high] = ends[colour];
    // A single level, or nothing counted at all, leaves no range to stretch, and the table keeps
    // every level as it is. With nothing counted, low runs to the top and high to 0.
    if (high <= low) return static_cast<double>(level);
    // Levels outside the ends land below 0 or above the limit, and TablesFor clamps them. With
    // ends 50 and 200 at 8 bits, level 125 gives 127.5, rounded to 128.
    return static_cast<double>(level - low) * limit / (high - low);
  });
}

Tables BalanceTables(const ImageDib& image, const QRect& sample) {
  ImageDib converted;
  const ImageDib& source = ReadForm(image, converted);
  if (source.IsNull()) return {};
  std::array<double, 3> means{};
  const QRect rect = AreaRect(source, sample);
  for (int colour = 0; colour < 3; ++colour) {
    const std::vector<uint64_t> levels = CountLevels(source, rect, static_cast<Channel>(colour));
    double pixels = 0;
    for (size_t level = 0; level < levels.size(); ++level) {
      pixels += static_cast<double>(levels[level]);
      means[colour] += static_cast<double>(level) * static_cast<double>(levels[level]);
    }
    if (pixels > 0) means[colour] /= pixels;
  }
  // Means of 100, 120 and 140 have the neutral 120, so red is multiplied by 1.2, green by 1 and
  // blue by about 0.86. A colour whose mean is 0 has no gain and keeps its levels.
  const double neutral = (means[0] + means[1] + means[2]) / 3;
  return TablesFor(source.SampleBits(), [&](int colour, int level, int) {
    return means[colour] > 0 ? level * neutral / means[colour] : level;
  });
}

Tables InvertTables(int sampleBits) {
  return TablesFor(sampleBits, [](int, int level, int limit) { return limit - level; });
}

ImageDib ToGrey(const ImageDib& image, const Area& area) {
  ImageDib colour = WorkCopy(image);
  if (colour.IsNull() || colour.Channels() == 1) return colour;
  const bool deep = colour.SampleBits() > 8;
  // With an area the three channels must stay, so grey is written as three equal samples, through
  // a view onto the pixels of the image that is returned.
  if (area) {
    cv::Mat samples = MatView(colour);
    const QRect rect = AreaRect(colour, area);
    for (int y = rect.top(); y <= rect.bottom(); ++y)
      for (int x = rect.left(); x <= rect.right(); ++x) {
        if (deep) {
          auto& pixel = samples.at<cv::Vec3w>(y, x);
          pixel = cv::Vec3w::all(static_cast<uint16_t>(Luminance(pixel[2], pixel[1], pixel[0])));
        } else {
          auto& pixel = samples.at<cv::Vec3b>(y, x);
          pixel = cv::Vec3b::all(static_cast<uint8_t>(Luminance(pixel[2], pixel[1], pixel[0])));
        }
      }
    return colour;
  }
  // Without an area the result is a new single-channel image, so the density has to be carried
  // over by hand at the end.
  ImageDib grey = ImageDib::Create(colour.Width(), colour.Height(), {deep ? colour.SampleBits() : 8});
  if (grey.IsNull()) return {};
  for (int y = 0; y < colour.Height(); ++y)
    for (int x = 0; x < colour.Width(); ++x) {
      if (deep) {
        const uint16_t* pixel = colour.Row<uint16_t>(y) + 3 * x;
        grey.Row<uint16_t>(y)[x] = static_cast<uint16_t>(Luminance(pixel[2], pixel[1], pixel[0]));
      } else {
        const uint8_t* pixel = colour.Row(y) + 3 * x;
        grey.Row(y)[x] = static_cast<uint8_t>(Luminance(pixel[2], pixel[1], pixel[0]));
      }
    }
  grey.SetDensity(colour.Density());
  return grey;
}

}  // namespace skylarq::pixwerk
