#include "viewer/libs/pixwerk/stitch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numbers>
#include <opencv2/imgproc.hpp>
#include <string>

#include "tests/viewer/support/address_space.h"
#include "viewer/libs/pixwerk/stitch_shifts.h"
#include "viewer/libs/pixwerk/views.h"

namespace skylarq::pixwerk {
namespace {

/// A slide seen from above: soft blotches with rings and lines, so that every part of it has features.
cv::Mat Slide(int width, int height) {
  cv::Mat slide(height, width, CV_8UC3);
  cv::RNG random(5);
  random.fill(slide, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(255));
  cv::GaussianBlur(slide, slide, cv::Size(0, 0), 8);
  cv::normalize(slide, slide, 30, 220, cv::NORM_MINMAX);
  for (int i = 0; i < width * height / 300; ++i) {
    const cv::Point centre(random.uniform(0, width), random.uniform(0, height));
    const cv::Scalar colour(random.uniform(0, 255), random.uniform(0, 255), random.uniform(0, 255));
    cv::circle(slide, centre, random.uniform(3, 15), colour, 2, cv::LINE_AA);
    cv::line(slide, centre, centre + cv::Point(random.uniform(-25, 25), random.uniform(-25, 25)), colour / 2, 2);
  }
  return slide;
}

ImageDib Tile(const cv::Mat& slide, const cv::Rect& part, int bitCount) {
  ImageDib tile = ImageDib::Create(part.width, part.height, {bitCount});
  cv::Mat samples = MatView(tile);
  slide(part).convertTo(samples, samples.type(), samples.depth() == CV_16U ? 257.0 : 1.0);
  return tile;
}

/// Four tiles of a 2 x 2 scan that overlap by 30 %.
std::vector<ImageDib> Tiles(const cv::Mat& slide, int bitCount) {
  const int width = slide.cols * 10 / 17;  // two tiles and 30 % of one make the whole
  const int height = slide.rows * 10 / 17;
  std::vector<ImageDib> tiles;
  for (const cv::Point origin : {cv::Point(0, 0), cv::Point(slide.cols - width, 0), cv::Point(0, slide.rows - height),
                                 cv::Point(slide.cols - width, slide.rows - height)}) {
    tiles.push_back(Tile(slide, cv::Rect(origin, cv::Size(width, height)), bitCount));
  }
  return tiles;
}

/// A star field in linear light: a faint sky, stars of every brightness, and a wide glow of nebula across the middle.
cv::Mat StarField(int width, int height) {
  constexpr float kSky = 4;
  constexpr float kSeeing = 2.6F;  // the width of a star's core
  constexpr int kReach = 8;
  cv::Mat field(height, width, CV_32FC3, cv::Scalar::all(kSky));
  cv::RNG random(5);
  for (int i = 0; i < width * height / 600; ++i) {
    const cv::Point2f centre(random.uniform(0.F, static_cast<float>(width)),
                             random.uniform(0.F, static_cast<float>(height)));
    // Each step down in brightness brings several times as many stars.
    const float brightness = std::min(5 / random.uniform(1e-3F, 1.F), 2000.F);
    for (int y = std::max(0, cvFloor(centre.y) - kReach); y <= std::min(height - 1, cvFloor(centre.y) + kReach); ++y) {
      for (int x = std::max(0, cvFloor(centre.x) - kReach); x <= std::min(width - 1, cvFloor(centre.x) + kReach); ++x) {
        const float dx = static_cast<float>(x) + 0.5F - centre.x;
        const float dy = static_cast<float>(y) + 0.5F - centre.y;
        const float falloff = 1 + (dx * dx + dy * dy) / (kSeeing * kSeeing);
        field.at<cv::Vec3f>(y, x) += cv::Vec3f(1, 0.8F, 0.6F) * (brightness / (falloff * falloff));
      }
    }
  }
  cv::Mat glow(field.size(), CV_32FC3, cv::Scalar::all(0));
  cv::ellipse(glow, cv::Point(width / 2, height / 2), cv::Size(width / 4, height / 3), 20, 0, 360,
              cv::Scalar(60, 50, 90), cv::FILLED);
  cv::GaussianBlur(glow, glow, cv::Size(0, 0), height / 14.0);
  return field + glow;
}

/// A 24-bit picture of `part` of a field in linear light, `exposure` times as bright, with the camera's noise and
/// clipped as the camera clips.
ImageDib Exposed(const cv::Mat& field, const cv::Rect& part, float exposure, uint64_t seed) {
  cv::Mat noise(part.size(), CV_32FC3);
  cv::RNG(seed).fill(noise, cv::RNG::NORMAL, 0, 3);
  cv::Mat samples;
  cv::Mat(field(part) * exposure + noise).convertTo(samples, CV_8U);
  return Tile(samples, cv::Rect(cv::Point(), part.size()), 24);
}

/// Views all round a scene drawn on a cylinder, `size` each, as a camera on a stand turned about the vertical takes
/// them: looking down by `tilt` and rolled by `roll` radians, as a camera not quite level on its stand. The scene is
/// `focal` pixels from the camera.
std::vector<ImageDib> AllRound(int views, cv::Size size, double focal, double tilt, double roll) {
  constexpr double kTurn = 2 * std::numbers::pi;
  const cv::Mat scene = Slide(static_cast<int>(kTurn * focal), 2 * size.height);
  std::vector<ImageDib> taken;
  for (int i = 0; i < views; ++i) {
    const double yaw = kTurn * i / views;
    cv::Mat mapX(size, CV_32F);
    cv::Mat mapY(size, CV_32F);
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        // The ray through the pixel, rolled, tilted down, then turned.
        const double right = x - size.width / 2.0;
        const double below = y - size.height / 2.0;
        const double across = std::cos(roll) * right - std::sin(roll) * below;
        const double down = std::sin(roll) * right + std::cos(roll) * below;
        const double up = std::cos(tilt) * down - std::sin(tilt) * focal;
        const double ahead = std::sin(tilt) * down + std::cos(tilt) * focal;
        const double side = std::cos(yaw) * across + std::sin(yaw) * ahead;
        const double depth = -std::sin(yaw) * across + std::cos(yaw) * ahead;
        mapX.at<float>(y, x) = static_cast<float>((std::atan2(side, depth) / kTurn + 0.5) * scene.cols);
        mapY.at<float>(y, x) = static_cast<float>(scene.rows / 2.0 + focal * up / std::hypot(side, depth));
      }
    }
    cv::Mat view;
    cv::remap(scene, view, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_WRAP);
    taken.push_back(Tile(view, cv::Rect(cv::Point(), size), 24));
  }
  return taken;
}

constexpr double kAllRoundFocal = 300;

/// Views all round of 400 x 300 pixels from a camera looking 10 degrees down and rolled 5.
std::vector<ImageDib> TiltedViewsAllRound(int views) {
  constexpr double kDegree = std::numbers::pi / 180;
  return AllRound(views, cv::Size(400, 300), kAllRoundFocal, 10 * kDegree, 5 * kDegree);
}

/// Three tiles of 500 x 600 down a diagonal of a slide, each overlapping only the next: the first and the last share
/// nothing.
std::vector<ImageDib> DiagonalRun() {
  const cv::Mat slide = Slide(960, 720);
  std::vector<ImageDib> tiles;
  for (const cv::Point origin : {cv::Point(0, 0), cv::Point(230, 60), cv::Point(460, 120)}) {
    tiles.push_back(Tile(slide, cv::Rect(origin, cv::Size(500, 600)), 24));
  }
  return tiles;
}

/// A scene of sharp edges and flat patches: the slide, with squares of one level each drawn over it, bright or dark.
constexpr int kBright = 210;
constexpr int kDark = 40;
constexpr int kPatch = 40;
struct Patch {
  cv::Point origin;
  int level;
};
cv::Mat Patched(const cv::Mat& slide, const std::vector<Patch>& patches) {
  cv::Mat scene = slide.clone();
  for (const Patch& patch : patches) {
    cv::rectangle(scene, cv::Rect(patch.origin, cv::Size(kPatch, kPatch)), cv::Scalar::all(patch.level), cv::FILLED);
  }
  return scene;
}

/// Three tiles of 400 x 400 cut from a scene of 900 x 400 at whole pixels, each overlapping the next by 150: the
/// middle tile alone covers from 400 to 500, the first and the second from 250 to 400. The patches lie where one
/// tile alone covers the scene and where two do. The scene's levels take the tiles' top bits.
constexpr int kRowTile = 400;
const std::vector<int> kRowOrigins = {0, 250, 500};
const std::vector<Patch> kRowPatches = {{{100, 100}, kBright}, {{430, 180}, kDark},   {{300, 250}, kBright},
                                        {{560, 60}, kDark},    {{750, 300}, kBright}, {{330, 40}, kDark}};
