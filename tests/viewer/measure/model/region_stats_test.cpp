/*
 * Checks how the pixels of a measured area are picked and how their grey values are summed up.
 * Bare regions come first: RowSpans is compared with a pixel-by-pixel count, then
 * ComputeRegionStats and GreyValue run on small images whose results can be worked out by hand.
 * The later tests go through the objects themselves: RectIntensityTest gives them a host with a
 * picture and follows the mean from RegionStatistics to the label and the result rows. An object
 * yields statistics only when it is finished, has a picture and encloses an area.
 */
#include "viewer/measure/model/region_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>

#include "tests/viewer/measure/model/fake_host.h"
#include "tests/viewer/support/model/model_test.h"
#include "viewer/measure/model/circle.h"
#include "viewer/measure/model/layer_set.h"
#include "viewer/measure/model/poly.h"
#include "viewer/measure/model/rect.h"
#include "viewer/measure/model/values.h"

namespace skylarq {
namespace {

/// An image of one value everywhere: a grey level, or a 16-bit sample in each of its channels.
ImageDib Filled(ImageFormat format, std::array<uint16_t, 3> bgr, int width = 64, int height = 48) {
  ImageDib image = ImageDib::Create(width, height, format);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.Row(y);
    for (int x = 0; x < width; ++x) {
      // A palette pixel takes one whole byte here, so this helper suits 8-bit images and not the
      // packed 1-bit and 4-bit ones. The deep forms copy 16-bit samples in the machine's byte
      // order. The last branch steps by the pixel size and writes three channels, so the fourth
      // byte of a 32-bit pixel stays as Create left it.
      switch (image.Form()) {
        case ImageForm::Palette: row[x] = static_cast<uint8_t>(bgr[0]); break;
        case ImageForm::DeepGrey: std::memcpy(row + 2 * x, &bgr[0], 2); break;
        case ImageForm::DeepColour: std::memcpy(row + 6 * x, bgr.data(), 6); break;
        default:
          for (int c = 0; c < 3; ++c) row[x * (image.BitCount() / 8) + c] = static_cast<uint8_t>(bgr[c]);
      }
    }
  }
  return image;
}

std::vector<Span> SpansOf(const Region& region, int y, int width) {
  // RowSpans writes into a vector that the caller hands in; a new one for each row keeps the runs
  // of an earlier row out of the comparison.
  std::vector<Span> spans;
  RowSpans(region, y, width, spans);
  return spans;
}

/// The runs of a row as the membership test alone gives them, pixel by pixel.
std::vector<Span> LiteralSpans(const Region& region, int y, int width) {
  std::vector<Span> spans;
  // Left and top belong to the region, right and bottom do not. Columns are also cut to the image
  // width, rows only to the region.
  if (y < region.top || y >= region.bottom) return spans;
  for (int x = std::max(region.left, 0); x < std::min(region.right, width); ++x) {
    if (!InShape(region.shape, x, y)) continue;
    // A pixel next to the last run extends it and a gap starts a new one: pixels 3, 4 and 7 give
    // {3, 5} and {7, 8}. Runs that touch are therefore merged, and RowSpans has to merge them too
    // to compare equal.
    if (!spans.empty() && spans.back().end == x) {
      ++spans.back().end;
    } else {
      spans.push_back({x, x + 1});
    }
  }
  return spans;
}

Region RandomRegion(std::mt19937& random, int kind) {
  // Centres and points reach past both ends of the 120-pixel row used below, so shapes are cut at
  // the left and right edge or miss the row altogether. Sizes start at 0.3, small enough for a
  // shape without a single pixel.
  std::uniform_real_distribution<double> coordinate(-20, 140);
  std::uniform_real_distribution<double> size(0.3, 60);
  std::uniform_int_distribution<int> point(-20, 140);
  // Left and top are cut towards zero, right and bottom are rounded and exclusive: centre 10 with
  // r 5.6 gives 4 to 16. With r 5 the right bound is 15, which leaves out a rim pixel at 15. That
  // does no harm, as both sides of the comparison obey the same bounds.
  const auto bounds = [](double cx, double cy, double r) {
    return Region{.left = static_cast<int>(cx - r),
                  .top = static_cast<int>(cy - r),
                  .right = static_cast<int>(std::lround(cx + r)),
                  .bottom = static_cast<int>(std::lround(cy + r))};
  };
  switch (kind) {
    case 0: {
      InscribedEllipse e{.cx = coordinate(random), .cy = coordinate(random), .rx = size(random), .ry = size(random)};
      // The longer half-axis serves both directions, so the bounds are a square that holds the
      // ellipse whichever way it is stretched.
      Region region = bounds(e.cx, e.cy, std::max(e.rx, e.ry) + 1);
      region.shape = e;
      return region;
    }
    case 1: {
      WindingPolygon polygon;
      const int n = std::uniform_int_distribution<int>(3, 12)(random);
      for (int i = 0; i < n; ++i) polygon.points.emplace_back(point(random), point(random));
      // Points go up to 140 inclusive while right and bottom are exclusive, hence 141.
      Region region{.left = -20, .top = -20, .right = 141, .bottom = 141, .shape = polygon};
      return region;
    }
    case 2: {
      const QPointF p0(coordinate(random), coordinate(random));
      const double angle = std::uniform_real_distribution<double>(-std::numbers::pi, std::numbers::pi)(random);
      // Both sizes are positive, so p2 has the larger x and the larger y of the two corners.
      const QPointF p2 = p0 + QPointF(size(random), size(random));
      Region region{.left = -80, .top = -80, .right = 220, .bottom = 220};
      region.shape = RotatedBox{.angle = angle, .p0 = p0, .p2 = p2};
      return region;
    }
    case 3: {
      const QPointF f1(coordinate(random), coordinate(random));
      const QPointF f2 = f1 + QPointF(size(random) - 30, size(random) - 30);
      const double focal = std::hypot(f2.x() - f1.x(), f2.y() - f1.y()) / 2;
      // The half-axis has to exceed half the distance between the foci, or the ellipse would have
      // no inside. The added quarter of a size is at least 0.075.
      const double a = focal + size(random) / 4;
      const QPointF centre = (f1 + f2) / 2;
      Region region = bounds(centre.x(), centre.y(), a);
      region.shape = FociEllipse{.focus1 = f1, .focus2 = f2, .semiMajor = a};
      return region;
    }
    default: {
      // The inner radius is a fraction of the outer one and cannot exceed it. The ring stores both
      // radii squared.
      const double outer = size(random), inner = outer * std::uniform_real_distribution<double>(0, 1)(random);
      Ring ring{.cx = coordinate(random), .cy = coordinate(random), .inner2 = inner * inner, .outer2 = outer * outer};
      Region region = bounds(ring.cx, ring.cy, outer);
      region.shape = ring;
      return region;
    }
  }
}

TEST(RegionSpans, HoldExactlyThePixelsThatTheMembershipTestTakes) {
  // With a fixed seed the same build draws the same 600 shapes each time, so the kind, shape and
  // row in a failure message are enough to find the case again.
  std::mt19937 random(30);
  constexpr int kWidth = 120;
  for (int kind = 0; kind < 5; ++kind) {
    for (int shape = 0; shape < 120; ++shape) {
      const Region region = RandomRegion(random, kind);
      for (int y = region.top; y < region.bottom; ++y) {
        ASSERT_EQ(SpansOf(region, y, kWidth), LiteralSpans(region, y, kWidth))
            << "kind " << kind << " shape " << shape << " row " << y;
      }
    }
  }
}

TEST(RegionSpans, APolygonCountsBothLobesOfAFigureEightAndATwiceWoundAreaOnce) {
  // A figure eight crossing at (10, 10), and a square gone round twice.
  const Region eight{
      .left = 0, .top = 0, .right = 30, .bottom = 30, .shape = WindingPolygon{{{0, 0}, {20, 20}, {20, 0}, {0, 20}}}};
  const Region twice{.left = 0,
                     .top = 0,
                     .right = 30,
                     .bottom = 30,
                     .shape = WindingPolygon{{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}}}};
  // Row 5 meets the edges at x 0, 5, 15 and 20. The lobes turn in opposite directions, so a rule
  // that wanted a positive winding number would lose one of them.
  EXPECT_EQ(SpansOf(eight, 5, 30), (std::vector<Span>{{0, 5}, {15, 20}}));
  // Inside the square the winding number is 2; an even-odd rule would take the whole area for a
  // hole.
  EXPECT_EQ(SpansOf(twice, 5, 30), (std::vector<Span>{{0, 10}}));
  const ImageDib image = Filled({8}, {7, 0, 0}, 30, 30);
  // Rows and columns 0 to 9 count and 10 does not: 10 times 10 pixels, to which the second turn
  // adds nothing.
  EXPECT_EQ(ComputeRegionStats(image, twice)->pixelCount, 100);
}

