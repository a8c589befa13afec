// Counting objects: which pixels form them, their records, splits, and the rendering.

#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <numbers>
#include <opencv2/imgproc.hpp>
#include <random>

#include "tests/viewer/libs/pixwerk/images.h"
#include "viewer/libs/pixwerk/segmentation.h"

namespace skylarq::pixwerk {
namespace {

/// A picture of `channels` samples at `bits`, black with white shapes drawn by `draw` into an 8-bit mask.
template <typename Draw>
SharedImage Shapes(int width, int height, Draw&& draw, int bits = 8, int channels = 3) {
  cv::Mat mask = cv::Mat::zeros(height, width, CV_8U);
  draw(mask);
  const int white = (1 << bits) - 1;
  return Share(MakeImage(width, height, bits, channels,
                         [&](int x, int y, int) { return mask.at<uint8_t>(y, x) != 0 ? white : 0; }));
}

CountRecipe Otsu(int level = 127) { return {.method = CountMethod::Otsu, .level = level}; }

CountFilters NoFilters() { return {.colours = {qRgb(255, 0, 0)}}; }

std::vector<int> Ids(const Segmentation& segmentation) {
  std::vector<int> ids;
  for (const auto& object : segmentation.Objects()) ids.push_back(object.id);
  return ids;
}

TEST(Segmentation, CountsDiscsAndSpecksAndTheAreaFilterDropsTheSpecks) {
  // 50 discs of radius 6 and 30 specks of 3 pixels, apart from each other, on black.
  const SharedImage image = Shapes(400, 300, [](cv::Mat& mask) {
    for (int i = 0; i < 50; ++i) cv::circle(mask, {20 + (i % 10) * 38, 20 + (i / 10) * 38}, 6, 255, cv::FILLED);
    for (int i = 0; i < 30; ++i) {
      const cv::Point at(38 + (i % 10) * 38, 38 + (i / 10) * 38);
      mask.at<uint8_t>(at) = mask.at<uint8_t>(at + cv::Point(1, 0)) = mask.at<uint8_t>(at + cv::Point(0, 1)) = 255;
    }
  });
  const int level = CountOtsuLevel(*image, Channel::Luminance);
  Segmentation segmentation(image, {});
  segmentation.Render(Otsu(level), NoFilters());
  EXPECT_EQ(segmentation.Objects().size(), 80U);
  CountFilters filters = NoFilters();
  filters.minArea = 10;
  segmentation.Render(Otsu(level), filters);
  ASSERT_EQ(segmentation.Objects().size(), 50U);
  EXPECT_EQ(Ids(segmentation).back(), 50);
  EXPECT_EQ(segmentation.Objects()[0].area, 113);  // a disc of radius 6, drawn as OpenCV draws it
  EXPECT_EQ(segmentation.RegionArea(), 400.0 * 300.0);
}

TEST(Segmentation, MeasuresABlock) {
  // Grey 100 inside, on a ground of 20; the block's pixels at rows 5 to 14 from the top.
  const SharedImage image = Share(MakeImage(30, 30, 8, 3, [](int x, int y, int c) {
    const bool inside = x >= 10 && x < 20 && y >= 5 && y < 15;
    return inside ? (c == 2 ? 200 : 100) : 20;  // red 200, green and blue 100
  }));
  Segmentation segmentation(image, {});
  segmentation.Render(Otsu(50), NoFilters());
  ASSERT_EQ(segmentation.Objects().size(), 1U);
  const CountObject& block = segmentation.Objects()[0];
  EXPECT_EQ(block.id, 1);
  EXPECT_EQ(block.area, 100);
  EXPECT_DOUBLE_EQ(block.perimeter, 36);
  EXPECT_DOUBLE_EQ(block.x, 14.5);
  EXPECT_DOUBLE_EQ(block.y, 9.5);
  EXPECT_DOUBLE_EQ(block.intensity, Luminance(200, 100, 100));
}

TEST(Segmentation, PerimetersFollowTheOuterContours) {
  // Blobs, specks, lines one pixel wide, diagonal chains, rings and objects cut by the picture's edges.
  std::mt19937 random(21);
  std::uniform_int_distribution<int> x(-5, 125), y(-5, 85), size(0, 9), shape(0, 4);
  const SharedImage image = Shapes(120, 80, [&](cv::Mat& mask) {
    for (int i = 0; i < 120; ++i) {
      const cv::Point at(x(random), y(random));
      const int extent = size(random);
      switch (shape(random)) {
        case 0: cv::circle(mask, at, extent, 255, cv::FILLED); break;
        case 1: cv::line(mask, at, at + cv::Point(extent * 2, extent), 255, 1, cv::LINE_8); break;
        case 2: cv::circle(mask, at, extent + 2, 255, 1); break;
        case 3: mask.at<uint8_t>(std::clamp(at.y, 0, 79), std::clamp(at.x, 0, 119)) = 255; break;
        default: cv::rectangle(mask, cv::Rect(at, cv::Size(extent + 1, 2)), 255, cv::FILLED); break;
      }
    }
  });
  // The same objects in the same order, each with its contour from OpenCV.
  cv::Mat grey;
  cv::cvtColor(MatView(*image), grey, cv::COLOR_BGR2GRAY);
  cv::Mat labels;
  const int count = cv::connectedComponents(grey > 127, labels, 8, CV_32S);
  Segmentation segmentation(image, {});
  segmentation.Count(Otsu(), NoFilters());
  ASSERT_EQ(static_cast<int>(segmentation.Objects().size()), count - 1);
  for (int label = 1; label < count; ++label) {
    std::vector<std::vector<cv::Point>> contours;
    cv::Mat object;
    cv::copyMakeBorder(labels == label, object, 1, 1, 1, 1, cv::BORDER_CONSTANT, 0);
    cv::findContours(object, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    ASSERT_EQ(contours.size(), 1U);
    int straight = 0, diagonal = 0;
    for (size_t i = 0; contours[0].size() > 1 && i < contours[0].size(); ++i) {
      const cv::Point step = contours[0][(i + 1) % contours[0].size()] - contours[0][i];
      ++(step.x != 0 && step.y != 0 ? diagonal : straight);
    }
    EXPECT_DOUBLE_EQ(segmentation.Objects()[label - 1].perimeter, straight + diagonal * std::numbers::sqrt2) << label;
  }
}

TEST(Segmentation, DarkObjectsAtTheImagesDepthAndOutlinesOnePixelWide) {
  // 12-bit grey: a dark block on a bright ground; the rendering is deep colour with the outline in the object colour.
  const SharedImage image = Share(
      MakeImage(20, 20, 12, 1, [](int x, int y, int) { return x >= 5 && x < 15 && y >= 5 && y < 15 ? 900 : 3000; }));
  Segmentation segmentation(image, {.outline = OutlineStyle::Outline});
  CountRecipe recipe = Otsu(CountOtsuLevel(*image, Channel::Luminance));
  recipe.brightObjects = false;
  const ImageDib rendering = segmentation.Render(recipe, {.colours = {qRgb(0, 255, 0)}});
  ASSERT_EQ(segmentation.Objects().size(), 1U);
  EXPECT_EQ(segmentation.Objects()[0].area, 100);
  EXPECT_EQ(segmentation.Objects()[0].intensity, 900);
  ASSERT_EQ(rendering.Format().bitCount, 36);
  const auto pixel = [&](int x, int y) {
    const uint16_t* p = rendering.Row<uint16_t>(y) + 3 * x;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(pixel(5, 9), (std::array<int, 3>{0, 255 << 4, 0}));    // the outline
  EXPECT_EQ(pixel(6, 9), (std::array<int, 3>{900, 900, 900}));     // inside it, the original
  EXPECT_EQ(pixel(0, 0), (std::array<int, 3>{3000, 3000, 3000}));  // the ground
}

TEST(Segmentation, ThePictureWithoutObjectsKeepsItsDepthAndObjectsGiveItTheirColours) {
  const struct {
    int bits;
    int channels;
    int rendered;  ///< the bit count of a rendering with objects
  } kPictures[] = {{8, 1, 24}, {16, 1, 48}, {12, 3, 36}, {8, 3, 24}};
  for (const auto& [bits, channels, rendered] : kPictures) {
    SCOPED_TRACE(testing::Message() << bits << " bits, " << channels << " channels");
    const SharedImage image = Shapes(
        40, 30,
        [](cv::Mat& mask) {
          cv::circle(mask, {20, 15}, 6, 255, cv::FILLED);
        },
        bits, channels);
    Segmentation segmentation(image, {.outline = OutlineStyle::Outline});
    EXPECT_TRUE(SameSamples(segmentation.InputImage(), *image));
    const CountRecipe recipe = Otsu(CountOtsuLevel(*image, Channel::Luminance));
    CountFilters none = NoFilters();
    none.minArea = 40.0 * 30.0 + 1;
    EXPECT_TRUE(SameSamples(segmentation.Render(recipe, none), *image)) << "a count that keeps no object paints none";
    EXPECT_TRUE(segmentation.Objects().empty());
    EXPECT_EQ(segmentation.Render(recipe, NoFilters()).BitCount(), rendered);
    ASSERT_EQ(segmentation.Objects().size(), 1U);
    EXPECT_TRUE(SameSamples(segmentation.InputImage(), *image)) << "shown again as it was";
    EXPECT_TRUE(segmentation.Objects().empty());
  }
}

TEST(Segmentation, SplitCutsTouchingBlocksAndAKeptStepBringsThemBack) {
  const SharedImage image = Shapes(60, 30, [](cv::Mat& mask) {
    cv::rectangle(mask, cv::Rect(10, 10, 20, 10), 255, cv::FILLED);
    cv::rectangle(mask, cv::Rect(30, 10, 20, 10), 255, cv::FILLED);
  });
  Segmentation segmentation(image, {});
  segmentation.Render(Otsu(), NoFilters());
  ASSERT_EQ(segmentation.Objects().size(), 1U);
  segmentation.KeepStep(0);
  EXPECT_FALSE(segmentation.Split({2, 2}, {8, 25}));  // strikes nothing
  // A slanted line: its pixels are 4-connected, so no diagonal step leaks across.
  ASSERT_TRUE(segmentation.Split({27, 5}, {33, 25}));
  ASSERT_EQ(segmentation.Objects().size(), 2U);
  EXPECT_EQ(Ids(segmentation), (std::vector<int>{2, 3}));
  EXPECT_NEAR(segmentation.Objects()[0].area + segmentation.Objects()[1].area, 400, 20);
  segmentation.KeepStep(1);
  ASSERT_TRUE(segmentation.GoToStep(0));
  EXPECT_EQ(segmentation.Objects().size(), 1U);
  ASSERT_TRUE(segmentation.GoToStep(1));
  EXPECT_EQ(segmentation.Objects().size(), 2U);

  EXPECT_TRUE(segmentation.Delete(std::vector<int>{3}));
  EXPECT_EQ(Ids(segmentation), (std::vector<int>{2}));
  EXPECT_FALSE(segmentation.Delete(std::vector<int>{3}));
}

TEST(Segmentation, ASplitKeepsTouchingObjectsApart) {
  // Objects that touch and stay apart: two particles, and blocks of two categories. A line across both cuts each in
  // two, and no piece of one joins a piece of the other where they touch.
  const SharedImage discs = Shapes(100, 100, [](cv::Mat& mask) {
    cv::circle(mask, {35, 50}, 20, 255, cv::FILLED);
    cv::circle(mask, {65, 50}, 20, 255, cv::FILLED);
  });
  Segmentation particles(discs, {.scenario = CountScenario::Particles});
  particles.Count(Otsu(), NoFilters());
  ASSERT_EQ(particles.Objects().size(), 2U);
  const double area = particles.Objects()[0].area + particles.Objects()[1].area;
  ASSERT_TRUE(particles.Split({0, 50}, {99, 50}));
  EXPECT_EQ(particles.Objects().size(), 4U);
  double pieces = 0;
  for (const CountObject& piece : particles.Objects()) pieces += piece.area;
  EXPECT_EQ(pieces, area - 71);  // all but the pixels under the line

  const SharedImage blocks = Share(MakeImage(60, 30, 8, 3, [](int x, int y, int c) {
    const bool rows = y >= 10 && y < 20;
    return rows && ((x >= 10 && x < 30 && c == 2) || (x >= 30 && x < 50 && c == 1)) ? 255 : 0;
  }));
  CountRecipe recipe{.method = CountMethod::Histogram, .categories = 2};
  recipe.ranges = {{.category = 0, .low = {200, 0, 0}, .high = {255, 50, 50}},
                   {.category = 1, .low = {0, 200, 0}, .high = {50, 255, 50}}};
  Segmentation categories(blocks, {});
  categories.Count(recipe, NoFilters());
  ASSERT_EQ(categories.Objects().size(), 2U);
  ASSERT_TRUE(categories.Split({0, 15}, {59, 15}));
  ASSERT_EQ(categories.Objects().size(), 4U);
  std::vector<std::pair<int, double>> kinds;  // rows 10 to 14 above the line, 16 to 19 below it
  for (const CountObject& piece : categories.Objects()) kinds.emplace_back(piece.category, piece.area);
  std::ranges::sort(kinds);
  EXPECT_EQ(kinds, (std::vector<std::pair<int, double>>{{0, 80}, {0, 100}, {1, 80}, {1, 100}}));
}

TEST(Segmentation, AConvexParticleIsOneAndTouchingParticlesAreParted) {
  // A convex shape has no valley in its distance to the ground, however long and flat its ridge: it is one particle.
  // A rod a few pixels wide, tilted off the grid, steps from row to row, and its ridge falls by a whole pixel at each
  // step. A rough edge dents the ridge too. Discs that touch at a neck are parted there.
  struct Case {
    const char* shape;
    std::function<void(cv::Mat&)> draw;
    size_t particles;
  };
  const auto ellipse = [](cv::Size axes, double angle) {
    return [axes, angle](cv::Mat& m) { cv::ellipse(m, {50, 30}, axes, angle, 0, 360, 255, cv::FILLED); };
  };
  // A rectangle of half sides `half` with corners rounded by `radius`, turned by `angle` degrees.
  const auto rounded = [](cv::Size2d half, double radius, double angle) {
    return [=](cv::Mat& m) {
      const double turn = angle * std::numbers::pi / 180;
      for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x) {
          const double along = (x - 50) * std::cos(turn) + (y - 30) * std::sin(turn);
          const double across = (y - 30) * std::cos(turn) - (x - 50) * std::sin(turn);
          const double dx = std::max(std::abs(along) - half.width, 0.0);
          const double dy = std::max(std::abs(across) - half.height, 0.0);
          if (dx * dx + dy * dy <= radius * radius) m.at<uint8_t>(y, x) = 255;
        }
    };
  };
  // An oval whose edge wanders up to a pixel in and out at random.
  const auto rough = [](double radius, unsigned seed) {
    return [=](cv::Mat& m) {
      std::mt19937 random(seed);
      std::uniform_real_distribution<double> wander(-1, 1);
      std::vector<cv::Point> edge;
      for (int i = 0; i < 64; ++i) {
        const double turn = 2 * std::numbers::pi * i / 64;
        const double reach = radius + wander(random);
        edge.emplace_back(static_cast<int>(std::lround(50 + reach * std::cos(turn))),
                          static_cast<int>(std::lround(30 + 0.7 * reach * std::sin(turn))));
      }
      cv::fillPoly(m, std::vector<std::vector<cv::Point>>{edge}, 255);
    };
  };
  const Case cases[] = {
      {"ellipse", ellipse({20, 8}, 0), 1},
      {"ellipse by its equation",
       [](cv::Mat& m) {
         for (int y = 0; y < m.rows; ++y)
           for (int x = 0; x < m.cols; ++x)
             if (std::pow((x - 50) / 20.0, 2) + std::pow((y - 30) / 8.0, 2) <= 1) m.at<uint8_t>(y, x) = 255;
       },
       1},
      {"tilted ellipse", ellipse({25, 7}, 30), 1},
      {"thin ellipse", ellipse({40, 3}, 22), 1},
      {"small ellipse", ellipse({8, 2}, 22), 1},
      {"round ellipse", ellipse({20, 10}, 60), 1},
      {"bar", [](cv::Mat& m) { cv::rectangle(m, cv::Rect(10, 25, 60, 10), 255, cv::FILLED); }, 1},
      {"rod nearly level", ellipse({30, 2}, 5), 1},
      {"rod nearly upright", ellipse({24, 2}, 97), 1},
      {"rounded rectangle", rounded({15, 5}, 5, 0), 1},
      {"turned rounded rectangle", rounded({18, 0}, 7, 17), 1},
      {"square with round corners", rounded({8, 8}, 8, 45), 1},
      {"rough oval", rough(25, 3), 1},
      {"small rough oval", rough(10, 5), 1},
      {"rough oval of middle size", rough(16, 10), 1},
      {"two discs at a neck",
       [](cv::Mat& m) {
         cv::circle(m, {40, 30}, 8, 255, cv::FILLED);
         cv::circle(m, {54, 30}, 8, 255, cv::FILLED);
       },
       2},
  };
  for (const auto& [shape, draw, particles] : cases) {
    Segmentation segmentation(Shapes(100, 60, draw), {.scenario = CountScenario::Particles});
    segmentation.Count(Otsu(), NoFilters());
    EXPECT_EQ(segmentation.Objects().size(), particles) << shape;
  }
}

TEST(Segmentation, OverlappingGrainsOfEverySizeArePartedAtTheirNeck) {
  // Two discs of one radius whose overlap is a tenth to a half of their diameter, side by side and on a diagonal.
  // The distance to the ground of small grains falls by less than a pixel at their neck, as much as along a convex
  // ridge; their width shows the neck. On a diagonal, discs of radius 4 and less drawn on the grid leave no neck
  // (their outline dents by less than a pixel), nor do two of radius 12 that overlap by half.
  for (const int radius : {2, 3, 4, 6, 8, 12, 20}) {
    for (int tenths = 1; tenths <= 5; ++tenths) {
      const double apart = 2.0 * radius * (10 - tenths) / 10;
      for (const bool diagonal : {false, true}) {
        if (diagonal && (radius <= 4 || (radius == 12 && tenths == 5))) continue;
        const int step = static_cast<int>(std::lround(diagonal ? apart / std::numbers::sqrt2 : apart));
        Segmentation segmentation(
            Shapes(120, 120,
                   [&](cv::Mat& m) {
                     cv::circle(m, {30, 30}, radius, 255, cv::FILLED);
                     cv::circle(m, {30 + step, diagonal ? 30 + step : 30}, radius, 255, cv::FILLED);
                   }),
            {.scenario = CountScenario::Particles});
        segmentation.Count(Otsu(), NoFilters());
        EXPECT_EQ(segmentation.Objects().size(), 2U)
            << "radius " << radius << ", overlap " << tenths << " tenths" << (diagonal ? ", diagonal" : "");
      }
    }
  }
}

TEST(Segmentation, TwoGrainsOnASlantAreTwoAndTheirNeckIsNoThird) {
  // On a slant, the grid can leave a peak of the distance at the neck of two grains that overlap much, lower than
  // both and hardly above the passes to them; it is part of one of them, not a grain between them.
  struct Pair {
    int radius;
    double apart;  ///< of the radius, between the centres
    int degrees;
  };
  constexpr Pair kPairs[] = {{6, 1.5, 60}, {8, 1.3, 60}, {8, 1.5, 60}, {8, 1.5, 75}, {10, 1.5, 60}};
  for (const Pair& pair : kPairs) {
    const double half = pair.apart * pair.radius / 2;
    const double angle = pair.degrees * std::numbers::pi / 180;
    const cv::Point offset(static_cast<int>(std::lround(half * std::cos(angle))),
                           static_cast<int>(std::lround(half * std::sin(angle))));
    Segmentation segmentation(Shapes(160, 160,
                                     [&](cv::Mat& m) {
                                       cv::circle(m, cv::Point(80, 80) - offset, pair.radius, 255, cv::FILLED);
                                       cv::circle(m, cv::Point(80, 80) + offset, pair.radius, 255, cv::FILLED);
                                     }),
                              {.scenario = CountScenario::Particles});
    segmentation.Count(Otsu(), NoFilters());
    EXPECT_EQ(segmentation.Objects().size(), 2U)
        << "radius " << pair.radius << ", " << pair.apart << " radii apart at " << pair.degrees << " degrees";
  }
}

TEST(Segmentation, ACopySharesNothingThatItsCountsOrSplitsChange) {
  const SharedImage image = Shapes(60, 30, [](cv::Mat& mask) {
    cv::rectangle(mask, cv::Rect(10, 10, 20, 10), 255, cv::FILLED);
    cv::rectangle(mask, cv::Rect(30, 10, 20, 10), 255, cv::FILLED);
  });
  for (const CountGlobals& globals : {CountGlobals{}, CountGlobals{.scenario = CountScenario::Phases}}) {
    Segmentation shown(image, globals);
    shown.Render(Otsu(), NoFilters());
    const std::vector<CountObject> objects = shown.Objects();
    const cv::Mat before = MatView(shown.OutputImage()).clone();
    Segmentation copy = shown;
    copy.Split({27, 5}, {33, 25});
    copy.SetRegion(QRect(0, 0, 30, 30));
    copy.Count(Otsu(), {.colours = {qRgb(0, 0, 255)}});
    EXPECT_EQ(shown.Objects(), objects);
    EXPECT_EQ(cv::norm(MatView(shown.OutputImage()), before, cv::NORM_INF), 0);
  }
}

TEST(Segmentation, ARegionCountsWhatLiesInsideIt) {
  const SharedImage image = Shapes(100, 40, [](cv::Mat& mask) {
    cv::rectangle(mask, cv::Rect(10, 10, 20, 10), 255, cv::FILLED);
    cv::rectangle(mask, cv::Rect(60, 10, 20, 10), 255, cv::FILLED);
  });
  Segmentation segmentation(image, {});
  EXPECT_FALSE(segmentation.SetRegion(QRect(5, 5, 40, 30)));  // nothing counted yet
  segmentation.SetRegion({});
  segmentation.Render(Otsu(), NoFilters());
  EXPECT_EQ(segmentation.Objects().size(), 2U);
  ASSERT_TRUE(segmentation.SetRegion(QRect(5, 5, 40, 30)));
  EXPECT_EQ(segmentation.Objects().size(), 1U);
  EXPECT_EQ(segmentation.RegionArea(), 40 * 30);
  EXPECT_FALSE(segmentation.SetRegion(QRect(5, 5, 40, 30)));
  ASSERT_TRUE(segmentation.SetRegion(QRect(-5, -5, 200, 200)));  // holds the picture: the whole of it
  EXPECT_EQ(segmentation.Objects().size(), 2U);
  EXPECT_EQ(segmentation.RegionArea(), 100 * 40);
}

TEST(Segmentation, ScenariosHolesAndBorders) {
  // Two discs of radius 20 whose centres are 30 apart, a ring with a hole of 5 x 5, and a block at the edge.
  const SharedImage image = Shapes(200, 100, [](cv::Mat& mask) {
    cv::circle(mask, {40, 50}, 20, 255, cv::FILLED);
    cv::circle(mask, {70, 50}, 20, 255, cv::FILLED);
    cv::rectangle(mask, cv::Rect(120, 40, 15, 15), 255, cv::FILLED);
    cv::rectangle(mask, cv::Rect(125, 45, 5, 5), 0, cv::FILLED);
    cv::rectangle(mask, cv::Rect(190, 0, 10, 10), 255, cv::FILLED);
  });
  struct Case {
    CountGlobals globals;
    std::vector<double> areas;  // of the ring and of the block at the edge, in the order found
    size_t objects;
  };
  const Case cases[] = {
      {{.scenario = CountScenario::Grains}, {200, 100}, 3},
      {{.scenario = CountScenario::Particles}, {200, 100}, 4},
      {{.scenario = CountScenario::Grains, .fillHoles = true}, {225, 100}, 3},
      {{.scenario = CountScenario::Grains, .cleanBorders = true}, {200}, 2},
  };
  for (const auto& [globals, areas, objects] : cases) {
    Segmentation segmentation(image, globals);
    segmentation.Render(Otsu(), NoFilters());
    ASSERT_EQ(segmentation.Objects().size(), objects) << static_cast<int>(globals.scenario);
    std::vector<double> found;
    for (const auto& object : segmentation.Objects())
      if (object.x > 100) found.push_back(object.area);
    std::ranges::sort(found, std::greater{});
    EXPECT_EQ(found, areas);
  }
}

TEST(Segmentation, CategoriesThatTouchStayApartAndComeInTheirOrder) {
  // A green block touching a red one on its right, and a red block alone further on.
  const SharedImage image = Share(MakeImage(80, 30, 8, 3, [](int x, int y, int c) {
    const bool rows = y >= 10 && y < 20;
    const bool red = rows && ((x >= 20 && x < 30) || (x >= 50 && x < 60));
    const bool green = rows && x >= 10 && x < 20;
    return (red && c == 2) || (green && c == 1) ? 255 : 0;
  }));
  CountRecipe recipe{.method = CountMethod::Histogram, .categories = 2};
  recipe.ranges = {{.category = 0, .low = {200, 0, 0}, .high = {255, 50, 50}},
                   {.category = 1, .low = {0, 200, 0}, .high = {50, 255, 50}}};
  // Without holes to fill, filling them labels each category on its own and must find the same.
  for (const bool fillHoles : {false, true}) {
    Segmentation segmentation(image, {.fillHoles = fillHoles});
    segmentation.Count(recipe, NoFilters());
    ASSERT_EQ(segmentation.Objects().size(), 3U) << fillHoles;
    const auto& objects = segmentation.Objects();
    EXPECT_EQ(Ids(segmentation), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(objects[0].category, 0);
    EXPECT_DOUBLE_EQ(objects[0].x, 24.5);
    EXPECT_EQ(objects[1].category, 0);
    EXPECT_DOUBLE_EQ(objects[1].x, 54.5);
    EXPECT_EQ(objects[2].category, 1);
    EXPECT_DOUBLE_EQ(objects[2].x, 14.5);
    EXPECT_EQ(objects[2].area, 100);
  }
}

TEST(Segmentation, PhasesGiveOneRecordPerCategory) {
  // Red, green and blue bands of 100 x 100, three categories of hue.
  const SharedImage image =
      Share(MakeImage(300, 100, 8, 3, [](int x, int, int c) { return c == 2 - x / 100 ? 255 : 0; }));
  CountRecipe recipe{.method = CountMethod::Histogram, .space = ColourSpace::Hsv, .categories = 3};
  recipe.ranges = {{.category = 0, .low = {240, 100, 100}, .high = {15, 255, 255}},
                   {.category = 1, .low = {70, 100, 100}, .high = {100, 255, 255}},
                   {.category = 2, .low = {150, 100, 100}, .high = {190, 255, 255}}};
  Segmentation segmentation(image, {.scenario = CountScenario::Phases});
  segmentation.Render(recipe, NoFilters());
  ASSERT_EQ(segmentation.Objects().size(), 3U);
  for (int category = 0; category < 3; ++category) {
    const CountObject& phase = segmentation.Objects()[category];
    EXPECT_EQ(phase.id, category + 1);
    EXPECT_EQ(phase.category, category);
    EXPECT_EQ(phase.area, 10000) << category;
    EXPECT_DOUBLE_EQ(phase.x, 49.5 + 100 * category);
  }
}

TEST(Segmentation, CopiesOfOneCountClassifyOnThreadsOfTheirOwn) {
  // A count is copied for every run on a worker while the shown one stays; their planes are shared until one of them
  // classifies again, which must then take a plane of its own rather than write into the shared one.
  const SharedImage image =
      Share(MakeImage(300, 100, 8, 3, [](int x, int, int c) { return c == 2 - x / 100 ? 255 : 0; }));
  CountRecipe bands{.method = CountMethod::Histogram, .categories = 3};
  bands.ranges = {{.category = 0, .low = {200, 0, 0}, .high = {255, 50, 50}},
                  {.category = 1, .low = {0, 200, 0}, .high = {50, 255, 50}},
                  {.category = 2, .low = {0, 0, 200}, .high = {50, 50, 255}}};
  CountRecipe red{.method = CountMethod::Histogram, .categories = 1};
  red.ranges = {bands.ranges[0]};
  Segmentation shown(image, {.scenario = CountScenario::Phases});
  shown.Count(bands, NoFilters());
  const auto counts = [&shown](const CountRecipe& recipe, size_t phases) {
    int wrong = 0;
    for (int round = 0; round < 200; ++round) {
      Segmentation copy = shown;
      copy.Count(recipe, NoFilters());
      const auto& objects = copy.Objects();
      wrong += objects.size() != phases || std::ranges::any_of(objects, [](const auto& o) { return o.area != 10000; });
    }
    return wrong;
  };
  std::future<int> other = std::async(std::launch::async, counts, red, 1);
  EXPECT_EQ(counts(bands, 3), 0);
  EXPECT_EQ(other.get(), 0);
}

TEST(Segmentation, PicksTheMeanColourOfASquare) {
  // Red rises by one a column; green is 10, blue 200.
  const SharedImage image = Share(MakeImage(20, 20, 8, 3, [](int x, int, int c) {
    return c == 2 ? 100 + x : c == 1 ? 10 : 200;
  }));
  const Segmentation segmentation(image, {});
  EXPECT_EQ(segmentation.PickColour({5, 5}, 1, ColourSpace::Rgb), (std::array<int, 3>{105, 10, 200}));
  EXPECT_EQ(segmentation.PickColour({0, 5}, 5, ColourSpace::Rgb), (std::array<int, 3>{101, 10, 200}));  // clipped
  EXPECT_EQ(segmentation.PickColour({20, 5}, 1, ColourSpace::Rgb), (std::array<int, 3>{-1, -1, -1}));
  const auto hsv = segmentation.PickColour({5, 5}, 3, ColourSpace::Hsv);
  EXPECT_GT(hsv[0], 170);  // a blue with some red
  EXPECT_EQ(hsv[2], 200);
}

TEST(Segmentation, WithoutALevelCountsAtOtsusLevelOfTheRegion) {
  // Bright discs on a noisy dark ground, some touching.
  cv::Mat grey(120, 200, CV_8U);
  cv::randn(grey, 40, 12);
  std::mt19937 random(13);
  std::uniform_int_distribution<int> x(10, 190), y(10, 110), radius(3, 9), level(170, 230);
  for (int i = 0; i < 40; ++i) cv::circle(grey, {x(random), y(random)}, radius(random), level(random), cv::FILLED);
  const SharedImage image =
      Share(MakeImage(200, 120, 8, 3, [&](int px, int py, int) { return grey.at<uint8_t>(py, px); }));
  const auto count = [&](int countLevel, const QRect& region) {
    Segmentation segmentation(image, {});
    segmentation.SetRegion(region);
    segmentation.Count({.level = countLevel}, {.perimeter = false, .intensity = false});
    return segmentation.Objects();
  };
  for (const QRect& region : {QRect(), QRect(20, 10, 100, 80)}) {
    const auto automatic = count(-1, region);
    EXPECT_GT(automatic.size(), 5U);
    EXPECT_EQ(automatic, count(CountOtsuLevel(*image, Channel::Luminance, region), region));
  }
}

TEST(Segmentation, APictureOfOneLevelHasNoObjects) {
  // Otsu's level of a picture of one grey is 0, above which a grey field would be one object as big as the picture,
  // as a black one would be below it. A picture of two levels keeps its level.
  const auto flat = [](int bits, int channels, int grey) {
    return Share(MakeImage(40, 30, bits, channels, [=](int, int, int) { return grey; }));
  };
  const SharedImage block =
      Shapes(40, 30, [](cv::Mat& mask) { cv::rectangle(mask, cv::Rect(5, 5, 10, 10), 255, cv::FILLED); });
  const SharedImage faint = Share(MakeImage(40, 30, 8, 3, [](int x, int, int) { return x >= 30 ? 101 : 100; }));
  struct Case {
    const char* picture;
    SharedImage image;
    CountRecipe recipe;
    QRect region;
    size_t objects;
  };
  const Case cases[] = {
      {"grey", flat(8, 3, 128), {}, {}, 0},
      {"grey, dark objects", flat(8, 3, 128), {.brightObjects = false}, {}, 0},
      {"black, dark objects", flat(8, 3, 0), {.brightObjects = false}, {}, 0},
      {"grey at a level below it", flat(8, 3, 128), {.level = 50}, {}, 0},
      {"white, 16 bits of grey", flat(16, 1, 65535), {}, {}, 0},
      {"a region beside the block", block, {}, QRect(20, 0, 20, 30), 0},
      {"the block", block, {}, {}, 1},
      {"two levels a step apart", faint, {}, {}, 1},
  };
  for (const auto& [picture, image, recipe, region, objects] : cases) {
    Segmentation segmentation(image, {});
    segmentation.SetRegion(region);
    segmentation.Count(recipe, NoFilters());
    EXPECT_EQ(segmentation.Objects().size(), objects) << picture;
  }
  EXPECT_EQ(CountOtsuLevel(*faint, Channel::Luminance), 100);
  Segmentation phases(flat(8, 3, 128), {.scenario = CountScenario::Phases});
  phases.Count({}, NoFilters());
  ASSERT_EQ(phases.Objects().size(), 1U);
  EXPECT_EQ(phases.Objects()[0].area, 0);
}

TEST(Segmentation, RefusesWhatCannotBeCounted) {
  EXPECT_TRUE(Segmentation(Share(ImageDib::Create(4, 4, {32})), {}).Original());
  EXPECT_TRUE(Segmentation(nullptr, {}).IsNull());
  EXPECT_TRUE(Segmentation(Share(ImageDib::Create(4, 4, {8, BayerCode::Rggb})), {}).IsNull());
}

}  // namespace
}  // namespace skylarq::pixwerk