cv::Mat RowScene() { return Patched(Slide(900, kRowTile), kRowPatches); }
std::vector<ImageDib> RowOfTiles(const cv::Mat& scene, int bitCount) {
  std::vector<ImageDib> tiles;
  for (const int x : kRowOrigins) {
    ImageDib tile = ImageDib::Create(kRowTile, kRowTile, {bitCount});
    cv::Mat samples = MatView(tile);
    scene(cv::Rect(x, 0, kRowTile, kRowTile)).convertTo(samples, samples.type(), 1 << (tile.SampleBits() - 8));
    tiles.push_back(std::move(tile));
  }
  return tiles;
}

/// A coarse print of a picture: the mean grey level of each cell of a `kPrintColumns` x `kPrintRows` grid over it.
/// Work that leaves a panorama as it was leaves its print; a change of what a panorama shows moves many cells far.
/// It stays within a level or two where another build of the libraries rounds the last bit of a sample otherwise.
constexpr int kPrintColumns = 16;
constexpr int kPrintRows = 12;
std::vector<int> Print(const ImageDib& picture) {
  cv::Mat grey;
  cv::cvtColor(MatView(picture), grey, cv::COLOR_BGR2GRAY);
  cv::Mat cells;
  cv::resize(grey, cells, cv::Size(kPrintColumns, kPrintRows), 0, 0, cv::INTER_AREA);
  return std::vector<int>(cells.begin<uint8_t>(), cells.end<uint8_t>());
}

/// What `Stitch` takes: a pointer to each picture.
std::vector<const ImageDib*> PointersTo(const std::vector<ImageDib>& pictures) {
  std::vector<const ImageDib*> pointers;
  pointers.reserve(pictures.size());
  for (const ImageDib& picture : pictures) pointers.push_back(&picture);
  return pointers;
}

TEST(Stitch, FourTilesOfAScanJoinIntoTheSlide) {
  // As shifted tiles at either depth, and as turned views adjusted by reprojection, which refines more of each
  // picture's camera than the turn. Tiles with noise of their own, as a camera takes them, agree at no shift well
  // enough to be laid there from their pixels, and are registered as turned views.
  struct Case {
    StitchOptions options;
    int bitCount;
    double noise = 0;
  };
  const Case cases[] = {{{.projection = Projection::Plane}, 24},
                        {{.projection = Projection::Plane}, 48},
                        {{.adjustment = BundleAdjustment::Reprojection}, 24},
                        {{.adjustment = BundleAdjustment::Reprojection}, 24, 20},
                        {{.adjustment = BundleAdjustment::Reprojection, .matchStrength = 100}, 24, 20}};
  const cv::Mat slide = Slide(680, 510);
  for (const Case& each : cases) {
    const std::string what = std::to_string(each.bitCount) + " bits, projection " +
                             std::to_string(static_cast<int>(each.options.projection)) + ", adjustment " +
                             std::to_string(static_cast<int>(each.options.adjustment)) + ", strength " +
                             std::to_string(each.options.matchStrength) + ", noise " + std::to_string(each.noise);
    std::vector<ImageDib> tiles = Tiles(slide, each.bitCount);
    for (size_t i = 0; i < tiles.size() && each.noise > 0; ++i) {
      cv::Mat noise(tiles[i].Height(), tiles[i].Width(), CV_16SC3);
      cv::RNG(i + 1).fill(noise, cv::RNG::NORMAL, 0, each.noise);
      cv::Mat samples = MatView(tiles[i]);
      cv::add(samples, noise, samples, cv::noArray(), samples.type());
    }
    std::vector<const ImageDib*> pointers = PointersTo(tiles);
    std::vector<int> reports;
    const ImageDib panorama = Stitch(pointers, each.options, [&reports](int percent) {
      reports.push_back(percent);
      return true;
    });
    ASSERT_FALSE(panorama.IsNull()) << what;
    EXPECT_EQ(panorama.BitCount(), each.bitCount);
    EXPECT_NEAR(panorama.Width(), slide.cols, 2) << what;
    EXPECT_NEAR(panorama.Height(), slide.rows, 2) << what;
    EXPECT_EQ(reports.back(), 100) << what;
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end())) << what;

    // Every quarter of the panorama shows its quarter of the slide in place, so no tile is off, turned or scaled.
    cv::Mat eight;
    MatView(panorama).convertTo(eight, CV_8U, each.bitCount == 48 ? 1 / 257.0 : 1.0);
    const cv::Size quarter(std::min(eight.cols, slide.cols) / 2, std::min(eight.rows, slide.rows) / 2);
    for (const cv::Point origin : {cv::Point(0, 0), cv::Point(quarter.width, 0), cv::Point(0, quarter.height),
                                   cv::Point(quarter.width, quarter.height)}) {
      const cv::Rect part(origin, quarter);
      cv::Mat a;
      cv::Mat b;
      cv::cvtColor(eight(part), a, cv::COLOR_BGR2GRAY);
      cv::cvtColor(slide(part), b, cv::COLOR_BGR2GRAY);
      a.convertTo(a, CV_32F);
      b.convertTo(b, CV_32F);
      double response = 0;
      const cv::Point2d shift = cv::phaseCorrelate(a, b, cv::noArray(), &response);
      EXPECT_LT(std::hypot(shift.x, shift.y), 2) << what << " " << origin << " " << shift;
      EXPECT_GT(response, 0.2) << what << " " << origin;
    }
  }
}

TEST(Stitch, GreyTilesJoinIntoAGreyPanoramaOfTheirDepth) {
  // The tiles of a monochrome camera, at 8 bits and deeper, join as colour ones do.
  cv::Mat slide;
  cv::cvtColor(Slide(680, 510), slide, cv::COLOR_BGR2GRAY);
  for (const int bitCount : {8, 16}) {
    const std::vector<ImageDib> tiles = Tiles(slide, bitCount);
    const ImageDib panorama = Stitch(PointersTo(tiles), {});
    ASSERT_FALSE(panorama.IsNull()) << bitCount;
    EXPECT_EQ(panorama.BitCount(), bitCount);
    ASSERT_NEAR(panorama.Width(), slide.cols, 2) << bitCount;
    ASSERT_NEAR(panorama.Height(), slide.rows, 2) << bitCount;

    // The middle of the panorama, where all four tiles meet, shows the middle of the slide.
    const cv::Rect middle(slide.cols / 4, slide.rows / 4, slide.cols / 2, slide.rows / 2);
    cv::Mat a;
    cv::Mat b;
    MatView(panorama)(middle).convertTo(a, CV_32F, bitCount == 16 ? 1 / 257.0 : 1.0);
    slide(middle).convertTo(b, CV_32F);
    double response = 0;
    const cv::Point2d shift = cv::phaseCorrelate(a, b, cv::noArray(), &response);
    EXPECT_LT(std::hypot(shift.x, shift.y), 2) << bitCount << " " << shift;
    EXPECT_GT(response, 0.2) << bitCount;
  }
}

TEST(Stitch, TheSamePicturesGiveTheSamePanoramaEveryTime) {
  const cv::Mat slide = Slide(680, 510);
  const std::vector<ImageDib> tiles = Tiles(slide, 24);
  std::vector<const ImageDib*> pointers = PointersTo(tiles);
  for (const Projection projection : {Projection::Cylindrical, Projection::Plane}) {
    const ImageDib first = Stitch(pointers, {.projection = projection});
    ASSERT_FALSE(first.IsNull()) << static_cast<int>(projection);
    for (int run = 1; run < 3; ++run) {
      const ImageDib again = Stitch(pointers, {.projection = projection});
      ASSERT_EQ(again.Size(), first.Size()) << static_cast<int>(projection) << " run " << run;
      EXPECT_TRUE(std::ranges::equal(again.Bytes(), first.Bytes())) << static_cast<int>(projection) << " run " << run;
    }
  }
}