TEST(Regions, OfTheClosedShapesCountTheirPixels) {
  const ImageDib image = Filled({8}, {9, 0, 0}, 40, 40);
  const std::array<QPoint, 4> square{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
  // The shapes differ in how they treat a pixel exactly on the edge, and the counts pin this down.
  // The ring of radius 5 keeps its 12 rim pixels, such as (15, 10) and (13, 14). An inner radius
  // of 3 takes away the 25 pixels strictly inside it and leaves the 4 at distance 3. The image is
  // large enough to cut none of them.
  const std::pair<Region, int> cases[] = {
      {PolygonRegion(square), 100},
      {RingRegion({10, 10}, 0, 5), 81},
      {RingRegion({10, 10}, 3, 5), 81 - 25},
      // Strictly inside: columns 3 to 11, rows 3 to 6.
      {RotatedRectRegion({{{2, 2}, {12, 2}, {12, 7}, {2, 7}}}, 0), 36},
      // One focus: a disc of radius 5 without its rim of 12 pixels.
      {FociEllipseRegion({10, 10}, {10, 10}, {10, 10}, 5), 81 - 12},
  };
  for (const auto& [region, count] : cases) {
    const auto stats = ComputeRegionStats(image, region);
    ASSERT_TRUE(stats) << count;
    EXPECT_EQ(stats->pixelCount, count);
  }
}

TEST(GreyValue, WeighsTheColoursWithEachProductTruncatedAndTakesGreySamplesAsTheyAre) {
  struct Case {
    ImageFormat format;
    std::array<uint16_t, 3> bgr;
    uint32_t grey;
  };
  // Red, green and blue weigh about 0.299, 0.587 and 0.114. For blue 30, green 20 and red 10 the
  // products are 3.42, 11.74 and 2.99, cut to 3 + 11 + 2 = 16; cutting only their sum, 18.15,
  // would give 18. White loses a level the same way, 254 for 255.
  const Case cases[] = {
      {{8}, {255, 0, 0}, 254},  // the grey ramp: 76 + 149 + 29
      {{8}, {200, 0, 0}, 198},
      {{24}, {30, 20, 10}, 2 + 11 + 3},
      {{32}, {30, 20, 10}, 2 + 11 + 3},
      {{48}, {65535, 65535, 65535}, 65533},  // 19594 + 38469 + 7470
      {{48}, {3001, 2001, 1001}, 1815},
      {{12}, {1000, 0, 0}, 1000},
      {{8, BayerCode::Rggb}, {77, 0, 0}, 77},
      {{16, BayerCode::Rggb}, {4000, 0, 0}, 4000},
  };
  for (const Case& c : cases) {
    ImageDib image = ImageDib::Create(4, 2, c.format);
    uint8_t* row = image.Row(1);
    // Bytes of one pixel: 6 for deep colour, otherwise the bits rounded up to whole bytes, so that
    // a 12-bit sample takes 2.
    const int bytes = image.Form() == ImageForm::DeepColour ? 6 : (image.BitCount() + 7) / 8;
    // 2 and 6 are the pixels made of 16-bit samples, which are copied whole. The others take one
    // byte for each channel, three at most.
    if (bytes == 2 || bytes == 6) {
      std::memcpy(row + 2 * bytes, c.bgr.data(), bytes);
    } else {
      for (int i = 0; i < std::min(bytes, 3); ++i) row[2 * bytes + i] = static_cast<uint8_t>(c.bgr[i]);
    }
    EXPECT_EQ(GreyValue(image, 2, 1), c.grey) << c.format.bitCount;
    // The neighbour was not written and must read as 0. A wrong step from pixel to pixel would
    // pick up bytes of column 2.
    EXPECT_EQ(GreyValue(image, 1, 1), 0u) << c.format.bitCount;
  }
}

TEST(GreyValue, TakesThePixelsOwnBitsInOneAndFourBitImages) {
  ImageDib four = ImageDib::Create(4, 1, {4});
  // The first pixel of a byte sits in its high four bits, here 0, and the second in the low four,
  // here 15.
  four.Row(0)[0] = 0x0f;  // pixel 0 black, pixel 1 the brightest entry
  const QRgb ramp16[16] = {qRgb(0, 0, 0), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, qRgb(100, 100, 100)};
  four.SetPalette(ramp16);
  EXPECT_EQ(GreyValue(four, 0, 0), 0u);
  EXPECT_EQ(GreyValue(four, 1, 0), 29u + 58u + 11u);

  ImageDib one = ImageDib::Create(8, 1, {1});
  // The leftmost pixel is the highest bit, 0x80, so 0x40 is the second. No palette is set, and the
  // one the image starts with makes a set bit white.
  one.Row(0)[0] = 0x40;  // only the second pixel set
  EXPECT_EQ(GreyValue(one, 0, 0), 0u);
  EXPECT_EQ(GreyValue(one, 1, 0), 254u);
  // A region given only by its bounds takes its whole box: one pixel of 254 among eight makes a
  // mean of 31.75.
  const Region box{.left = 0, .top = 0, .right = 8, .bottom = 1};
  const auto stats = ComputeRegionStats(one, box);
  EXPECT_EQ(stats->maxValue, 254u);
  EXPECT_DOUBLE_EQ(stats->mean, 254.0 / 8);
}

TEST(RegionStatistics, CountOnlyThePixelsInTheImageAndNeedTwoOfThem) {
  const ImageDib image = Filled({8}, {200, 0, 0}, 10, 10);
  struct Case {
    Region region;
    int count;  ///< 0: no statistics
  };
  // One pixel is too few and two are enough. The third region is cut to columns 0 to 2 and rows 8
  // and 9, which leaves 6 pixels; the last lies wholly beside the image.
  const Case cases[] = {
      {{.left = 3, .top = 3, .right = 4, .bottom = 4}, 0},
      {{.left = 3, .top = 3, .right = 5, .bottom = 4}, 2},
      {{.left = -5, .top = 8, .right = 3, .bottom = 20}, 6},
      {{.left = 20, .top = 0, .right = 30, .bottom = 10}, 0},
  };
  for (const Case& c : cases) {
    const auto stats = ComputeRegionStats(image, c.region);
    EXPECT_EQ(stats ? stats->pixelCount : 0, c.count) << c.region.left << "," << c.region.top;
  }
}

TEST(RegionStatistics, GiveTheExactMeanAndBothDeviations) {
  // Values 0, 10, 20, 30 down a column of a 16-bit grey image.
  ImageDib image = ImageDib::Create(1, 4, {16});
  for (int y = 0; y < 4; ++y) image.Row<uint16_t>(y)[0] = static_cast<uint16_t>(10 * y);
  const auto stats = ComputeRegionStats(image, {.left = 0, .top = 0, .right = 1, .bottom = 4});
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->pixelCount, 4);
  EXPECT_EQ(stats->minValue, 0u);
  EXPECT_EQ(stats->maxValue, 30u);
  EXPECT_DOUBLE_EQ(stats->mean, 15);
  // The squared distances from the mean of 15 are 225, 25, 25 and 225, together 500. Divided by 4
  // pixels they give the deviation of the whole set, divided by 3 that of a sample.
  EXPECT_DOUBLE_EQ(stats->stdDev, std::sqrt(125.0));
  EXPECT_DOUBLE_EQ(stats->sampleStdDev, std::sqrt(500.0 / 3));
}

