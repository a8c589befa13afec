#include <gtest/gtest.h>

#include "viewer/compose/surface/surface_mesh.h"

namespace skylarq {
namespace {

/// A 24-bit picture whose grey level is given for each pixel by its column and its row from the top.
template <typename Level>
ImageDib Picture(int width, int height, Level level) {
  ImageDib image = ImageDib::Create(width, height, ImageFormat{24});
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) std::fill_n(image.Row(y) + 3 * x, 3, static_cast<uint8_t>(level(x, y)));
  return image;
}

TEST(SurfaceMesh, SamplesEveryStepAndMakesCellsOnlyWhereBothNeighboursExist) {
  const ImageDib image = Picture(105, 31, [](int x, int y) { return x + y; });
  SurfaceSettings settings = SurfaceSettings::Defaults(image, ComputeSurfaceStats(image));
  struct Case {
    SurfaceMode mode;
    size_t strips;
    size_t vertices;  ///< of the first strip
  };
  const Case cases[] = {
      {SurfaceMode::Lines, 4, 11}, {SurfaceMode::Quads, 1, 3 * 10 * 4}, {SurfaceMode::Triangles, 1, 3 * 10 * 6}};
  for (const Case& c : cases) {
    settings.mode = c.mode;
    const SurfaceMesh mesh = BuildSurfaceMesh(image, settings);
    ASSERT_EQ(mesh.strips.size(), c.strips) << static_cast<int>(c.mode);
    EXPECT_EQ(mesh.strips[0].size(), c.vertices) << static_cast<int>(c.mode);
  }
  settings.mode = SurfaceMode::Quads;
  const SurfaceMesh quads = BuildSurfaceMesh(image, settings);
  int farthest = 0;
  for (const SurfaceVertex& vertex : quads.strips[0]) farthest = std::max(farthest, vertex.x);
  EXPECT_EQ(farthest, 100) << "the last cell starts at 90";
  // Row 0 of the relief is the bottom of the picture, whose grey is 30 at column 0.
  EXPECT_EQ(quads.strips[0][0].y, 30);
  EXPECT_EQ(quads.strips[0][3].z, -10);

  const ImageDib narrow = Picture(5, 5, [](int, int) { return 9; });
  settings.mode = SurfaceMode::Quads;
  EXPECT_TRUE(BuildSurfaceMesh(narrow, settings).strips[0].empty()) << "narrower than a step: no cell";
  settings.mode = SurfaceMode::Lines;
  EXPECT_EQ(BuildSurfaceMesh(narrow, settings).strips.size(), 1u);
}

TEST(SurfaceMesh, ShadesFromAboveInEveryModeAndLiesFlatWhenUniform) {
  const ImageDib hill = Picture(41, 41, [](int x, int y) { return 200 - 4 * (std::abs(x - 20) + std::abs(y - 20)); });
  SurfaceSettings settings = SurfaceSettings::Defaults(hill, ComputeSurfaceStats(hill));
  settings.lighting = true;
  settings.ambient = 0;
  settings.specular = 0;
  for (const SurfaceMode mode : {SurfaceMode::Lines, SurfaceMode::Quads, SurfaceMode::Triangles}) {
    settings.mode = mode;
    const SurfaceMesh mesh = BuildSurfaceMesh(hill, settings);
    // Without ambient light a surface that faced away would be black everywhere.
    float brightest = 0;
    for (const auto& strip : mesh.strips)
      for (const SurfaceVertex& vertex : strip) brightest = std::max(brightest, vertex.colour.x());
    EXPECT_GT(brightest, 0.1f) << static_cast<int>(mode);
  }

  const ImageDib flat = Picture(20, 20, [](int, int) { return 77; });
  const SurfaceStats stats = ComputeSurfaceStats(flat);
  EXPECT_EQ(stats.minByte, stats.maxByte);
  EXPECT_TRUE(std::isfinite(SurfaceHeightScale(stats, SurfaceSettings::Defaults(flat, stats))));
}

TEST(SurfaceMesh, ShadesAsWorkedByHand) {
  // Grey 100 with one peak of 200 at column 10 of the bottom row. The light and the eye sit at (10, 200, 5).
  const ImageDib peak = Picture(21, 11, [](int x, int y) { return x == 10 && y == 10 ? 200 : 100; });
  SurfaceSettings settings = SurfaceSettings::Defaults(peak, ComputeSurfaceStats(peak));
  settings.lighting = true;
  const SurfaceMesh mesh = BuildSurfaceMesh(peak, settings);
  ASSERT_GE(mesh.strips[0].size(), 2u);
  const SurfaceVertex& corner = mesh.strips[0][0];
  const SurfaceVertex& top = mesh.strips[0][1];
  ASSERT_EQ(QVector3D(corner.x, corner.y, corner.z), QVector3D(0, 100, 0));
  ASSERT_EQ(QVector3D(top.x, top.y, top.z), QVector3D(10, 200, 0));
  // The corner: N = (-2000, 400, 0) / 2039.608, kd = 0.097451 and no highlight; 100/255 x 100/255 x (0.8 kd + 1).
  EXPECT_NEAR(corner.colour.x(), 0.165776f, 1e-5f);
  // The peak: N = (0, 400, -2000) / 2039.608 faces away from the light (kd = 0) and mirrors it to the eye
  // (ks = 0.923077); 200/255 x (200/255 + 200/255 x 0.923077).
  EXPECT_NEAR(top.colour.x(), 1.182977f, 1e-5f);
  EXPECT_EQ(top.colour.y(), top.colour.x());
}

TEST(SurfaceMesh, ZoomsByTheWheelWithinItsLimits) {
  const ImageDib image = Picture(10, 10, [](int, int) { return 0; });
  SurfaceSettings settings = SurfaceSettings::Defaults(image, ComputeSurfaceStats(image));
  ZoomByWheel(settings, 120, 600);
  EXPECT_FLOAT_EQ(settings.scale, 0.2f);
  ZoomByWheel(settings, 0, 600);
  EXPECT_FLOAT_EQ(settings.scale, 0.2f) << "no turn, no change";
  for (int i = 0; i < 40; ++i) ZoomByWheel(settings, 120, 600);
  EXPECT_LE(settings.scale, kMostScale);
  for (int i = 0; i < 200; ++i) ZoomByWheel(settings, -120, 600);
  EXPECT_GE(settings.scale, 600 / 16384.0f);
}

TEST(SurfaceMesh, ColoursByThePixelOrByFiveLevels) {
  struct Case {
    int brightest;
    QVector3D colour;
  };
  const Case cases[] = {
      {63, {0.2f, 0.2f, 0.2f}}, {84, {0, 0.2f, 0.7f}}, {127, {0, 0.6f, 0.5f}}, {191, {1, 0, 0}}, {192, {1, 1, 0}}};
  for (const Case& c : cases) EXPECT_EQ(VertexColour(0, c.brightest, 0, {1, 1, 1}, false), c.colour) << c.brightest;
  EXPECT_EQ(VertexColour(255, 0, 51, {1, 1, 1}, true), QVector3D(1, 0, 0.2f));
  EXPECT_EQ(SurfaceLuminance(10, 200, 100), 148);
}

}  // namespace
}  // namespace skylarq