TEST(Stitch, PanoramasComeOutAsRecorded) {
  // The panoramas of a few fixed fixtures, recorded once: work that the registration saves, such as the features and
  // matches that both models share, leaves them as they were. The diagonal run is registered as turned views and then
  // as shifted tiles, at a Match Confidence below the default; the 2 x 2 scan as turned views too, which its pixels
  // then lay at the whole-pixel shifts that it was cut at, so that its print is the slide's to a level. Each is held by
  // its size and its print, which another build of the libraries may move by a rounding.
  constexpr int kSizeSlack = 1;
  constexpr int kLevelSlack = 4;
  struct Case {
    std::vector<ImageDib> pictures;
    int matchConfidence;
    cv::Size size;
    std::vector<int> print;
  };
  const Case cases[] = {
      {DiagonalRun(),
       30,
       cv::Size(960, 720),
       {125, 123, 123, 114, 115, 123, 127, 126, 36,  0,   0,   0,   0,   0,   0,   0,   127, 122, 118, 117, 127, 130,
        123, 110, 111, 123, 130, 117, 20,  0,   0,   0,   120, 107, 111, 124, 122, 102, 110, 112, 122, 118, 126, 115,
        123, 116, 124, 129, 124, 114, 123, 131, 116, 123, 114, 119, 121, 130, 130, 124, 118, 119, 121, 139, 128, 114,
        122, 123, 123, 127, 113, 126, 119, 117, 118, 117, 108, 129, 121, 141, 125, 121, 126, 119, 118, 112, 120, 128,
        116, 123, 113, 133, 125, 131, 119, 123, 124, 121, 120, 125, 123, 125, 115, 116, 128, 122, 133, 122, 104, 118,
        119, 123, 121, 121, 116, 127, 123, 133, 118, 112, 99,  120, 119, 114, 115, 113, 118, 111, 107, 117, 112, 114,
        129, 125, 109, 118, 112, 121, 105, 116, 103, 124, 127, 115, 109, 132, 124, 120, 121, 131, 123, 124, 119, 116,
        106, 125, 131, 113, 120, 131, 0,   0,   0,   20,  126, 128, 106, 109, 120, 131, 126, 107, 118, 110, 124, 126,
        0,   0,   0,   0,   0,   0,   0,   32,  123, 122, 109, 128, 126, 119, 126, 124}},
      {Tiles(Slide(680, 510), 24),
       20,
       cv::Size(680, 510),
       {135, 131, 108, 115, 120, 114, 126, 132, 120, 110, 127, 109, 109, 113, 112, 130, 111, 127, 128, 121, 109, 117,
        123, 106, 108, 123, 123, 116, 127, 114, 131, 135, 120, 120, 129, 104, 110, 112, 108, 108, 124, 131, 117, 116,
        130, 113, 114, 130, 116, 112, 134, 114, 121, 112, 109, 110, 109, 124, 118, 121, 125, 121, 127, 99,  121, 109,
        121, 119, 115, 139, 119, 136, 119, 125, 129, 121, 114, 121, 120, 119, 117, 125, 128, 130, 114, 132, 114, 112,
        119, 117, 113, 107, 115, 135, 119, 122, 134, 126, 127, 126, 133, 104, 123, 124, 130, 126, 119, 122, 118, 129,
        120, 113, 132, 120, 109, 120, 117, 119, 102, 104, 117, 127, 145, 124, 123, 125, 134, 115, 119, 111, 119, 122,
        120, 116, 124, 119, 115, 126, 134, 124, 124, 119, 116, 118, 116, 121, 119, 116, 118, 126, 125, 129, 135, 111,
        136, 113, 122, 126, 114, 135, 118, 121, 125, 117, 113, 108, 116, 135, 116, 115, 115, 113, 129, 124, 101, 136,
        122, 126, 114, 118, 123, 113, 120, 105, 110, 107, 124, 133, 102, 105, 133, 136}},
  };
  for (const Case& each : cases) {
    const ImageDib panorama = Stitch(PointersTo(each.pictures), {.matchConfidence = each.matchConfidence});
    EXPECT_NEAR(panorama.Width(), each.size.width, kSizeSlack) << each.matchConfidence;
    EXPECT_NEAR(panorama.Height(), each.size.height, kSizeSlack) << each.matchConfidence;
    const std::vector<int> print = Print(panorama);
    ASSERT_EQ(print.size(), each.print.size());
    for (size_t cell = 0; cell < print.size(); ++cell) {
      EXPECT_NEAR(print[cell], each.print[cell], kLevelSlack) << each.matchConfidence << ", cell " << cell;
    }
  }
}

TEST(Stitch, ADiagonalRunOfTilesKeepsEveryTileOrNamesThoseLeftOut) {
  const std::vector<ImageDib> tiles = DiagonalRun();
  std::vector<const ImageDib*> pointers = PointersTo(tiles);
  for (const Projection projection : {Projection::Cylindrical, Projection::Plane}) {
    std::vector<size_t> leftOut{99};
    const ImageDib panorama = Stitch(pointers, {.projection = projection}, {}, &leftOut);
    ASSERT_FALSE(panorama.IsNull()) << static_cast<int>(projection);
    EXPECT_TRUE(leftOut.empty()) << static_cast<int>(projection) << ": " << leftOut.size() << " left out";
    EXPECT_NEAR(panorama.Width(), 960, 20) << static_cast<int>(projection);
    EXPECT_NEAR(panorama.Height(), 720, 20) << static_cast<int>(projection);
  }

  // A tile of something else is named, and the others still join.
  cv::Mat noise(600, 500, CV_8UC3);
  cv::randu(noise, 0, 255);
  const ImageDib unrelated = Tile(noise, cv::Rect(0, 0, 500, 600), 24);
  const ImageDib* withStranger[] = {pointers[0], &unrelated, pointers[1], pointers[2]};
  std::vector<size_t> leftOut;
  EXPECT_FALSE(Stitch(withStranger, {.projection = Projection::Plane}, {}, &leftOut).IsNull());
  EXPECT_EQ(leftOut, std::vector<size_t>{1});
}

TEST(Stitch, TilesOfOneFieldAtDifferentExposuresJoinInPlace) {
  // Two frames of the camera 1,000 pixels apart, at the third of their size that registration works on. The automatic
  // exposure of the second went to 2.6 times the first's: its faint stars stand out of the noise, and its bright ones
  // and the glow clip where those of the first do not.
  const cv::Size tile(816, 683);
  constexpr int kApart = 333;
  const cv::Mat field = StarField(tile.width + kApart, tile.height);
  const ImageDib first = Exposed(field, cv::Rect(cv::Point(0, 0), tile), 1, 1);
  const ImageDib second = Exposed(field, cv::Rect(cv::Point(kApart, 0), tile), 2.6F, 2);
  const ImageDib* pair[] = {&first, &second};
  cv::Mat seen;
  cv::cvtColor(MatView(Exposed(field, cv::Rect(cv::Point(), field.size()), 1, 3)), seen, cv::COLOR_BGR2GRAY);
  for (const Projection projection : {Projection::Cylindrical, Projection::Plane}) {
    const ImageDib panorama = Stitch(pair, {.projection = projection});
    ASSERT_FALSE(panorama.IsNull()) << static_cast<int>(projection);
    EXPECT_NEAR(panorama.Width(), field.cols, 2) << static_cast<int>(projection);
    EXPECT_NEAR(panorama.Height(), field.rows, 2) << static_cast<int>(projection);

    // What only the first tile shows and what only the second shows are each where the field has them.
    cv::Mat joined;
    cv::cvtColor(MatView(panorama), joined, cv::COLOR_BGR2GRAY);
    const cv::Size window(kApart - 10, tile.height / 2);
    for (const cv::Point origin : {cv::Point(5, tile.height / 4), cv::Point(tile.width + 5, tile.height / 4)}) {
      cv::Mat a;
      cv::Mat b;
      joined(cv::Rect(origin, window)).convertTo(a, CV_32F);
      seen(cv::Rect(origin, window)).convertTo(b, CV_32F);
      double response = 0;
      const cv::Point2d shift = cv::phaseCorrelate(a, b, cv::noArray(), &response);
      EXPECT_LT(std::hypot(shift.x, shift.y), 1.5) << static_cast<int>(projection) << " " << origin << " " << shift;
      EXPECT_GT(response, 0.2) << static_cast<int>(projection) << " " << origin;
    }
  }
}

