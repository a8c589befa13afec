#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>

#include "viewer/base/image_convert.h"
#include "viewer/browse/thumbnail.h"
#include "viewer/formats/image_file.h"

namespace skylarq {
namespace {

TEST(Thumbnail, ShrinksToItsBoxKeepingTheShapeAndNeverEnlarges) {
  struct Case {
    QSize image;
    QSize large;
    QSize small;
  };
  const Case cases[] = {
      {{1024, 1024}, {96, 96}, {32, 32}}, {{200, 100}, {96, 48}, {32, 16}}, {{50, 40}, {50, 40}, {32, 25}},
      {{1, 1000}, {1, 96}, {1, 32}},      {{1000, 1}, {96, 1}, {32, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ThumbnailSize(c.image, 96), c.large) << c.image.width() << "x" << c.image.height();
    EXPECT_EQ(ThumbnailSize(c.image, 32), c.small) << c.image.width() << "x" << c.image.height();
  }
}

ImageDib Colour(int width, int height, auto pixel) {
  ImageDib image = ImageDib::Create(width, height, {24});
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) image.Row(y)[x * 3 + c] = pixel(x, y, c);
    }
  }
  return image;
}

TEST(Thumbnail, KeepsTheTopRowLastAndPadsRowsWithZeros) {
  // Top half red, bottom half blue: the bottom-up rows start with blue.
  const ImageDib image =
      Colour(10, 10, [](int, int y, int c) { return uint8_t(y < 5 ? (c == 2 ? 200 : 0) : (c == 0 ? 100 : 0)); });
  const Thumbnail same = MakeThumbnail(image, 96);
  ASSERT_EQ(same.size, QSize(10, 10));
  EXPECT_EQ(same.Stride(), 32u);
  EXPECT_EQ(same.pixels[0], 100);           // bottom row, blue
  EXPECT_EQ(same.pixels[9 * 32 + 2], 200);  // top row, red
  EXPECT_EQ(same.pixels[30], 0);            // padding
  const Thumbnail half = ResampleRgb24(image, {5, 5});
  ASSERT_EQ(half.size, QSize(5, 5));
  EXPECT_EQ(half.pixels[0], 100);
  EXPECT_EQ(half.pixels[4 * half.Stride() + 2], 200);
}

TEST(Thumbnail, AveragesTheAreaOfAScaleThatIsNotWhole) {
  // Columns alternate 0 and 255; three columns into two gives a third and two thirds of each pair.
  const ImageDib image = Colour(3, 3, [](int x, int, int) { return uint8_t(x == 1 ? 255 : 0); });
  const Thumbnail out = ResampleRgb24(image, {2, 2});
  // Column 0 takes source 0 whole and half of source 1: 127.5 / 1.5 = 85; column 1 the same from the other side.
  EXPECT_EQ(out.pixels[0], 85);
  EXPECT_EQ(out.pixels[3], 85);
  const ImageDib flat = Colour(7, 5, [](int, int, int) { return uint8_t(77); });
  const Thumbnail averaged = ResampleRgb24(flat, {3, 2});
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 9; ++x) EXPECT_EQ(averaged.pixels[y * averaged.Stride() + x], 77) << x << "," << y;
  }
}

// A file read into the pixels of a larger picture before comes out as it does in new pixels, rows padded with zeros,
// and leaves them for the next file.
TEST(Thumbnail, DecodesIntoThePixelsOfTheFileBefore) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto save = [&](const QString& name, int width, int height, uint8_t level) {
    ImageDib image = ImageDib::Create(width, height, {24});
    std::ranges::fill(image.Bytes(), level);
    for (int y = 0; y < height; ++y) image.Row(y)[(y * 7) % (width * 3)] = 250;
    QString path = dir.filePath(name);
    EXPECT_TRUE(SaveImageFile(path, image, {}, SaveOptions{}));
    return path;
  };
  const QString large = save("large.jpg", 640, 480, 200);
  const QString odd = save("odd.jpg", 251, 171, 40);  // rows of 753 bytes, padded to 756
  ImageDib room;
  const ThumbnailSet first = DecodeForThumbnail(large, 96, 32, room);
  ASSERT_TRUE(first.HasPictures());
  const uint8_t* pixels = room.Bytes().data();
  ASSERT_NE(pixels, nullptr);
  const ThumbnailSet second = DecodeForThumbnail(odd, 96, 32, room);
  EXPECT_EQ(room.Bytes().data(), pixels) << "the file was read into new pixels";
  ImageDib fresh;
  EXPECT_EQ(second, DecodeForThumbnail(odd, 96, 32, fresh));
  const LoadedImage alone = LoadImageFile(odd);
  ASSERT_TRUE(alone);
  EXPECT_TRUE(std::ranges::equal(room.Bytes(), alone.image.Bytes()));
  EXPECT_EQ(room.Palette().size(), alone.image.Palette().size());
}

TEST(Thumbnail, RecordsTheSourceAndKnowsGreyImages) {
  ImageDib grey = ImageDib::Create(300, 150, {8});
  const ThumbnailSet set = MakeThumbnails(grey, 96, 32);
  EXPECT_TRUE(set.grey8);
  EXPECT_EQ(set.bitCount, 8);
  EXPECT_EQ(set.imageSize, QSize(300, 150));
  EXPECT_EQ(set.large.size, QSize(96, 48));
  EXPECT_EQ(set.small.size, QSize(32, 16));
  EXPECT_FALSE(MakeThumbnails(ImageDib::Create(4, 4, {24}), 96, 32).grey8);
}

}  // namespace
}  // namespace skylarq
