// Pseudo colour, line profiles and demosaicing.

#include "common/colour_maps.h"
#include "tests/viewer/libs/pixwerk/images.h"
#include "viewer/libs/pixwerk/colour.h"
#include "viewer/libs/pixwerk/demosaic.h"
#include "viewer/libs/pixwerk/profile.h"

namespace skylarq::pixwerk {
namespace {

TEST(PseudoColour, AGreyRampGivesEachMapsTable) {
  const QStringList names = ColourMapNames();
  ASSERT_EQ(names.size(), orvex::kColorMapCount);
  EXPECT_EQ(names.front(), "Spot");
  EXPECT_EQ(names.back(), "Blue");
  // The column is the level, so the pixel 3 * level bytes into the row shows the map's colour for
  // that level.
  const ImageDib ramp = MakeImage(256, 1, 8, 1, [](int x, int, int) { return x; });
  // Map numbers start at 1 and the names at index 0; number 0 is no map and gives a null image.
  for (int number = 1; number <= orvex::kColorMapCount; ++number) {
    const auto table = orvex::BuildColorMapLut<uint8_t>(number, 8).value();
    const ImageDib coloured = PseudoColour(ramp, number);
    ASSERT_EQ(coloured.Form(), ImageForm::Colour);
    for (int level = 0; level < 256; ++level) {
      // Pixels lie blue first and the table's rows red first, so the bytes are read backwards.
      const uint8_t* pixel = coloured.Row(0) + 3 * level;
      ASSERT_EQ((std::array{pixel[2], pixel[1], pixel[0]}),
                (std::array{table[0][level], table[1][level], table[2][level]}))
          << names[number - 1].toStdString() << " at " << level;
    }
  }
  EXPECT_TRUE(PseudoColour(ramp, 0).IsNull());
}

TEST(PseudoColour, DeepAndColourImagesUseTheirLuminance) {
  const ImageDib deep = MakeImage(2, 1, 12, 1, [](int x, int, int) { return x * 4095; });
  const ImageDib viaGradient = PseudoGradient(deep, Qt::black, QColor(255, 128, 0));
  EXPECT_EQ(MatView(viaGradient).at<cv::Vec3b>(0, 1), cv::Vec3b(0, 128, 255));
  EXPECT_EQ(MatView(viaGradient).at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 0));
  const ImageDib colour = MakeImage(1, 1, 8, 3, [](int, int, int c) { return c == 1 ? 255 : 0; });
  const ImageDib grey = PseudoGradient(colour, Qt::black, Qt::white);
  // Pure green weighs 0.587 * 255 = 149.7 and is rounded to 150 here, whereas a profile cuts its
  // luminance down.
  EXPECT_EQ(MatView(grey).at<cv::Vec3b>(0, 0), cv::Vec3b::all(150));
}

TEST(Profile, SamplesEachPixelStepAcrossAStripe) {
  // Columns 15 to 24 are lit, ten in all. The line counts both its ends, so 0 to 39 gives 40
  // samples.
  const ImageDib stripe = MakeImage(40, 9, 8, 1, [](int x, int, int) { return x >= 15 && x < 25 ? 255 : 0; });
  const Profile across = SampleLine(stripe, {0, 4}, {39, 4});
  ASSERT_EQ(across.samples.size(), 40U);
  EXPECT_EQ(std::ranges::count(across.samples, ProfileSample{255, 255, 255, 255}), 10);
  EXPECT_EQ(across.samples[15], (ProfileSample{255, 255, 255, 255}));
  // A diagonal takes one sample for each step of its longer side; points off the image are left out.
  EXPECT_EQ(SampleLine(stripe, {0, 0}, {39, 8}).samples.size(), 40U);
  // Of the 20 points from -10 to 9, the ten with a negative x give no sample.
  EXPECT_EQ(SampleLine(stripe, {-10, 4}, {9, 4}).samples.size(), 10U);

  // Channel 0 is blue, so x = 2 holds blue 2000, green 2001 and red 2002, which the sample lists
  // red first. The luminance of 2001.185 is cut to 2001.
  const ImageDib deep = MakeImage(3, 1, 12, 3, [](int x, int, int c) { return x * 1000 + c; });
  const Profile profile = SampleLine(deep, {0, 0}, {2, 0});
  EXPECT_EQ(profile.sampleBits, 12);
  EXPECT_EQ(profile.samples[2], (ProfileSample{2002, 2001, 2000, 2001}));
  EXPECT_EQ(ProfileCsv(profile),
            "index,red,green,blue,luminance\r\n0,2,1,0,1\r\n1,1002,1001,1000,1001\r\n2,2002,2001,2000,2001\r\n");
}

TEST(Profile, TheLuminanceIsCutDownToTheLevelBelowAndAGreyKeepsItsLevel) {
  // Red 51400 weighs 15368.6 levels and green 38550 weighs 22628.85: the profile gives the levels below.
  const ImageDib colour = MakeImage(2, 1, 16, 3, [](int x, int, int c) {
    const int red = c == 2 && x == 0 ? 51400 : 0;
    return c == 1 && x == 1 ? 38550 : red;
  });
  const Profile profile = SampleLine(colour, {0, 0}, {1, 0});
  ASSERT_EQ(profile.samples.size(), 2U);
  EXPECT_EQ(profile.samples[0], (ProfileSample{51400, 0, 0, 15368}));
  EXPECT_EQ(profile.samples[1], (ProfileSample{0, 38550, 0, 22628}));
  // A grey's weighted sum can fall a hair under its level in floating point, and a plain cut would
  // then lose a whole level.
  for (const int level : {1, 2, 200, 40000, 65535}) {
    const ImageDib grey = MakeImage(1, 1, 16, 3, [level](int, int, int) { return level; });
    EXPECT_EQ(SampleLine(grey, {0, 0}, {0, 0}).samples.front().luminance, level);
  }
}

TEST(Demosaic, NamesEachMosaicByItsSecondRow) {
  // A flat scene of red 200, green 100, blue 50, seen through each filter.
  const auto letter = [](uint32_t code, int column, int row) {
    return static_cast<char>(code >> (8 * (2 * column + row)));
  };
  const std::map<char, int> scene{{'R', 200}, {'G', 100}, {'B', 50}};
  for (const BayerCode code : {BayerCode::Rggb, BayerCode::Bggr, BayerCode::Grbg, BayerCode::Gbrg}) {
    const auto fourcc = static_cast<uint32_t>(code);
    constexpr int kSide = 8;
    std::vector<uint16_t> mosaic(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        mosaic[y * kSide + x] = static_cast<uint16_t>(scene.at(letter(fourcc, x % 2, y % 2)) * 16);
    for (const int method : {0, 2}) {
      std::vector<uint16_t> colour(kSide * kSide * 3);
      ASSERT_TRUE(pixwerk_demosaic(mosaic.data(), colour.data(), kSide, kSide, fourcc, 12, method));
      // Pixel (4, 4) lies away from the borders, where neighbours are missing. The output is blue
      // first: 50 * 16 = 800, 100 * 16 = 1600, 200 * 16 = 3200.
      const uint16_t* middle = &colour[(4 * kSide + 4) * 3];
      EXPECT_EQ((std::array{middle[0], middle[1], middle[2]}), (std::array<uint16_t, 3>{800, 1600, 3200}))
          << std::hex << fourcc << " by " << method;
    }
  }
  std::vector<uint8_t> input(16, 9);
  std::vector<uint8_t> output(48);
  EXPECT_TRUE(pixwerk_demosaic(input.data(), output.data(), 4, 4, static_cast<uint32_t>(BayerCode::Mono), 8, 1));
  EXPECT_EQ(output[47], 9);
  // The buffers are sized for one byte a sample and 12-bit samples take two, so the refusal has to
  // come before any pixel is touched.
  EXPECT_FALSE(pixwerk_demosaic(input.data(), output.data(), 4, 4, static_cast<uint32_t>(BayerCode::Rggb), 12, 1));
  EXPECT_FALSE(pixwerk_demosaic(input.data(), output.data(), 4, 4, 0x12345678, 8, 0));
  EXPECT_FALSE(pixwerk_demosaic(input.data(), output.data(), 4, 4, static_cast<uint32_t>(BayerCode::Rggb), 8, 3));
}

}  // namespace
}  // namespace skylarq::pixwerk