TEST(Stitch, AGenuinePairJoinsAtEveryMatchConfidenceAndUnrelatedPicturesAtNone) {
  // The pair of exposures whose faint detail differs keeps few sure matches; a lower Match Confidence lets in many
  // weaker ones, most of them chance ones.
  const cv::Size tile(816, 683);
  constexpr int kApart = 333;
  const cv::Mat field = StarField(tile.width + kApart, tile.height);
  const ImageDib stars[] = {Exposed(field, cv::Rect(cv::Point(0, 0), tile), 1, 1),
                            Exposed(field, cv::Rect(cv::Point(kApart, 0), tile), 2.6F, 2)};
  cv::Mat noise(tile.height, tile.width, CV_8UC3);
  cv::randu(noise, 0, 255);
  const ImageDib unrelated[] = {Tile(Slide(tile.width, tile.height), cv::Rect(cv::Point(), tile), 24),
                                Tile(noise, cv::Rect(cv::Point(), tile), 24)};
  const ImageDib* genuine[] = {&stars[0], &stars[1]};
  const ImageDib* apart[] = {&unrelated[0], &unrelated[1]};
  for (const int confidence : {1, 20, 47, 65, 100}) {
    const ImageDib panorama = Stitch(genuine, {.matchConfidence = confidence});
    ASSERT_FALSE(panorama.IsNull()) << confidence;
    EXPECT_NEAR(panorama.Width(), field.cols, 3) << confidence;
    EXPECT_NEAR(panorama.Height(), field.rows, 3) << confidence;
    EXPECT_TRUE(Stitch(apart, {.matchConfidence = confidence}).IsNull()) << confidence;
  }
}

TEST(Stitch, TwoShotsOfOneViewMakeAPictureOfIt) {
  // Two shots of one field, the second with a strip where something passed in front: they add nothing to each other
  // as turned views, and join as they were taken, at the size of one, at any Match Confidence.
  const cv::Size tile(816, 683);
  const cv::Mat field = StarField(2 * tile.width, tile.height);
  const ImageDib first = Exposed(field, cv::Rect(cv::Point(0, 0), tile), 1, 1);
  const ImageDib passing = Exposed(field, cv::Rect(cv::Point(tile.width, 0), tile), 1, 2);
  for (const int share : {10, 6, 4}) {
    ImageDib second = Exposed(field, cv::Rect(cv::Point(0, 0), tile), 1, 1);
    const cv::Rect strip(0, 0, tile.width / share, tile.height);
    MatView(passing)(strip).copyTo(MatView(second)(strip));
    const ImageDib* pair[] = {&first, &second};
    for (const int confidence : {1, 20, 65}) {
      const std::string what = "strip 1/" + std::to_string(share) + " confidence " + std::to_string(confidence);
      std::vector<size_t> leftOut{99};
      const ImageDib panorama = Stitch(pair, {.matchConfidence = confidence}, {}, &leftOut);
      ASSERT_FALSE(panorama.IsNull()) << what;
      EXPECT_TRUE(leftOut.empty()) << what;
      EXPECT_NEAR(panorama.Width(), tile.width, 3) << what;
      EXPECT_NEAR(panorama.Height(), tile.height, 3) << what;
    }
  }
}

TEST(Stitch, TilesOneAboveTheOtherJoinWithTheDefaultProjection) {
  // Two tiles one above the other give no horizon to straighten level by; they join in place, rather than spread over
  // more pixels than any memory holds.
  const cv::Size tile(816, 683);
  constexpr int kApart = 333;
  const cv::Size whole(tile.width, tile.height + kApart);
  const cv::Mat field = StarField(whole.width, whole.height);
  const cv::Mat slide = Slide(whole.width, whole.height);
  const ImageDib stars[] = {Exposed(field, cv::Rect(cv::Point(0, 0), tile), 1, 1),
                            Exposed(field, cv::Rect(cv::Point(0, kApart), tile), 1, 2)};
  const ImageDib cells[] = {Tile(slide, cv::Rect(cv::Point(0, 0), tile), 24),
                            Tile(slide, cv::Rect(cv::Point(0, kApart), tile), 24)};
  for (const ImageDib* pair : {stars, cells}) {
    const ImageDib* pointers[] = {&pair[0], &pair[1]};
    const ImageDib panorama = Stitch(pointers, {});
    ASSERT_FALSE(panorama.IsNull()) << (pair == stars ? "stars" : "cells");
    EXPECT_NEAR(panorama.Width(), whole.width, 2) << (pair == stars ? "stars" : "cells");
    EXPECT_NEAR(panorama.Height(), whole.height, 2) << (pair == stars ? "stars" : "cells");
  }
}

TEST(Stitch, TwoTilesComeOutAsTakenWhateverTheProjectionAndStraightening) {
  // Straightening a vertical run lines the panorama up with the run; the pictures in it stay as they were taken, for
  // a run down as for a run across. A fisheye or stereographic panorama of so narrow a view is all but flat, and a run
  // that only tilts gives no horizon to straighten level by.
  struct Case {
    Straighten straighten;
    Projection projection;
  };
  const Case cases[] = {
      {Straighten::Vertical, Projection::Cylindrical},     {Straighten::Vertical, Projection::Spherical},
      {Straighten::Horizontal, Projection::Fisheye},       {Straighten::Vertical, Projection::Fisheye},
      {Straighten::Horizontal, Projection::Stereographic}, {Straighten::Vertical, Projection::Stereographic}};
  const cv::Size tile(816, 683);
  constexpr int kApart = 333;
  for (const cv::Point step : {cv::Point(0, kApart), cv::Point(kApart, 0)}) {
    const cv::Mat slide = Slide(tile.width + step.x, tile.height + step.y);
    const ImageDib pair[] = {Tile(slide, cv::Rect(cv::Point(), tile), 24), Tile(slide, cv::Rect(step, tile), 24)};
    const ImageDib* pointers[] = {&pair[0], &pair[1]};
    for (const Case& each : cases) {
      const ImageDib panorama = Stitch(pointers, {.straighten = each.straighten, .projection = each.projection});
      const std::string what = testing::PrintToString(step) + " straighten " +
                               std::to_string(static_cast<int>(each.straighten)) + " projection " +
                               std::to_string(static_cast<int>(each.projection));
      ASSERT_FALSE(panorama.IsNull()) << what;
      ASSERT_NEAR(panorama.Width(), slide.cols, 4) << what;
      ASSERT_NEAR(panorama.Height(), slide.rows, 4) << what;

      // The middle of the panorama shows the middle of the slide, the right way up.
      const cv::Rect middle(slide.cols / 4, slide.rows / 4, slide.cols / 2, slide.rows / 2);
      cv::Mat a;
      cv::Mat b;
      cv::cvtColor(MatView(panorama)(middle), a, cv::COLOR_BGR2GRAY);
      cv::cvtColor(slide(middle), b, cv::COLOR_BGR2GRAY);
      a.convertTo(a, CV_32F);
      b.convertTo(b, CV_32F);
      double response = 0;
      const cv::Point2d shift = cv::phaseCorrelate(a, b, cv::noArray(), &response);
      EXPECT_LT(std::hypot(shift.x, shift.y), 3) << what << " " << shift;
      EXPECT_GT(response, 0.2) << what;
    }
  }
}

TEST(Stitch, TilesCutAtWholePixelsComeBackAsTheScene) {
  // Shifted tiles that a fit on small copies puts a trace off a whole pixel, or turns or grows by a trace, are laid at
  // the whole pixel: a row of tiles and a 2 x 2 scan, unblended, give back every sample of the scene.
  const cv::Mat row = RowScene();
  const cv::Mat slide = Slide(680, 510);
  const std::pair<const cv::Mat*, std::vector<ImageDib>> cases[] = {{&row, RowOfTiles(row, 24)},
                                                                    {&slide, Tiles(slide, 24)}};
  for (const auto& [scene, tiles] : cases) {
    const ImageDib panorama = Stitch(PointersTo(tiles), {.projection = Projection::Plane, .blendStrength = 0});
    ASSERT_FALSE(panorama.IsNull()) << scene->size();
    ASSERT_EQ(panorama.Width(), scene->cols) << scene->size();
    ASSERT_EQ(panorama.Height(), scene->rows) << scene->size();
    cv::Mat differs;
    cv::compare(MatView(panorama), *scene, differs, cv::CMP_NE);
    EXPECT_EQ(cv::countNonZero(differs.reshape(1)), 0) << scene->size();
  }
}

/// A smooth picture: soft blotches of colour with no edge or line in it, as a stained field out of focus shows. It
/// gives the features next to nothing to hold on to.
cv::Mat SmoothField(int width, int height, uint64_t seed = 5) {
  cv::Mat field(height, width, CV_8UC3);
  cv::RNG(seed).fill(field, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(255));
  cv::GaussianBlur(field, field, cv::Size(0, 0), 3);
  cv::normalize(field, field, 30, 220, cv::NORM_MINMAX);
  return field;
}