class RectIntensityTest : public ModelTest {
 protected:
  RectMobj Finished(RectSubtype subtype, Box box) {
    RectMobj rect(subtype);
    rect.box = box;
    rect.labelMix = LabelBit(LabelValueId::MeanIntensity);
    rect.finished = true;
    // The object is returned by value and its callers rely on the host still being set. The host
    // belongs to the fixture, so the object must not outlive the test.
    rect.SetHost(&host);
    return rect;
  }
  FakeHost host;
};

TEST_F(RectIntensityTest, AreTheMeanGreyOfEveryForm) {
  struct Case {
    ImageFormat format;
    std::array<uint16_t, 3> bgr;
    const char* mean;
  };
  const Case cases[] = {
      {{8}, {200, 0, 0}, "198.00"},
      {{16}, {1000, 0, 0}, "1000.00"},
      {{48}, {3001, 2001, 1001}, "1815.00"},
  };
  for (const Case& c : cases) {
    host.view.image = Share(Filled(c.format, c.bgr));
    for (const RectSubtype subtype : {RectSubtype::Rect2, RectSubtype::Ellipse2P}) {
      // The corners are given from the far one back, (40, 30) to (10, 5), so the region has to put
      // them in order first.
      const RectMobj rect = Finished(subtype, {40, 30, 10, 5});
      EXPECT_EQ(FormatMeanIntensity(rect), c.mean) << c.format.bitCount;
      // The mean is the only value chosen for the label, which therefore shows the bare number
      // without a name.
      EXPECT_EQ(rect.ComposeLabel(), c.mean) << c.format.bitCount;
      ResultItems items{.request = ResultItems::kValues};
      rect.AddResultItems(items, true);
      ASSERT_EQ(items.statistics.size(), 1u);
      EXPECT_EQ(items.statistics[0].minValue, items.statistics[0].maxValue);
    }
  }
}

