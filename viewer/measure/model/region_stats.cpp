/*
 * Computes grey-value statistics over the image pixels that a geometric shape encloses. The region
 * builders pair a shape with a box of pixels, RowSpans turns each row of that box into runs of
 * member columns, and ComputeRegionStats adds up the grey values along the runs. For curved and
 * rotated shapes the ends of a run are estimated in floating point and then corrected by the
 * membership rule, while polygons are worked out in integers throughout. The weight tables are the
 * only state shared between calls; they are built on first use and only read afterwards.
 */
#include "viewer/measure/model/region_stats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <ranges>

#include "viewer/measure/model/geometry.h"

namespace skylarq {
namespace {

// The weights of red, green and blue, each product truncated, for every 16-bit sample.
struct GreyTables {
  // Indexed by the full 16-bit range, so 8-bit and 16-bit samples use the same tables and no index
  // needs a check.
  std::array<uint16_t, 65536> red{}, green{}, blue{};

  GreyTables() {
    for (uint32_t v = 0; v < 65536; ++v) {
      // Truncating each product before the sum makes white slightly darker than its samples: 255
      // gives 76 + 149 + 29 = 254. Summing first and truncating once would change results.
      red[v] = static_cast<uint16_t>(v * 0.299);
      green[v] = static_cast<uint16_t>(v * 0.587);
      blue[v] = static_cast<uint16_t>(v * 0.114);
    }
  }
  uint32_t Grey(uint32_t r, uint32_t g, uint32_t b) const { return red[r] + green[g] + blue[b]; }
};

const GreyTables& Tables() {
  // A function-local static is constructed once, on the first call, even when several threads
  // arrive together.
  static const GreyTables tables;
  return tables;
}

// Shapes.

bool InPolygon(const std::vector<QPoint>& points, int64_t x, int64_t y) {
  // Adds 1 for an edge that passes the row towards greater y and subtracts 1 for one that passes
  // it the other way, if the pixel lies strictly left of the crossing. Each edge takes in its
  // lower y and leaves out its higher one, so a vertex shared by two edges is not counted twice
  // and a horizontal edge counts for nothing. PolygonSpans must keep the same rule.
  const size_t n = points.size();
  int winding = 0;
  for (size_t i = 0; i < n; ++i) {
    const QPoint& p = points[i];
    const QPoint& q = points[(i + 1) % n];
    const int64_t c = (y - p.y()) * int64_t{q.x() - p.x()} - (x - p.x()) * int64_t{q.y() - p.y()};
    if (p.y() <= y && y < q.y() && c > 0) ++winding;
    if (q.y() <= y && y < p.y() && c < 0) --winding;
  }
  return winding != 0;
}

// Accepts the bounds in either order. Equal bounds admit no value, so a rectangle without width
// has no pixels.
bool StrictlyBetween(double value, double a, double b) { return std::min(a, b) < value && value < std::max(a, b); }

// The visitor behind InShape, with one overload for each alternative of RegionShape. A new shape
// needs an overload here and a branch in RowSpans.
struct ShapeTest {
  int64_t x = 0, y = 0;