/// Two tiles cut from one picture: the second at `offset` from the first.
struct TwoTiles {
  cv::Size first;
  cv::Size second;
  cv::Point offset;
};
const TwoTiles kTwoTiles[] = {
    {{260, 240}, {240, 240}, {160, 0}},  // 100 pixels overlap
    {{300, 300}, {300, 300}, {200, 0}},  {{300, 300}, {300, 300}, {0, 200}},   {{300, 300}, {300, 300}, {150, 150}},
    {{400, 300}, {400, 300}, {250, 0}},  {{400, 300}, {400, 300}, {0, 150}},   {{400, 300}, {400, 300}, {200, 100}},
    {{320, 240}, {320, 240}, {220, 30}}, {{320, 240}, {300, 260}, {-200, 40}}, {{500, 400}, {500, 400}, {60, 340}},
};

/// The picture from which two tiles at `offset` are cut, and the tiles.
std::pair<cv::Mat, std::vector<ImageDib>> CutTwo(const TwoTiles& layout, bool smooth) {
  const cv::Point origin(std::max(0, -layout.offset.x), std::max(0, -layout.offset.y));
  const cv::Rect first(origin, layout.first);
  const cv::Rect second(origin + layout.offset, layout.second);
  const cv::Rect whole = first | second;
  const cv::Mat scene = smooth ? SmoothField(whole.width, whole.height) : Slide(whole.width, whole.height);
  std::vector<ImageDib> tiles;
  tiles.push_back(Tile(scene, first, 24));
  tiles.push_back(Tile(scene, second, 24));
  return {scene, std::move(tiles)};
}

TEST(Stitch, TwoTilesCutAtAShiftLieAtThatShiftToThePixel) {
  // Smooth tiles and tiles with detail, across, down and diagonally apart, overlapping by a tenth to two thirds: with
  // any projection they join into the picture they were cut from, unblended to the last bit of every pixel that a tile
  // covers, and blended at its size. Features fitted to smooth tiles left them unjoined or a trace turned and grown.
  for (const bool smooth : {true, false}) {
    for (const TwoTiles& layout : kTwoTiles) {
      const std::string what = std::string(smooth ? "smooth" : "detailed") + " " +
                               testing::PrintToString(layout.first) + " and " + testing::PrintToString(layout.second) +
                               " at " + testing::PrintToString(layout.offset);
      const auto [scene, tiles] = CutTwo(layout, smooth);
      for (const Projection projection : {Projection::Cylindrical, Projection::Plane}) {
        const ImageDib panorama = Stitch(PointersTo(tiles), {.projection = projection, .blendStrength = 0});
        ASSERT_FALSE(panorama.IsNull()) << what;
        ASSERT_EQ(panorama.Width(), scene.cols) << what;
        ASSERT_EQ(panorama.Height(), scene.rows) << what;
        const cv::Point origin(std::max(0, -layout.offset.x), std::max(0, -layout.offset.y));
        for (const cv::Rect& part : {cv::Rect(origin, layout.first), cv::Rect(origin + layout.offset, layout.second)}) {
          cv::Mat differs;
          cv::compare(MatView(panorama)(part), scene(part), differs, cv::CMP_NE);
          EXPECT_EQ(cv::countNonZero(differs.reshape(1)), 0) << what << ", tile at " << part.tl();
        }
      }
      const ImageDib blended = Stitch(PointersTo(tiles), {});
      ASSERT_FALSE(blended.IsNull()) << what;
      EXPECT_EQ(blended.Width(), scene.cols) << what;
      EXPECT_EQ(blended.Height(), scene.rows) << what;
    }
  }
}

TEST(Stitch, DeepTilesLaidUnblendedKeepEveryBit) {
  // 16-bit tiles of a mosaic, their lowest bits as random as a sensor's, laid without a blend: every sample that a tile
  // covers comes back to the last bit, the lowest one too, with any projection. The blender's 15 bits lost it.
  cv::Mat scene;
  Slide(400, 300).convertTo(scene, CV_16UC3, 256);
  cv::Mat low(scene.size(), CV_16UC3);
  cv::RNG(9).fill(low, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(256));
  scene += low;
  const cv::Rect parts[] = {cv::Rect(0, 0, 260, 300), cv::Rect(140, 0, 260, 300)};
  std::vector<ImageDib> tiles;
  for (const cv::Rect& part : parts) {
    ImageDib& tile = tiles.emplace_back(ImageDib::Create(part.width, part.height, {48}));
    scene(part).copyTo(MatView(tile));
  }
  for (const Projection projection : {Projection::Plane, Projection::Cylindrical}) {
    const ImageDib panorama = Stitch(PointersTo(tiles), {.projection = projection, .blendStrength = 0});
    ASSERT_FALSE(panorama.IsNull()) << static_cast<int>(projection);
    ASSERT_EQ(panorama.Width(), scene.cols) << static_cast<int>(projection);
    ASSERT_EQ(panorama.Height(), scene.rows) << static_cast<int>(projection);
    cv::Mat differs;
    cv::compare(MatView(panorama), scene, differs, cv::CMP_NE);
    EXPECT_EQ(cv::countNonZero(differs.reshape(1)), 0) << static_cast<int>(projection);
  }
}

TEST(Stitch, TilesThatDoNotOverlapOrAreTurnedAreNotLaidAtAShift) {
  // Smooth tiles a gap apart, or of two different smooth pictures, have nothing in common: their pixels give no shift
  // and they stay apart. A tile turned by 3 degrees against the other agrees at no shift; its features still join it.
  const cv::Mat field = SmoothField(700, 300);
  const ImageDib apart[] = {Tile(field, cv::Rect(0, 0, 300, 300), 24), Tile(field, cv::Rect(400, 0, 300, 300), 24)};
  const ImageDib others[] = {Tile(field, cv::Rect(0, 0, 300, 300), 24),
                             Tile(SmoothField(300, 300, 6), cv::Rect(0, 0, 300, 300), 24)};
  for (const auto& pair : {apart, others}) {
    const ImageDib* pointers[] = {&pair[0], &pair[1]};
    ShiftLayout layout;
    EXPECT_FALSE(FindShifts(
        pointers, [](size_t, size_t) { return true; }, layout))
        << (pair == apart ? "apart" : "");
    for (const Projection projection : {Projection::Cylindrical, Projection::Plane}) {
      EXPECT_TRUE(Stitch(pointers, {.projection = projection}).IsNull()) << (pair == apart ? "apart" : "others");
    }
  }

  const cv::Mat slide = Slide(600, 400);
  cv::Mat turned;
  cv::warpAffine(slide, turned, cv::getRotationMatrix2D(cv::Point2f(400, 200), 3, 1), slide.size());
  const ImageDib pair[] = {Tile(slide, cv::Rect(0, 50, 350, 300), 24), Tile(turned, cv::Rect(250, 50, 300, 300), 24)};
  const ImageDib* pointers[] = {&pair[0], &pair[1]};
  ShiftLayout layout;
  EXPECT_FALSE(FindShifts(
      pointers, [](size_t, size_t) { return true; }, layout));
  const ImageDib panorama = Stitch(pointers, {.projection = Projection::Plane});
  ASSERT_FALSE(panorama.IsNull());
  EXPECT_NEAR(panorama.Width(), 550, 20);
  EXPECT_GT(panorama.Height(), 300);
}

TEST(Stitch, BlendingTilesOfOneSceneKeepsTheLevelsOfItsFlatPatches) {
  // Where one tile alone covers a patch the blend leaves its level as it was, to half a level, and where two tiles of
  // the same levels meet it mixes them within a level: the blender's bands lose no contrast, at any depth.
  for (const int bitCount : {24, 8, 36}) {
    cv::Mat scene = RowScene();
    if (bitCount == 8) cv::cvtColor(scene, scene, cv::COLOR_BGR2GRAY);
    const std::vector<ImageDib> tiles = RowOfTiles(scene, bitCount);
    const ImageDib panorama = Stitch(PointersTo(tiles), {.projection = Projection::Plane});
    ASSERT_FALSE(panorama.IsNull()) << bitCount;
    ASSERT_EQ(panorama.Width(), scene.cols) << bitCount;
    ASSERT_EQ(panorama.Height(), scene.rows) << bitCount;
    cv::Mat levels;
    MatView(panorama).convertTo(levels, CV_32F, 1.0 / (1 << (panorama.SampleBits() - 8)));
    for (const Patch& patch : kRowPatches) {
      double lowest = 0;
      double highest = 0;
      cv::minMaxLoc(levels(cv::Rect(patch.origin, cv::Size(kPatch, kPatch))).reshape(1), &lowest, &highest);
      const auto covers = [&patch](int origin) {
        return origin <= patch.origin.x && patch.origin.x + kPatch <= origin + kRowTile;
      };
      const double slack = std::ranges::count_if(kRowOrigins, covers) == 1 ? 0.5 : 1;
      EXPECT_GE(lowest, patch.level - slack) << bitCount << " bits, patch at " << patch.origin;
      EXPECT_LE(highest, patch.level + slack) << bitCount << " bits, patch at " << patch.origin;
    }
  }
}