TEST_F(RectIntensityTest, OfTheShapesOfManyPointsAreTakenOnlyWhereTheyEncloseAnArea) {
  host.view.image = Share(Filled({8}, {200, 0, 0}));
  // The constructor reads the first point before the vector is moved away. UpdateBounds follows
  // the direct assignment, since the bounds depend on the points.
  const auto make = [this](MobjKind kind, std::vector<QPoint> points, uint32_t options = 0) {
    PolyMobj poly(kind, points.front(), options);
    poly.points = std::move(points);
    poly.labelMix = LabelBit(LabelValueId::MeanIntensity);
    poly.finished = true;
    poly.SetHost(&host);
    poly.UpdateBounds();
    return poly;
  };
  PolyMobj ellipse = make(MobjKind::Ellipse, {{10, 10}, {30, 10}, {30, 30}}, kPolyThreePointEllipse);
  // The fit is not among the things make fills in, so it is set here before any statistics are
  // asked for.
  ellipse.fit = EllipseFromThreePoints({10, 10}, {30, 10}, {30, 30});
  ASSERT_TRUE(ellipse.fit);
  struct Case {
    // A reference, so the shapes are named variables that live as long as the cases.
    const PolyMobj& poly;
    std::optional<int64_t> pixels;  ///< none: no statistics at all
  };
  const PolyMobj polygon = make(MobjKind::Polygon, {{10, 10}, {30, 10}, {30, 30}, {10, 30}});
  const PolyMobj turned = make(MobjKind::Rect, {{10, 10}, {30, 10}, {30, 30}});
  const PolyMobj curve = make(MobjKind::Curve, {{10, 10}, {30, 10}, {30, 30}});
  const PolyMobj freehand = make(MobjKind::FreePolygon, {{10, 10}, {30, 10}, {30, 30}, {10, 30}});
  // The polygon counts 20 by 20 pixels, the turned box only the 19 by 19 strictly inside. The free
  // polygon has the very points of the polygon and still gives nothing: the kind decides, not the
  // outline.
  const Case cases[] = {
      {polygon, 400}, {turned, 361},  // strictly inside the turned box
      {ellipse, 305},                 // strictly inside the circle of radius 10
      {curve, {}},    {freehand, {}},
  };
  for (const Case& c : cases) {
    const auto stats = c.poly.RegionStatistics();
    ASSERT_EQ(stats.has_value(), c.pixels.has_value()) << static_cast<int>(c.poly.kind);
    if (!stats) continue;
    EXPECT_EQ(stats->pixelCount, *c.pixels) << static_cast<int>(c.poly.kind);
    EXPECT_EQ(FormatMeanIntensity(c.poly), "198.00");
    // Other text may stand before the mean, so only the end of the label is compared.
    EXPECT_TRUE(c.poly.ComposeLabel().endsWith("198.00")) << c.poly.ComposeLabel().toStdString();
    ResultItems items{.request = ResultItems::kValues};
    c.poly.AddResultItems(items, true);
    EXPECT_EQ(items.statistics.size(), 1u);
  }
}

