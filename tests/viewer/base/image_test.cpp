/*
 * Checks pixel storage and conversion on tiny images whose results can be worked out by hand. The
 * layout tests fix the row strides and the refusals; the conversion tests put raw bytes into one
 * row and compare the colours that come out. The others change images in place, paste pictures and
 * draw text straight into the samples.
 */
#include <set>

#include "tests/viewer/support/viewer_test.h"
#include "viewer/base/image_convert.h"
#include "viewer/base/label_renderer.h"

namespace skylarq {
namespace {

ImageDib MakeRow(int width, ImageFormat format, const std::vector<uint8_t>& bytes) {
  ImageDib image = ImageDib::Create(width, 1, format);
  std::ranges::copy(bytes, image.Row(0));
  return image;
}

TEST(ImageLayout, FollowsTheForm) {
  // Rows are padded to four bytes, and samples deeper than 8 bits take two: five 12-bit pixels
  // fill 10 bytes, padded to 12, and five 30-bit ones 5 × 3 × 2 = 30, padded to 32. Forms with a
  // BayerCode, Mono included, have no padding.
  const std::pair<ImageFormat, size_t> strideOfFivePixels[] = {
      {{1}, 4},
      {{4}, 4},
      {{8}, 8},
      {{12}, 12},
      {{24}, 16},
      {{32}, 20},
      {{30}, 32},
      {{48}, 32},
      {{8, BayerCode::Rggb}, 5},
      {{10, BayerCode::Mono}, 10},
  };
  for (const auto& [format, stride] : strideOfFivePixels) {
    EXPECT_EQ(ComputeImageLayout(5, 3, format)->bytes, 3 * stride) << format.bitCount;
  }
}

TEST(ImageLayout, RefusesIllegalFormsAndHostileSizes) {
  // 27, 39 and 45 divide by three, but into samples of 9, 13 and 15 bits.
  for (const ImageFormat format :
       {ImageFormat{0}, {2}, {17}, {27}, {39}, {45}, {-24}, {24, BayerCode::Rggb}, {8, BayerCode{1}}}) {
    EXPECT_FALSE(ComputeImageLayout(4, 4, format)) << format.bitCount;
  }
  // Cut to 32 bits, 1 << 32 would become 0; the square of 1 << 20 has sides that fit an int but
  // needs 3 TiB.
  const std::pair<int64_t, int64_t> sizes[] = {
      {0, 1}, {1, -1}, {1LL << 32, 1}, {1 << 20, 1 << 20}, {INT64_MAX, INT64_MAX}};
  for (const auto& [width, height] : sizes) EXPECT_FALSE(ImageDib::Create(width, height, {24})) << width;
}

TEST(ImageConvert, EveryFormBecomesItsTopEightBits) {
  struct Case {
    ImageFormat format;
    std::vector<uint8_t> bytes;
    QRgb second;
  };
  // The 12-bit pixel is 0x0ABC, low byte first, and shifted right by 4 gives 0xAB. The 36-bit one
  // holds blue 0xFFF, green 0x800 and red 0x010, hence 0x0180FF.
  const Case cases[] = {
      {{1}, {0b0100'0000}, 0xFFFFFF},
      {{4}, {0x03}, 0x333333},
      {{8}, {0, 77}, 0x4D4D4D},
      {{12}, {0, 0, 0xBC, 0x0A}, 0xABABAB},
      {{24}, {0, 0, 0, 1, 2, 3}, 0x030201},
      {{32}, {0, 0, 0, 0, 1, 2, 3, 9}, 0x030201},
      {{36}, {0, 0, 0, 0, 0, 0, 0xFF, 0x0F, 0x00, 0x08, 0x10, 0x00}, 0x0180FF},
      {{10, BayerCode::Grbg}, {0, 0, 0xFF, 0x03}, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    const SharedImage image = Share(MakeRow(2, c.format, c.bytes));
    EXPECT_EQ(ToQImage(image).pixel(1, 0) & RGB_MASK, c.second) << c.format.bitCount;
    EXPECT_EQ(CropDibTo32(*image, {1, 0, 1, 1}).Row<uint32_t>(0)[0], c.second) << c.format.bitCount;
    // From column 1, a width of 2 ends past the row: refused, not trimmed.
    EXPECT_FALSE(CropDibTo32(*image, {1, 0, 2, 1}));
  }
}

TEST(ImageDib, TakesAnotherShapeOnlyInTheRoomItWasMadeWith) {
  // Rows of 24 bytes make room for 144, and row 1 starts at byte 24. 4 × 6 at 48 bits needs
  // exactly 144; 9 × 6 at 24 bits needs 28 × 6 = 168.
  ImageDib image = ImageDib::Create(8, 6, {24});
  const uint8_t* const pixels = image.Bytes().data();
  image.Row(1)[0] = 7;
  ASSERT_TRUE(image.Reshape(5, 4, {8}));
  EXPECT_EQ(image.Size(), QSize(5, 4));
  EXPECT_EQ(image.Stride(), 8u);
  EXPECT_EQ(image.Bytes().data(), pixels);
  EXPECT_EQ(image.Bytes()[24], 7) << "the bytes stay where they were";
  EXPECT_TRUE(IsGrey8Dib(image));
  EXPECT_TRUE(image.Reshape(4, 6, {48})) << "all the room";
  EXPECT_FALSE(image.Reshape(9, 6, {24})) << "wider rows than there is room for";
  EXPECT_FALSE(image.Reshape(4, 4, {7})) << "an illegal format";
  EXPECT_EQ(image.Size(), QSize(4, 6)) << "a refused shape changes nothing";
  EXPECT_FALSE(ImageDib().Reshape(1, 1, {24}));
}

TEST(ImageDib, TurnsItsRowsOver) {
  for (const int height : {1, 4, 5}) {
    ImageDib image = ImageDib::Create(3, height, {24});
    for (int y = 0; y < height; ++y) std::fill_n(image.Row(y), image.Stride(), static_cast<uint8_t>(y));
    image.FlipRows();
    for (int y = 0; y < height; ++y) {
      EXPECT_EQ(std::count(image.Row(y), image.Row(y) + image.Stride(), height - 1 - y), image.Stride()) << height;
    }
  }
}

TEST(ImageConvert, AShortPaletteIsMadeFull) {
  ImageDib image = MakeRow(2, {8}, {0, 200});
  image.SetPalette(std::array{qRgb(255, 0, 0)});
  EXPECT_FALSE(IsGrey8Dib(image));
  const QImage picture = ToQImage(Share(std::move(image)));
  EXPECT_EQ(picture.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(picture.pixel(1, 0), qRgb(0, 0, 0));
}

TEST(ImageConvert, TheFilterPatternFollowsCropsAndFlips) {
  const ImageDib raw = ImageDib::Create(4, 4, {12, BayerCode::Rggb});
  EXPECT_EQ(CropDib(raw, {0, 1, 2, 2}).Bayer(), BayerCode::Grbg);
  EXPECT_EQ(CropDib(raw, {1, 0, 2, 2}).Bayer(), BayerCode::Gbrg);
  EXPECT_EQ(CropDib(raw, {1, 1, 2, 2}).Bayer(), BayerCode::Bggr);
  // The last row comes first: row 3 of 4 is an odd offset and changes the pattern as the crop at
  // row 1 does; row 4 of 5 keeps it.
  EXPECT_EQ(FlipBayerRows(BayerCode::Rggb, 4), BayerCode::Grbg);
  EXPECT_EQ(FlipBayerRows(BayerCode::Rggb, 5), BayerCode::Rggb);
}

TEST(ImageConvert, APastedPictureKeepsItsDepthAndLosesItsTransparency) {
  QImage deep(1, 1, QImage::Format_RGBX64);
  deep.fill(QColor::fromRgba64(0x1234, 0x5678, 0x9ABC));
  const ImageDib image = FromQImage(deep);
  EXPECT_THAT(std::vector(image.Row<uint16_t>(0), image.Row<uint16_t>(0) + 3),
              testing::ElementsAre(0x9ABC, 0x5678, 0x1234));

  QImage clear(1, 1, QImage::Format_ARGB32);
  clear.fill(Qt::transparent);
  EXPECT_EQ(ToQImage(Share(FromQImage(clear))).pixel(0, 0), qRgb(255, 255, 255));
}

TEST(LabelRenderer, StampsInsideTheImageAtItsDepth) {
  ImageDib image = ImageDib::Create(10, 10, {36});
  const auto samples = [&] { return std::set<uint16_t>(image.Row<uint16_t>(0), image.Row<uint16_t>(0) + 300); };
  LabelRenderer labels(image);

  labels.InvertText("8888", {0, 0});
  EXPECT_EQ(samples(), (std::set<uint16_t>{0, 4095}));
  // Inverting the same text again restores the zeros, so the samples below come from RenderText
  // alone.
  labels.InvertText("8888", {0, 0});
  labels.RenderText("8888", {9, 9}, QColor(255, 16, 0));
  EXPECT_EQ(samples(), (std::set<uint16_t>{0, 16 << 4, 255 << 4}));
}

}  // namespace
}  // namespace skylarq