TEST(Stitch, BlendedTilesOfOneSceneComeBackAsTheSceneWhereverTheSeamsFall) {
  // Tiles cut from one scene agree wherever they overlap, so the blend gives back every sample of the scene, however
  // the seams cut the overlaps: in the middle, at no place, or at a tile's edge, where a cut through pictures that
  // agree everywhere is as cheap as any. The blender drew each tile's coarse bands past its edge from a reflection of
  // the tile, which showed across the seam as a halo of up to 20 levels. 16-bit tiles come back within half a level
  // of 8 bits where tiles meet: the blender cuts the fraction off each band it weighs there, in units of its 16-bit
  // samples, which are coarser than theirs.
  const cv::Mat row = RowScene();
  const cv::Mat slide = Slide(680, 510);
  const std::pair<const cv::Mat*, bool> scenes[] = {{&row, true}, {&slide, false}};
  for (const auto& [scene, isRow] : scenes) {
    for (const int bitCount : {24, 48}) {
      const std::vector<ImageDib> tiles = isRow ? RowOfTiles(*scene, bitCount) : Tiles(*scene, bitCount);
      cv::Mat want;
      scene->convertTo(want, CV_32F, bitCount == 48 ? (isRow ? 256 : 257) : 1);
      for (const SeamFinder seams : {SeamFinder::None, SeamFinder::Voronoi, SeamFinder::GraphCutColour}) {
        const std::string what = (isRow ? "row, " : "2 x 2 scan, ") + std::to_string(bitCount) + " bits, seams " +
                                 std::to_string(static_cast<int>(seams));
        const ImageDib panorama = Stitch(PointersTo(tiles), {.seams = seams});
        ASSERT_FALSE(panorama.IsNull()) << what;
        ASSERT_EQ(panorama.Size(), QSize(scene->cols, scene->rows)) << what;
        cv::Mat got;
        MatView(panorama).convertTo(got, CV_32F);
        const cv::Mat off = cv::abs(got - want) > (bitCount == 48 ? 128 : 0);
        EXPECT_EQ(cv::countNonZero(off.reshape(1)), 0) << what;
      }
    }
  }
}

TEST(Stitch, TilesOfOneSceneComeBackAsTheSceneAtEveryBlendStrength) {
  // Where two tiles overlap, the blender adds up their samples, the brightest too, which it brings down to half of the
  // largest that it holds: rounded up, two of them ran over to black. The weakest blend over a panorama of 100 x 100
  // is a pixel or two wide, too narrow for a band of its own, and adds up the samples themselves where tiles meet.
  const cv::Mat scene = Slide(100, 100);
  std::vector<ImageDib> tiles;
  for (const int x : {0, 40}) tiles.push_back(Tile(scene, cv::Rect(x, 0, 60, 100), 24));
  for (const int strength : {1, 2, 3, 5, 100}) {
    const ImageDib panorama = Stitch(PointersTo(tiles), {.blendStrength = strength});
    ASSERT_FALSE(panorama.IsNull()) << strength;
    ASSERT_EQ(panorama.Size(), QSize(scene.cols, scene.rows)) << strength;
    EXPECT_EQ(cv::norm(MatView(panorama), scene, cv::NORM_INF), 0) << strength;
  }
}

TEST(Stitch, AScanOfFourTilesComesBackAsTheSceneAtStrongBlends) {
  // Where four tiles overlap, the blender's samples are brought down to a quarter, so that their sums fit: a level of
  // 8-bit samples is then some thirty of its units. The blender cut the fraction off each weighed sample of every
  // band, always towards nought, and those cuts added up to half a level and more in places.
  const cv::Mat slide = Slide(680, 510);
  for (const int bitCount : {24, 48}) {
    const std::vector<ImageDib> tiles = Tiles(slide, bitCount);
    cv::Mat want;
    slide.convertTo(want, CV_32F, bitCount == 48 ? 257 : 1);
    for (const SeamFinder seams : {SeamFinder::None, SeamFinder::GraphCutColour}) {
      for (const int strength : {30, 100}) {
        const std::string what = std::to_string(bitCount) + " bits, seams " + std::to_string(static_cast<int>(seams)) +
                                 ", strength " + std::to_string(strength);
        const ImageDib panorama = Stitch(PointersTo(tiles), {.seams = seams, .blendStrength = strength});
        ASSERT_FALSE(panorama.IsNull()) << what;
        ASSERT_EQ(panorama.Size(), QSize(slide.cols, slide.rows)) << what;
        cv::Mat got;
        MatView(panorama).convertTo(got, CV_32F);
        const cv::Mat off = cv::abs(got - want) > (bitCount == 48 ? 128 : 0);
        EXPECT_EQ(cv::countNonZero(off.reshape(1)), 0) << what;
      }
    }
  }
}

TEST(Stitch, BrightTilesKeepTheirLevelsWhereTheyOverlap) {
  // Where tiles overlap, the blender adds up their bands: bright samples of every depth, with the seams cut or not,
  // come back within half a level, at a tile's edge too, and do not run over to black.
  constexpr double kEdgeSlack = 0.5;
  const cv::Mat scene = RowScene() / 4 + cv::Scalar::all(190);
  cv::Mat want;
  scene.convertTo(want, CV_32F);
  for (const int bitCount : {24, 48}) {
    for (const SeamFinder seams : {SeamFinder::None, SeamFinder::GraphCutColour}) {
      const std::vector<ImageDib> tiles = RowOfTiles(scene, bitCount);
      const ImageDib panorama = Stitch(PointersTo(tiles), {.projection = Projection::Plane, .seams = seams});
      ASSERT_FALSE(panorama.IsNull()) << bitCount;
      ASSERT_EQ(panorama.Width(), scene.cols) << bitCount;
      cv::Mat levels;
      MatView(panorama).convertTo(levels, CV_32F, 1.0 / (1 << (panorama.SampleBits() - 8)));
      const cv::Mat off = cv::abs(levels - want) > kEdgeSlack;
      EXPECT_EQ(cv::countNonZero(off.reshape(1)), 0) << bitCount << " bits, seams " << static_cast<int>(seams);
    }
  }
}

TEST(Stitch, AFullTurnOfViewsRunsAcross) {
  // Twelve views all round, looking down a little from a camera not quite level: whether straightened level or not,
  // the panorama runs across, as wide as the turn.
  const std::vector<ImageDib> views = TiltedViewsAllRound(12);
  std::vector<const ImageDib*> pointers = PointersTo(views);
  const double turn = 2 * std::numbers::pi * kAllRoundFocal;
  for (const Straighten straighten : {Straighten::Horizontal, Straighten::None}) {
    const ImageDib panorama = Stitch(pointers, {.straighten = straighten});
    ASSERT_FALSE(panorama.IsNull()) << static_cast<int>(straighten);
    EXPECT_NEAR(panorama.Width(), turn, turn / 20) << static_cast<int>(straighten) << " " << panorama.Height();
    EXPECT_LT(panorama.Height(), panorama.Width() / 3) << static_cast<int>(straighten);
  }
}