TEST_F(RectIntensityTest, OfCirclesAreTakenOverTheirDiscOrRingOnly) {
  host.view.image = Share(Filled({8}, {200, 0, 0}));
  const auto make = [this](CircleKind kind, std::array<QPoint, 3> first, int count, std::array<QPoint, 3> second = {}) {
    CircleMobj circle(kind, first[0]);
    circle.points1 = first;
    circle.points2 = second;
    // Both arrays have room for three points and unused places hold (0, 0); only the count tells
    // which points were really set.
    circle.pointCount = count;
    circle.labelMix = LabelBit(LabelValueId::MeanIntensity);
    circle.finished = true;
    circle.SetHost(&host);
    return circle;
  };
  // Radius 5 about (20, 20): 81 pixels, the right and bottom ends included as the left and top ones are; less the 25
  // strictly inside radius 3 for the ring.
  const std::array<QPoint, 3> onThree{QPoint(23, 20), QPoint(17, 20), QPoint(20, 23)};
  struct Case {
    CircleMobj circle;
    std::optional<int> pixels;  ///< none: no statistics, and no line or rows
  };
  // The two circles and the hollowness pair are complete with all their points and still give
  // nothing, because statistics are taken over a single disc or ring.
  const Case cases[] = {
      {make(CircleKind::CenterRadius, {QPoint(20, 20), QPoint(25, 20)}, 2), 81},
      {make(CircleKind::Diameter, {QPoint(15, 20), QPoint(25, 20)}, 2), 81},
      {make(CircleKind::ThreePoint, {QPoint(25, 20), QPoint(15, 20), QPoint(20, 25)}, 3), 81},
      {make(CircleKind::Annulus2, {QPoint(20, 20), QPoint(23, 20), QPoint(25, 20)}, 3), 56},
      {make(CircleKind::Annulus2, {QPoint(20, 20), QPoint(25, 20), QPoint(23, 20)}, 3), 56},  // radii either way
      {make(CircleKind::Annulus3, onThree, 4, {QPoint(25, 20)}), 56},
      {make(CircleKind::Annulus3, onThree, 3), {}},  // the second radius is not there yet
      {make(CircleKind::Arc, {QPoint(25, 20), QPoint(20, 25), QPoint(15, 20)}, 3), {}},
      {make(CircleKind::TwoCircle2, {QPoint(20, 20), QPoint(25, 20)}, 4, {QPoint(40, 20), QPoint(45, 20)}), {}},
      {make(CircleKind::Hollowness, onThree, 6, {QPoint(25, 20), QPoint(15, 20), QPoint(20, 25)}), {}},
  };
  for (const Case& c : cases) {
    const int kind = static_cast<int>(c.circle.circleKind);
    const auto stats = c.circle.RegionStatistics();
    ASSERT_EQ(stats.has_value(), c.pixels.has_value()) << kind;
    ResultItems items{.request = ResultItems::kValues};
    c.circle.AddResultItems(items, true);
    EXPECT_EQ(items.statistics.size(), c.pixels ? 1u : 0u) << kind;
    EXPECT_EQ(c.circle.BuildLabelText().contains("198.00"), c.pixels.has_value()) << kind;
    EXPECT_EQ(stats ? stats->pixelCount : 0, c.pixels.value_or(0)) << kind;
  }
}