  bool operator()(const WholeBox&) const { return true; }
  bool operator()(const InscribedEllipse& e) const {
    const double dx = static_cast<double>(x) - e.cx, dy = static_cast<double>(y) - e.cy;
    return dy * dy / (e.ry * e.ry) + dx * dx / (e.rx * e.rx) <= 1;
  }
  bool operator()(const WindingPolygon& p) const { return InPolygon(p.points, x, y); }
  // Turns the pixel and the opposite corners p0 and p2 by the same angle, after which the sides
  // are parallel to the axes and two interval tests suffice. Pixels exactly on a side are outside.
  bool operator()(const RotatedBox& r) const {
    const double c = std::cos(r.angle), s = std::sin(r.angle);
    const double fx = static_cast<double>(x), fy = static_cast<double>(y);
    return StrictlyBetween(fx * c - fy * s, r.p0.x() * c - r.p0.y() * s, r.p2.x() * c - r.p2.y() * s) &&
           StrictlyBetween(fy * c + fx * s, r.p0.y() * c + r.p0.x() * s, r.p2.y() * c + r.p2.x() * s);
  }
  bool operator()(const FociEllipse& f) const {
    const QPointF p(static_cast<double>(x), static_cast<double>(y));
    return PointDistance(p, f.focus1) + PointDistance(p, f.focus2) < 2 * f.semiMajor;
  }
  bool operator()(const Ring& r) const {
    const double dx = static_cast<double>(x) - r.cx, dy = static_cast<double>(y) - r.cy;
    const double d2 = dy * dy + dx * dx;
    return r.inner2 <= d2 && d2 <= r.outer2;
  }
};

// Runs of a row.

/// The run of a row of a shape that meets every row in one run, at most: its ends from the geometry, [a, b] in
/// columns, are only near, so the membership test settles them. Columns lo to hi - 1 are looked at.
template <typename In>
std::optional<Span> SettleRun(const In& in, double a, double b, int32_t lo, int32_t hi) {
  // The members between lo and hi must form one unbroken run, since only its ends are searched. A
  // chord of 3.2 to 7.9 in columns 0 to 99 gives candidates 2 to 9; if the test takes 4 to 7, the
  // result is {4, 8}.
  if (lo >= hi) return std::nullopt;
  // Without a usable estimate, every column of the range becomes a candidate.
  if (std::isnan(a) || std::isnan(b)) a = lo, b = hi - 1;
  // Clamping comes before the casts, because converting an infinite or huge double to int32_t is
  // undefined. The margins keep a chord beyond the range empty: one far to the right is clamped to
  // hi + 1, which puts first at hi, past the greatest possible last of hi - 1.
  a = std::clamp(a, static_cast<double>(lo) - 2, static_cast<double>(hi) + 1);
  b = std::clamp(b, static_cast<double>(lo) - 2, static_cast<double>(hi) + 1);
  const int32_t first = std::max(lo, static_cast<int32_t>(std::floor(a)) - 1);
  const int32_t last = std::min(hi - 1, static_cast<int32_t>(std::ceil(b)) + 1);
  // Each end first moves inwards to a member and then outwards while its neighbour is one too, so
  // an estimate that is too wide or too narrow ends at the same column.
  int32_t begin = first;
  while (begin <= last && !in(begin)) ++begin;
  if (begin > last) return std::nullopt;
  while (begin > lo && in(begin - 1)) --begin;
  int32_t end = last;
  while (end > begin && !in(end)) --end;
  while (end + 1 < hi && in(end + 1)) ++end;
  return Span{begin, end + 1};
}

// Rounds towards minus infinity, where C++ division rounds towards zero: -7 / 2 is -3, but this
// gives -4. Crossings left of column 0 depend on it.
int64_t FloorDiv(int64_t n, int64_t d) { return n / d - ((n % d != 0) && ((n < 0) != (d < 0)) ? 1 : 0); }

/// The winding rule, exactly: an edge that crosses the row counts for the columns left of its crossing, and the
/// last such column is a whole number found by integer division.
void PolygonSpans(const std::vector<QPoint>& points, int32_t y, int32_t lo, int32_t hi, std::vector<Span>& spans) {
  // Collects the edges that cross the row, sorts them by the last column they count for, and walks
  // from left to right while the winding number changes. For the square (0,0), (4,0), (4,4), (0,4)
  // at row 1, the left edge has last -1 and weight -1, the right edge last 3 and weight 1, which
  // gives the run {0, 4}.
  struct Edge {
    int64_t last;  ///< the greatest column that the edge counts for
    int weight;
  };
  std::vector<Edge> edges;
  const size_t n = points.size();
  int winding = 0;
  for (size_t i = 0; i < n; ++i) {
    const QPoint& p = points[i];
    const QPoint& q = points[(i + 1) % n];
    const int64_t dy = int64_t{q.y()} - p.y();
    int weight = 0;
    if (p.y() <= y && y < q.y()) weight = 1;
    if (q.y() <= y && y < p.y()) weight = -1;
    if (weight == 0) continue;
    // The crossing lies at numerator / dy. Subtracting 1 before the floor leaves out a column
    // exactly on it: with dy 2, numerators 5 and 6, crossings at 2.5 and 3, both give column 2.
    // For a negative dy both signs are flipped, so the divisor stays positive.
    const int64_t numerator = int64_t{p.x()} * dy + (int64_t{y} - p.y()) * (int64_t{q.x()} - p.x());
    const int64_t last = dy > 0 ? FloorDiv(numerator - 1, dy) : FloorDiv(-numerator - 1, -dy);
    edges.push_back({last, weight});
    // The sum of all weights is the winding number left of every crossing, which is where the walk
    // begins.
    winding += weight;
  }
  std::ranges::sort(edges, {}, &Edge::last);
  int64_t start = lo;
  for (size_t i = 0; i < edges.size() && start < hi;) {
    const int64_t last = edges[i].last;
    if (winding != 0 && last >= start) {
      const auto end = static_cast<int32_t>(std::min<int64_t>(last + 1, hi));
      // Where the winding number goes from one nonzero value to another, the two stretches touch
      // and are joined into one run.
      if (!spans.empty() && spans.back().end == start) {
        spans.back().end = end;
      } else {
        spans.push_back({static_cast<int32_t>(start), end});
      }
    }
    // Edges that share a last column are taken off together, so no empty stretch arises between
    // them.
    for (; i < edges.size() && edges[i].last == last; ++i) winding -= edges[i].weight;
    // Edges that end left of lo change the winding number but must not pull the start back.
    start = std::max(start, last + 1);
  }
}

/// Where a row meets a convex shape: the two columns, equal when it only touches.
struct Chord {
  double a, b;
};

Chord EllipseChord(double cx, double cy, double rx, double ry, int32_t y) {
  const double dy = y - cy;
  // A row that misses the ellipse makes the term negative; the clamp then yields the centre column
  // twice, and SettleRun rejects it by testing. For a circle of radius 5 around (10, 10), row 13
  // gives 5 * sqrt(1 - 9/25) = 4, so 6 to 14.
  const double w = rx * std::sqrt(std::max(0.0, 1 - dy * dy / (ry * ry)));
  return {cx - w, cx + w};
}

// Puts the row into the equation of the turned ellipse, A x² + B x y + C y² = 1 relative to its
// centre, and solves for x. Foci (7, 10) and (13, 10) with semi-major axis 5 give b2 = 16 and, at
// row 10, the columns 5 to 15; the strict test in SettleRun then drops both ends.
Chord FociChord(const FociEllipse& f, int32_t y) {
  const QPointF centre = (f.focus1 + f.focus2) / 2;
  const QPointF d = f.focus2 - f.focus1;
  const double focal = std::hypot(d.x(), d.y()) / 2;
  const double a = f.semiMajor;
  const double b2 = a * a - focal * focal;
  // The negated comparison also catches NaN. Coinciding foci have no direction, so cos and sin
  // below would divide by zero; that case is a circle. A flat ellipse gets the full width of its
  // axis as an estimate and is left to the membership test.
  if (!(b2 > 1e-12) || focal == 0) {
    if (focal == 0 && a > 0) return EllipseChord(centre.x(), centre.y(), a, a, y);
    return {centre.x() - a, centre.x() + a};
  }
  const double cos = d.x() / (2 * focal), sin = d.y() / (2 * focal);
  const double A = cos * cos / (a * a) + sin * sin / b2;
  const double B = 2 * cos * sin * (1 / (a * a) - 1 / b2);
  const double C = sin * sin / (a * a) + cos * cos / b2;
  const double yy = y - centre.y();
  const double disc = B * B * yy * yy - 4 * A * (C * yy * yy - 1);
  const double vertex = centre.x() - B * yy / (2 * A);
  // The row misses the ellipse; both ends fall on one column, which the test then rejects.
  if (disc < 0) return {vertex, vertex};
  const double half = std::sqrt(disc) / (2 * A);
  return {vertex - half, vertex + half};
}

/// Where `c x` lies strictly between `lo` and `hi`.
Chord Between(double c, double lo, double hi) {
  constexpr double kAll = std::numeric_limits<double>::infinity();
  // With a coefficient of 0 the column does not matter: the row qualifies as a whole or not at
  // all. The inverted infinite chord stands for none and survives the max and min in RotatedChord.
  if (c == 0) return 0 > lo && 0 < hi ? Chord{-kAll, kAll} : Chord{kAll, -kAll};
  // Dividing by a negative number swaps the bounds: for -0.5 between 1 and 2 the columns are -4 to
  // -2.
  return c > 0 ? Chord{lo / c, hi / c} : Chord{hi / c, lo / c};
}

Chord RotatedChord(const RotatedBox& r, int32_t y) {
  const double c = std::cos(r.angle), s = std::sin(r.angle);
  const double a0 = r.p0.x() * c - r.p0.y() * s, a2 = r.p2.x() * c - r.p2.y() * s;
  const double b0 = r.p0.y() * c + r.p0.x() * s, b2 = r.p2.y() * c + r.p2.x() * s;
  // Both conditions of the RotatedBox test are solved for x with y moved to the bounds: x c - y s
  // > lo becomes c x > lo + y s. The row's chord is the overlap of the two, inverted when they do
  // not meet.
  const Chord across = Between(c, std::min(a0, a2) + y * s, std::max(a0, a2) + y * s);
  const Chord down = Between(s, std::min(b0, b2) - y * c, std::max(b0, b2) - y * c);
  return {std::max(across.a, down.a), std::min(across.b, down.b)};
}

// Drops empty runs, such as the left part of a ring's row whose hole begins where the outer run
// does.
void Push(std::vector<Span>& spans, std::optional<Span> span) {
  if (span && span->begin < span->end) spans.push_back(*span);
}

// Accumulation.

struct Sums {
  uint64_t count = 0;
  uint64_t sum = 0;
  uint64_t squares = 0;
  // Starts above any 16-bit sample, so the first pixel read replaces it.
  uint32_t minimum = std::numeric_limits<int32_t>::max();
  uint32_t maximum = 0;
};

/// One pass over the runs of every row, reading a pixel with `read` (row, column).
template <typename Read>
void AccumulateRuns(const ImageDib& image, const Region& region, Sums& sums, Read read) {
  std::vector<Span> spans;
  // Rows are cut to the image here and columns in RowSpans, so `read` is called only for pixels of
  // the image, even if the region reaches beyond it.
  const int32_t top = std::max(region.top, 0), bottom = std::min(region.bottom, image.Height());
  for (int32_t y = top; y < bottom; ++y) {
    // RowSpans appends, so leftover runs of the row before would be counted again.
    spans.clear();
    RowSpans(region, y, image.Width(), spans);
    const uint8_t* row = image.Row(y);
    for (const Span& span : spans) {
      // Kept apart from `sums`, so that the compiler holds them in registers across the run.
      uint64_t sum = 0, squares = 0;
      uint32_t minimum = sums.minimum, maximum = sums.maximum;
      for (int32_t x = span.begin; x < span.end; ++x) {
        const uint32_t value = read(row, x);
        sum += value;
        // Widened before multiplying: the square of a 16-bit sample can exceed a signed 32-bit
        // integer, and the 64-bit total has room for 2^32 such squares.
        squares += uint64_t{value} * value;
        minimum = std::min(minimum, value);
        maximum = std::max(maximum, value);
      }
      sums.count += static_cast<uint64_t>(span.end - span.begin);
      sums.sum += sum;
      sums.squares += squares;
      sums.minimum = minimum;
      sums.maximum = maximum;
    }
  }
}

/// The grey value of each palette index.
std::array<uint32_t, 256> PaletteGreys(const ImageDib& image) {
  // Indexes beyond a short palette keep the grey value 0.
  std::array<uint32_t, 256> greys{};
  const std::span<const QRgb> palette = image.Palette();
  for (size_t i = 0; i < palette.size() && i < greys.size(); ++i) {
    greys[i] = Tables().Grey(qRed(palette[i]), qGreen(palette[i]), qBlue(palette[i]));
  }
  return greys;
}

uint16_t Sample16(const uint8_t* row, int32_t index) {
  uint16_t sample;
  // Copied bytewise, so the row pointer needs no 16-bit alignment.
  std::memcpy(&sample, row + 2 * static_cast<size_t>(index), sizeof sample);
  return sample;
}

/// The square of whole pixels around a centre, as far as `reach` to each side: the pixels at the reach on the right
/// and at the bottom belong to it as much as those on the left and at the top.
Region SquareAround(QPointF centre, double reach) {
  return {.left = static_cast<int32_t>(std::floor(centre.x() - reach)),
          .top = static_cast<int32_t>(std::floor(centre.y() - reach)),
          .right = static_cast<int32_t>(std::floor(centre.x() + reach)) + 1,
          .bottom = static_cast<int32_t>(std::floor(centre.y() + reach)) + 1};
}

}  // namespace

Region PolygonRegion(std::span<const QPoint> points) {
  Region region{.shape = WindingPolygon{{points.begin(), points.end()}}};
  // Taking the minimum and maximum of an empty range is undefined. The default box has no rows, so
  // such a region yields no pixels.
  if (points.empty()) return region;
  const auto [left, right] = std::ranges::minmax(points | std::views::transform(&QPoint::x));
  const auto [top, bottom] = std::ranges::minmax(points | std::views::transform(&QPoint::y));
  // Right and bottom are excluded from the scan although they are the greatest coordinates of the
  // points. Nothing is lost, because the winding rule never takes a pixel in that column or row.
  region.left = left, region.right = right, region.top = top, region.bottom = bottom;
  return region;
}

Region RotatedRectRegion(const std::array<QPointF, 4>& corners, double angle) {
  const auto [left, right] = std::ranges::minmax(corners | std::views::transform(&QPointF::x));
  const auto [top, bottom] = std::ranges::minmax(corners | std::views::transform(&QPointF::y));
  // The casts cut towards zero and the right and bottom bounds are excluded, so with the rightmost
  // corner at 12.7 the last column looked at is 11. Corners 0 and 2 must be opposite ones, as the
  // test rebuilds the sides from them and the angle.
  return {.left = static_cast<int32_t>(left),
          .top = static_cast<int32_t>(top),
          .right = static_cast<int32_t>(std::max(right, 0.0)),
          .bottom = static_cast<int32_t>(std::max(bottom, 0.0)),
          .shape = RotatedBox{.angle = angle, .p0 = corners[0], .p2 = corners[2]}};
}

Region FociEllipseRegion(QPointF centre, QPointF focus1, QPointF focus2, double semiMajor) {
  Region region = SquareAround(centre, semiMajor);
  region.shape = FociEllipse{.focus1 = focus1, .focus2 = focus2, .semiMajor = semiMajor};
  return region;
}

Region RingRegion(QPointF centre, double inner, double outer) {
  Region region = SquareAround(centre, outer);
  // The radii are stored squared, so the test compares squared distances without a root.
  region.shape = Ring{.cx = centre.x(), .cy = centre.y(), .inner2 = inner * inner, .outer2 = outer * outer};
  return region;
}

bool InShape(const RegionShape& shape, int32_t x, int32_t y) { return std::visit(ShapeTest{x, y}, shape); }

void RowSpans(const Region& region, int32_t y, int32_t width, std::vector<Span>& spans) {
  // Appends to `spans` without clearing it; pass an empty vector for each row, since a polygon's
  // first run may join one already there.
  const int32_t lo = std::max(region.left, 0), hi = std::min(region.right, width);
  if (lo >= hi || y < region.top || y >= region.bottom) return;
  const auto in = [&region, y](int32_t x) { return InShape(region.shape, x, y); };
  if (std::holds_alternative<WholeBox>(region.shape)) {
    spans.push_back({lo, hi});
  } else if (const auto* polygon = std::get_if<WindingPolygon>(&region.shape)) {
    PolygonSpans(polygon->points, y, lo, hi, spans);
  } else if (const auto* e = std::get_if<InscribedEllipse>(&region.shape)) {
    const Chord chord = EllipseChord(e->cx, e->cy, e->rx, e->ry, y);
    Push(spans, SettleRun(in, chord.a, chord.b, lo, hi));
  } else if (const auto* r = std::get_if<RotatedBox>(&region.shape)) {
    const Chord chord = RotatedChord(*r, y);
    Push(spans, SettleRun(in, chord.a, chord.b, lo, hi));
  } else if (const auto* f = std::get_if<FociEllipse>(&region.shape)) {
    const Chord chord = FociChord(*f, y);
    Push(spans, SettleRun(in, chord.a, chord.b, lo, hi));
  } else if (const auto* ring = std::get_if<Ring>(&region.shape)) {
    // A ring's row can fall into two runs, which SettleRun cannot find in one go. The outer disc
    // is therefore settled first and the hole within it, and the hole is cut out. With centre (10,
    // 10), radii 2 and 5, row 10 gives {5, 16} less {9, 12}, so {5, 9} and {12, 16}.
    const double outer = std::sqrt(std::max(ring->outer2, 0.0)), inner = std::sqrt(std::max(ring->inner2, 0.0));
    const auto withinOuter = [ring, y](int32_t x) {
      const double dx = x - ring->cx, dy = y - ring->cy;
      return dy * dy + dx * dx <= ring->outer2;
    };
    const Chord outerChord = EllipseChord(ring->cx, ring->cy, outer, outer, y);
    const std::optional<Span> run = SettleRun(withinOuter, outerChord.a, outerChord.b, lo, hi);
    if (!run) return;
    // The hole is a run of its own within the outer one, where the inner bound fails.
    const auto inHole = [ring, y](int32_t x) {
      const double dx = x - ring->cx, dy = y - ring->cy;
      // Strictly less, the opposite of the ring's own inner bound, so pixels exactly at the inner
      // radius stay in the ring.
      return dy * dy + dx * dx < ring->inner2;
    };
    const Chord innerChord = EllipseChord(ring->cx, ring->cy, inner, inner, y);
    const std::optional<Span> hole =
        ring->inner2 > 0 ? SettleRun(inHole, innerChord.a, innerChord.b, run->begin, run->end) : std::nullopt;
    if (!hole) {
      spans.push_back(*run);
      return;
    }
    Push(spans, Span{run->begin, hole->begin});
    Push(spans, Span{hole->end, run->end});
  }
}

// The column and row must lie in the image; neither is checked here. The readers in
// ComputeRegionStats repeat these cases and have to change along with them.
uint32_t GreyValue(const ImageDib& image, int32_t x, int32_t y) {
  const GreyTables& tables = Tables();
  const uint8_t* row = image.Row(y);
  switch (image.Form()) {
    case ImageForm::Palette: {
      const int bits = image.BitCount();
      const uint32_t byte = row[static_cast<size_t>(x) * bits / 8];
      // The first pixel of a byte is in its high bits.
      const int shift = 8 - bits - (x * bits) % 8;
      const QRgb entry = image.Palette()[(byte >> shift) & ((1u << bits) - 1)];
      return tables.Grey(qRed(entry), qGreen(entry), qBlue(entry));
    }
    case ImageForm::Colour:
    case ImageForm::Colour32: {
      const uint8_t* pixel = row + static_cast<size_t>(x) * (image.BitCount() / 8);
      // Samples are stored as blue, green, red; a fourth byte of the 32-bit form is skipped by the
      // step and not used.
      return tables.Grey(pixel[2], pixel[1], pixel[0]);
    }
    case ImageForm::DeepColour:
      return tables.Grey(Sample16(row, 3 * x + 2), Sample16(row, 3 * x + 1), Sample16(row, 3 * x));
    case ImageForm::DeepGrey: return Sample16(row, x);
    case ImageForm::Raw: return image.BitCount() > 8 ? Sample16(row, x) : row[x];
  }
  return 0;
}

std::optional<RegionStats> ComputeRegionStats(const ImageDib& image, const Region& region) {
  if (image.IsNull()) return std::nullopt;
  const GreyTables& tables = Tables();
  Sums sums;
  // The form is settled once here, and each case passes its own reader, so the loop over the
  // pixels has no switch in it.
  switch (image.Form()) {
    case ImageForm::Palette: {
      // The weights are applied once per palette entry, so each pixel costs only a lookup.
      const std::array<uint32_t, 256> greys = PaletteGreys(image);
      const int bits = image.BitCount();
      if (bits == 8) {
        AccumulateRuns(image, region, sums, [&greys](const uint8_t* row, int32_t x) { return greys[row[x]]; });
      } else {
        const uint32_t mask = (1u << bits) - 1;
        AccumulateRuns(image, region, sums, [&greys, bits, mask](const uint8_t* row, int32_t x) {
          const int shift = 8 - bits - (x * bits) % 8;
          return greys[(row[static_cast<size_t>(x) * bits / 8] >> shift) & mask];
        });
      }
      break;
    }
    case ImageForm::Colour:
    case ImageForm::Colour32: {
      const size_t step = image.BitCount() / 8;
      AccumulateRuns(image, region, sums, [&tables, step](const uint8_t* row, int32_t x) {
        const uint8_t* pixel = row + static_cast<size_t>(x) * step;
        return tables.Grey(pixel[2], pixel[1], pixel[0]);
      });
      break;
    }
    case ImageForm::DeepColour:
      AccumulateRuns(image, region, sums, [&tables](const uint8_t* row, int32_t x) {
        return tables.Grey(Sample16(row, 3 * x + 2), Sample16(row, 3 * x + 1), Sample16(row, 3 * x));
      });
      break;
    case ImageForm::DeepGrey:
      AccumulateRuns(image, region, sums, [](const uint8_t* row, int32_t x) -> uint32_t { return Sample16(row, x); });
      break;
    case ImageForm::Raw:
      if (image.BitCount() > 8) {
        AccumulateRuns(image, region, sums, [](const uint8_t* row, int32_t x) -> uint32_t { return Sample16(row, x); });
      } else {
        AccumulateRuns(image, region, sums, [](const uint8_t* row, int32_t x) -> uint32_t { return row[x]; });
      }
      break;
  }
  // One pixel has no sample deviation: count - 1 would be 0 in the division below.
  if (sums.count < 2) return std::nullopt;
  const auto n = static_cast<unsigned __int128>(sums.count);
  // n Σv² − (Σv)², exactly: the spread about the mean without the cancellation of a running sum in doubles.
  const unsigned __int128 spread = n * sums.squares - static_cast<unsigned __int128>(sums.sum) * sums.sum;
  const double count = static_cast<double>(sums.count);
  const auto spreadValue = static_cast<long double>(spread);
  return RegionStats{
      .pixelCount = static_cast<int32_t>(std::min<uint64_t>(sums.count, std::numeric_limits<int32_t>::max())),
      .minValue = sums.minimum,
      .maxValue = sums.maximum,
      .mean = static_cast<double>(sums.sum) / count,
      .stdDev = static_cast<double>(std::sqrt(spreadValue) / count),
      .sampleStdDev = static_cast<double>(std::sqrt(spreadValue / (count * (count - 1)))),
  };
}

}  // namespace skylarq