TEST(Stitch, AFullTurnOfViewsKeepsEveryViewInTheAzimuthalProjections) {
  // The fisheye and stereographic projections of twelve views all round hold the whole turn in one round picture: none
  // is left out, and none is stitched as a shifted tile, which would lay them out as a broken ring of flat pictures.
  const std::vector<ImageDib> views = TiltedViewsAllRound(12);
  std::vector<const ImageDib*> pointers = PointersTo(views);
  for (const Projection projection : {Projection::Fisheye, Projection::Stereographic}) {
    for (const Straighten straighten : {Straighten::Horizontal, Straighten::None}) {
      const std::string what = "projection " + std::to_string(static_cast<int>(projection)) + " straighten " +
                               std::to_string(static_cast<int>(straighten));
      std::vector<size_t> leftOut{99};
      const ImageDib panorama = Stitch(pointers, {.straighten = straighten, .projection = projection}, {}, &leftOut);
      ASSERT_FALSE(panorama.IsNull()) << what;
      EXPECT_TRUE(leftOut.empty()) << what << ": " << leftOut.size() << " left out";
      EXPECT_NEAR(panorama.Height(), panorama.Width(), panorama.Width() / 20.0) << what;

      // The turn lies round the middle of the panorama: its outer edge is about as far out every way.
      const cv::Mat samples = MatView(panorama);
      const cv::Point2d middle(panorama.Width() / 2.0, panorama.Height() / 2.0);
      constexpr int kWays = 72;
      std::vector<double> reach;
      for (int way = 0; way < kWays; ++way) {
        const double angle = 2 * std::numbers::pi * way / kWays;
        double outer = 0;
        for (double out = 0;; ++out) {
          const cv::Point at(cvRound(middle.x + out * std::cos(angle)), cvRound(middle.y + out * std::sin(angle)));
          if (!cv::Rect(cv::Point(), samples.size()).contains(at)) break;
          if (samples.at<cv::Vec3b>(at) != cv::Vec3b()) outer = out;
        }
        reach.push_back(outer);
      }
      const auto [nearest, farthest] = std::ranges::minmax(reach);
      EXPECT_LT(farthest, 1.1 * nearest) << what;
    }
  }
}

TEST(Stitch, AStereographicRunEitherSideOfAQuarterTurnLiesAcrossUpright) {
  // The views of a run that reach past a quarter turn from the middle are projected about the vertical, as part of a
  // round picture; those of a run one view shorter about the middle. Either way the run lies across the panorama with
  // the middle of the scene upright in its middle and top: not turned on its side, nor upside down.
  const std::vector<ImageDib> views = TiltedViewsAllRound(24);
  for (const size_t count : {7, 8}) {
    std::vector<const ImageDib*> pointers;
    for (size_t i = 0; i < count; ++i) pointers.push_back(&views[i]);
    std::vector<size_t> leftOut{99};
    const ImageDib panorama = Stitch(pointers, {.projection = Projection::Stereographic}, {}, &leftOut);
    ASSERT_FALSE(panorama.IsNull()) << count;
    EXPECT_TRUE(leftOut.empty()) << count;
    EXPECT_GT(panorama.Width(), panorama.Height()) << count;
    // The middle column is covered from a quarter of the height down to the middle, above any hole of a round picture.
    const cv::Mat samples = MatView(panorama);
    for (int y = panorama.Height() / 4; y <= panorama.Height() / 2; ++y) {
      if (samples.at<cv::Vec3b>(y, panorama.Width() / 2) != cv::Vec3b()) continue;
      ADD_FAILURE() << count << ": the middle column is bare at " << y << " of " << panorama.Height();
      break;
    }
  }
}

TEST(Stitch, ALongDiagonalRunOfTilesJoinsThoughItCoversLittleOfItsBox) {
  // Sixteen tiles down a diagonal, each overlapping the next by a quarter: their panorama's box holds four and a half
  // times their pixels, all but the run black.
  constexpr int kTiles = 16;
  const cv::Size tile(300, 300);
  constexpr int kStep = 150;
  const int side = tile.width + (kTiles - 1) * kStep;
  const cv::Mat slide = Slide(side, side);
  std::vector<ImageDib> tiles;
  tiles.reserve(kTiles);
  for (int i = 0; i < kTiles; ++i) tiles.push_back(Tile(slide, cv::Rect(cv::Point(i * kStep, i * kStep), tile), 24));
  std::vector<const ImageDib*> pointers;
  pointers.reserve(kTiles);
  for (const ImageDib& each : tiles) pointers.push_back(&each);
  std::vector<size_t> leftOut{99};
  const ImageDib panorama = Stitch(pointers, {.projection = Projection::Plane}, {}, &leftOut);
  ASSERT_FALSE(panorama.IsNull());
  EXPECT_TRUE(leftOut.empty()) << leftOut.size() << " left out";
  EXPECT_NEAR(panorama.Width(), side, 20);
  EXPECT_NEAR(panorama.Height(), side, 20);
}

TEST(Stitch, UnrelatedPicturesJoinedOnChanceMatchesStayWithinTheirExtent) {
  // At a low Panorama Confidence, matches that chance gives between two unrelated pictures may pass. Shifted tiles so
  // laid out do not reach past the two pictures side by side and one above the other, however the matches fall.
  const cv::Mat first = Slide(400, 300);
  cv::Mat second;
  cv::transpose(Slide(300, 400), second);
  const ImageDib pictures[] = {Tile(first, cv::Rect(0, 0, 400, 300), 24), Tile(second, cv::Rect(0, 0, 400, 300), 24)};
  const ImageDib* pair[] = {&pictures[0], &pictures[1]};
  for (const int confidence : {10, 5, 2, 1}) {
    for (int run = 0; run < 3; ++run) {
      const ImageDib panorama = Stitch(pair, {.panoramaConfidence = confidence});
      if (panorama.IsNull()) continue;
      EXPECT_LE(panorama.Width(), 2 * 400) << confidence << " " << panorama.Height();
      EXPECT_LE(panorama.Height(), 2 * 300) << confidence << " " << panorama.Width();
    }
  }
}

TEST(Stitch, StopsWhenAskedAndRefusesWhatDoesNotFit) {
  const cv::Mat slide = Slide(340, 255);
  const std::vector<ImageDib> tiles = Tiles(slide, 24);
  std::vector<const ImageDib*> pointers = PointersTo(tiles);
  int calls = 0;
  EXPECT_TRUE(Stitch(pointers, {}, [&calls](int) { return ++calls < 3; }).IsNull());
  EXPECT_EQ(calls, 3) << "nothing is reported after the stop";
  // A stop heard only as the panorama is done gives nothing either.
  const std::vector<ImageDib> joining = Tiles(Slide(680, 510), 24);
  ASSERT_FALSE(Stitch(PointersTo(joining), {}).IsNull());
  EXPECT_TRUE(Stitch(PointersTo(joining), {}, [](int percent) { return percent < 100; }).IsNull());

  cv::Mat noise(255, 340, CV_8UC3);
  cv::randu(noise, 0, 255);
  const ImageDib unrelated = Tile(noise, cv::Rect(0, 0, 200, 150), 24);
  const ImageDib* apart[] = {pointers[0], &unrelated};
  EXPECT_TRUE(Stitch(apart, {.projection = Projection::Plane}).IsNull());
  const ImageDib deep = Tile(slide, cv::Rect(0, 0, 200, 150), 48);
  const ImageDib* mixed[] = {pointers[0], &deep};
  EXPECT_TRUE(Stitch(mixed, {}).IsNull());
}

TEST(Stitch, TheProgressMovesThroughTheRegistration) {
  // Registering four tiles as turned views takes the bundle adjustment's thousands of rounds, most of the stitch's
  // time, between the copies at a fifth of the progress and the warping from 45 %. The progress rises through them,
  // and never goes back: no percent holds more than a quarter of the reports.
  constexpr int kCopiesMade = 20;
  constexpr int kWarpingStarts = 45;
  const std::vector<ImageDib> tiles = Tiles(Slide(680, 510), 24);
  std::vector<int> reports;
  ASSERT_FALSE(Stitch(PointersTo(tiles), {}, [&reports](int percent) {
                 reports.push_back(percent);
                 return true;
               }).IsNull());
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
  std::map<int, size_t> held;
  size_t registering = 0;
  for (const int percent : reports) {
    if (percent < kCopiesMade || percent >= kWarpingStarts) continue;
    ++held[percent];
    ++registering;
  }
  for (const auto& [percent, reported] : held) {
    EXPECT_LE(reported, registering / 4) << percent << " % of " << registering << " reports";
  }
}

/// How often a stitch may ask whether to go on after a stop: the stage that hears it returns, and the stages around it
/// ask once each at most as they end. A stage that runs on asks at each of its steps left.
constexpr size_t kChecksToEnd = 2;

/// The reports of one stage of a stitch, told apart by their percentages.
using StageReport = bool (*)(int percent);

/// How many reports a whole stitch gives within a stage.
int ReportsWithin(const std::vector<const ImageDib*>& pointers, const StitchOptions& options, StageReport inStage) {
  int reports = 0;
  EXPECT_FALSE(Stitch(pointers, options, [&](int percent) {
                 reports += inStage(percent) ? 1 : 0;
                 return true;
               }).IsNull());
  return reports;
}