TEST_F(RectIntensityTest, AreNoneWithoutAPictureWhileDrawnOrForALine) {
  // Three reasons for having no value, one after the other: no picture, then an unfinished object,
  // then a finished line that has a picture but no area.
  RectMobj rect = Finished(RectSubtype::Rect2, {0, 0, 10, 10});
  EXPECT_EQ(FormatMeanIntensity(rect), "");
  host.view.image = Share(Filled({8}, {200, 0, 0}));
  rect.finished = false;
  EXPECT_EQ(FormatMeanIntensity(rect), "");
  const RectMobj line = Finished(RectSubtype::Line, {0, 0, 10, 10});
  EXPECT_EQ(FormatMeanIntensity(line), "");
}

TEST_F(RectIntensityTest, AreKeptFailedOrNotUntilTheObjectOrThePictureChanges) {
  LayerSet set;
  set.SetImageRect({0, 0, 64, 48});
  set.AddLayer();
  auto made = std::make_unique<RectMobj>(RectSubtype::Rect2);
  made->box = {0, 0, 4, 4};
  made->finished = true;
  // AddToCurrentLayer is handed a unique_ptr<Mobj> variable, so the finished rectangle is moved
  // into one.
  std::unique_ptr<Mobj> object = std::move(made);
  const ObjectHandle handle = set.AddToCurrentLayer(object);
  Mobj& rect = *set.Find(handle);
  EXPECT_FALSE(rect.RegionStatistics());  // no picture yet
  rect.finished = false;
  set.SetImage(Share(Filled({8}, {200, 0, 0})));
  EXPECT_FALSE(rect.RegionStatistics());  // still being drawn
  // The flag is set without a notice and the next call measures all the same: a refusal for being
  // unfinished is not kept as a result.
  rect.finished = true;
  EXPECT_EQ(rect.RegionStatistics()->mean, 198);
  set.SetImage(Share(Filled({8}, {100, 0, 0})));
  // Level 100 weighs 29 + 58 + 11 = 98. Still getting 198 would mean that the statistics of the
  // old picture were kept.
  EXPECT_EQ(rect.RegionStatistics()->mean, 98);
  // The box shrinks from 16 pixels to 1, below the two that statistics need.
  rect.ApplyPointEdit(1, {1, 1});  // one pixel left: the kept result goes with the change
  EXPECT_FALSE(rect.RegionStatistics());
}

}  // namespace
}  // namespace skylarq