/// Stops a stitch at the `stopAt`-th report within a stage, and checks that it ends there with nothing: no panorama,
/// no report after the stop, and no more than `kChecksToEnd` checks whether to go on.
void ExpectStopWithin(const std::vector<const ImageDib*>& pointers, const StitchOptions& options, StageReport inStage,
                      int stopAt, int reports) {
  int calls = 0;
  int heard = 0;
  int stopped = 0;
  size_t checksAfterStop = 0;
  EXPECT_TRUE(Stitch(
                  pointers, options,
                  [&](int percent) {
                    ++calls;
                    if (!inStage(percent) || ++heard < stopAt) return true;
                    stopped = calls;
                    return false;
                  },
                  nullptr, checksAfterStop)
                  .IsNull())
      << "stopped at the report " << stopAt << " of " << reports;
  EXPECT_EQ(calls, stopped) << "reports after the stop at the report " << stopAt << " of " << reports;
  EXPECT_LE(checksAfterStop, kChecksToEnd)
      << "the stage went on after the stop at the report " << stopAt << " of " << reports;
}

TEST(Stitch, AStopWhileThePicturesRegisterEndsTheStitchAtOnce) {
  // Four tiles of a large scan at the highest Match Strength: registering them takes seconds, most of it the bundle
  // adjustment's hundreds of rounds, between the copies at a fifth of the progress and the warping from 45 %. The
  // caller hears of each round, so that a stop waits for one round at most: a stop at a report deep in the
  // registration ends the stitch with nothing, and the stitch tells nothing more. The adjustment ends at the round
  // that hears the stop, where one that ran on would ask again at each of its hundreds of rounds left.
  constexpr int kCopiesMade = 20;
  constexpr int kWarpingStarts = 45;
  constexpr int kStopAt = 500;
  const std::vector<ImageDib> tiles = Tiles(Slide(2312, 1734), 24);
  int calls = 0;
  int stoppedAt = 0;
  size_t checksAfterStop = 0;
  EXPECT_TRUE(Stitch(
                  PointersTo(tiles), {.matchStrength = 100},
                  [&](int percent) {
                    if (++calls < kStopAt) return true;
                    stoppedAt = percent;
                    return false;
                  },
                  nullptr, checksAfterStop)
                  .IsNull());
  ASSERT_EQ(calls, kStopAt) << "the stitch ran to its end without that many reports";
  EXPECT_GT(stoppedAt, kCopiesMade);
  EXPECT_LT(stoppedAt, kWarpingStarts) << "the registration told too little to be stopped within it";
  EXPECT_LE(checksAfterStop, kChecksToEnd) << "the registration ran on after the stop";
}

TEST(Stitch, AStopWhileTheSeamsAreCutEndsTheStitchAtOnce) {
  // The seams of four shifted tiles are cut pair by pair after the warping, which ends at 65 %, and before the
  // blending, from 80 %; the exposures are left as they are, so that the reports between are the seams'. The caller
  // hears of each pair, at least of the four where the tiles' sides meet, and a stop at any of those reports ends the
  // stitch with nothing: the stitch tells nothing more and makes no panorama, and cuts no more pairs.
  constexpr int kWarpingEnds = 65;
  constexpr int kBlendingStarts = 80;
  constexpr int kLeastPairs = 4;
  const std::vector<ImageDib> tiles = Tiles(Slide(680, 510), 24);
  const std::vector<const ImageDib*> pointers = PointersTo(tiles);
  const StitchOptions options{.projection = Projection::Plane, .exposure = ExposureCompensation::None};
  const StageReport cutting = [](int percent) { return percent > kWarpingEnds && percent < kBlendingStarts; };
  const int cuts = ReportsWithin(pointers, options, cutting);
  ASSERT_GE(cuts, kLeastPairs) << "the stitch tells nothing while it cuts the seams";
  for (int stopAt = 1; stopAt <= cuts; ++stopAt) ExpectStopWithin(pointers, options, cutting, stopAt, cuts);
}

TEST(Stitch, AStopWhileTheExposuresAreEvenedOutByBlocksEndsTheStitchAtOnce) {
  // Evening out the exposures by blocks, the default, runs after the warping, which ends at 65 %, and before the seams,
  // from 70 %. Four shifted tiles of 400 x 300 make some 500 blocks of 32, and the caller hears of each block as it
  // goes by: the first, the middle and the last of those reports alike, a stop ends the stitch with nothing, the
  // stitch tells nothing more, and the tiles are as they were. The blocks left are not looked at: the stitch asks
  // whether to go on no more than once or twice after the stop, where it would ask at each block left.
  constexpr int kWarpingEnds = 65;
  constexpr int kSeamsStart = 70;
  constexpr int kLeastBlocks = 300;
  const std::vector<ImageDib> tiles = Tiles(Slide(680, 510), 24);
  const std::vector<const ImageDib*> pointers = PointersTo(tiles);
  std::vector<cv::Mat> taken;
  taken.reserve(tiles.size());
  for (const ImageDib& tile : tiles) taken.push_back(MatView(tile).clone());
  const StitchOptions options{.projection = Projection::Plane};
  const StageReport evening = [](int percent) { return percent > kWarpingEnds && percent < kSeamsStart; };
  const int blocks = ReportsWithin(pointers, options, evening);
  ASSERT_GE(blocks, kLeastBlocks) << "the stitch tells nothing while it evens out the exposures";
  for (const int stopAt : {1, blocks / 2, blocks}) ExpectStopWithin(pointers, options, evening, stopAt, blocks);
  for (size_t i = 0; i < tiles.size(); ++i) EXPECT_EQ(cv::norm(MatView(tiles[i]), taken[i], cv::NORM_INF), 0) << i;
}

TEST(Stitch, LargeTilesEvenOutTheirExposuresWithinAFewHundredMegabytes) {
  if (!kCanLimitAddressSpace) GTEST_SKIP() << "the address space is limited on Linux, and not beside a sanitiser's";
  // Evening out the exposures by blocks, the default, finds the gains of all the blocks of all the pictures together.
  // Four tiles of 1920 x 1440 make some 10,800 blocks of 32; their blocks grow with the pictures, so that the gains
  // stay few, and the whole stitch fits in a few hundred megabytes.
  constexpr size_t kRoom = size_t{800} << 20;  // the stitch takes some 350 MB, most of it in blending
  const std::vector<ImageDib> small = Tiles(Slide(680, 510), 24);
  ASSERT_FALSE(Stitch(PointersTo(small), {}).IsNull());  // the threads that stitch are there before the limit
  const std::vector<ImageDib> tiles = Tiles(Slide(3264, 2448), 24);
  ImageDib panorama;
  {
    const AddressSpaceLimit limit(kRoom);
    ASSERT_TRUE(limit.IsSet());
    panorama = Stitch(PointersTo(tiles), {});
  }
  EXPECT_FALSE(panorama.IsNull());
}

TEST(Stitch, ASmallPictureAmongLargeOnesLeavesThePairsOfTheLargeOnesToSmallCopies) {
  if (!kCanLimitAddressSpace) GTEST_SKIP() << "the address space is limited on Linux, and not beside a sanitiser's";
  // Each pair's shifts are looked for on copies halved as its own sizes allow: a crop of 40 pixels among two tiles of
  // 2400 leaves the tiles' pair to copies of 150 pixels, not of 1200, whose search over every shift takes some 600 MB
  // more. The crop's own pairs take copies of 1200 and 20.
  constexpr size_t kRoom = size_t{600} << 20;
  const cv::Mat scene = Slide(4000, 2400);
  const ImageDib pictures[] = {Tile(scene, cv::Rect(0, 0, 2400, 2400), 24),
                               Tile(scene, cv::Rect(1600, 0, 2400, 2400), 24),
                               Tile(scene, cv::Rect(1800, 1000, 40, 40), 24)};
  const ImageDib* pointers[] = {&pictures[0], &pictures[1], &pictures[2]};
  const auto always = [](size_t, size_t) { return true; };
  ShiftLayout layout;
  ASSERT_TRUE(FindShifts(pointers, always, layout));  // the threads that search are there before the limit
  layout = {};
  bool found = false;
  {
    const AddressSpaceLimit limit(kRoom);
    ASSERT_TRUE(limit.IsSet());
    try {
      found = FindShifts(pointers, always, layout);
    } catch (const std::exception&) {
    }
  }
  ASSERT_TRUE(found);
  EXPECT_EQ(layout.kept, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(layout.places, (std::vector<cv::Point>{{0, 0}, {1600, 0}, {1800, 1000}}));
}

}  // namespace
}  // namespace skylarq::pixwerk
