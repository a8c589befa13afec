/*
 * Checks the scaling of pictures against several references: Qt's own conversion and scaling, the
 * same scaling done in whole instead of in part, simple patterns with known results, and stored
 * fingerprints. Most tests scale repeatable noise through one helper that returns a 32-bit image.
 * Together they demand that a pixel's value depends on the source, the full target size and the
 * kernel, and not on which part was asked for, how much of the source is held or what was scaled
 * before.
 */
#include "viewer/view/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <span>
#include <thread>

#include "viewer/base/image_convert.h"

namespace skylarq {
namespace {

// The loops below cover a new kernel only when it is listed here as well.
constexpr Interpolation kAllKernels[] = {Interpolation::Automatic, Interpolation::Nearest, Interpolation::Linear,
                                         Interpolation::Cubic, Interpolation::Lanczos};

ImageDib Noise(QSize size, ImageFormat format) {
  ImageDib image = ImageDib::Create(size.width(), size.height(), format);
  // Seeded the same way each time, so equal arguments give equal pictures. The stored fingerprints
  // rest on this sequence, and drawing the numbers in another order would change them all.
  std::minstd_rand random;
  for (size_t i = 0; i < image.Bytes().size(); ++i) {
    // Samples of more than 8 bits take two bytes with the high one second. It is limited to the
    // bits in use: with 14 bits it stays below 1 << 6 = 64, so no sample exceeds 16383.
    const bool highByte = image.SampleBits() > 8 && i % 2 == 1;
    image.Bytes()[i] = static_cast<uint8_t>(random() % (highByte ? 1 << (image.SampleBits() - 8) : 256));
  }
  return image;
}

QImage Scaled(const ImageDib& image, QSize size, Interpolation kernel, QRect part = {}) {
  // A null part stands for the whole picture. Otherwise its corner says where in the scaled
  // picture to begin, and the target's size how much to make.
  if (part.isNull()) part.setSize(size);
  QImage target(part.size(), QImage::Format_RGB32);
  Resample(image, size, part.topLeft(), kernel, target);
  return target;
}

TEST(Resample, ShowsEveryFormPixelForPixel) {
  const ImageFormat kForms[] = {
      {1}, {4}, {8}, {12}, {16}, {24}, {32}, {30}, {48}, {8, BayerCode::Rggb}, {14, BayerCode::Mono}};
  for (const ImageFormat format : kForms) {
    const SharedImage image = Share(Noise({37, 41}, format));
    const QImage expected = ToQImage(image).convertToFormat(QImage::Format_RGB32);
    // At equal size even Lanczos has to give back each pixel unchanged.
    EXPECT_EQ(Scaled(*image, {37, 41}, Interpolation::Lanczos), expected) << format.bitCount;
    // The size is exactly four times 37 × 41, where Automatic must repeat pixels just as QImage's
    // default fast scaling does.
    const QRect part(50, 31, 60, 70);
    EXPECT_EQ(Scaled(*image, {148, 164}, Interpolation::Automatic, part), expected.scaled(148, 164).copy(part))
        << format.bitCount;
  }
}

TEST(Resample, APartIsTheSameAsInTheWholeAndFlatStaysFlat) {
  const ImageDib noise = Noise({203, 101}, {24});
  ImageDib white = noise.Clone();
  std::ranges::fill(white.Bytes(), 255);
  for (const Interpolation kernel : kAllKernels) {
    for (const QSize size : {QSize(1, 1), QSize(10, 5), QSize(135, 67), QSize(305, 152)}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(kernel) << " at " << size.width());
      // Runs from a third across and half way down to the last pixel, so it covers an inner edge
      // and the picture's border. At 1 × 1 it is that single pixel.
      const QRect part(QPoint(size.width() / 3, size.height() / 2), QPoint(size.width() - 1, size.height() - 1));
      EXPECT_EQ(Scaled(noise, size, kernel, part), Scaled(noise, size, kernel).copy(part));
      QImage flat(size, QImage::Format_RGB32);
      flat.fill(Qt::white);
      // Weights that add up to less than one would darken the white, at the borders above all,
      // where a kernel reaches past the picture.
      EXPECT_EQ(Scaled(white, size, kernel), flat);
    }
  }
}

TEST(Resample, APartOfThePictureHeldAloneScalesAsInTheWhole) {
  const ImageDib noise = Noise({203, 101}, {24});
  const QRect held(37, 21, 90, 55);
  const ImageDib part = CropDib(noise, held);
  for (const Interpolation kernel : kAllKernels) {
    for (const QSize size : {QSize(101, 50), QSize(67, 33), QSize(50, 25), QSize(203, 101), QSize(406, 202)}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(kernel) << " at " << size.width());
      // Asks which pixels of the scaled picture can be made from the held part alone, for the
      // given kernel.
      const QRect inside = ScaledFrom(held, noise.Size(), size, QRect({}, size), kernel);
      ASSERT_FALSE(inside.isEmpty());
      // The pixels that the part holds less the reach on each side are all scaled from it.
      const int reach = ScalingReach(noise.Size(), size, kernel);
      // Turns source pixels into target pixels. At 406 wide the factor is 2, so columns 37 to 126
      // cover 74 to 253, and each source pixel of reach takes 2 off either side.
      const double across = static_cast<double>(size.width()) / noise.Width();
      const double down = static_cast<double>(size.height()) / noise.Height();
      // Rounding outwards would ask for pixels the part can't supply, so the bound on the near
      // side is rounded up and the one on the far side down.
      EXPECT_LE(inside.left(), std::ceil((held.left() + reach) * across));
      EXPECT_LE(inside.top(), std::ceil((held.top() + reach) * down));
      EXPECT_GE(inside.right() + 1, std::floor((held.right() + 1 - reach) * across));
      EXPECT_GE(inside.bottom() + 1, std::floor((held.bottom() + 1 - reach) * down));
      QImage target(inside.size(), QImage::Format_RGB32);
      ASSERT_TRUE(Resample(part, held, noise.Size(), size, inside.topLeft(), kernel, target));
      EXPECT_EQ(target, Scaled(noise, size, kernel).copy(inside));
      // One pixel more needs what the part does not hold.
      QImage wider(inside.width() + 1, inside.height(), QImage::Format_RGB32);
      // The call has to refuse by returning false, instead of filling the extra column from pixels
      // that it doesn't have.
      EXPECT_FALSE(Resample(part, held, noise.Size(), size, inside.topLeft(), kernel, wider));
    }
  }
}

TEST(Resample, ShrinksFineStripesToGreyAndOvershootsNoEdge) {
  ImageDib stripes = ImageDib::Create(600, 2, {8});
  ImageDib edge = stripes.Clone();
  for (int x = 0; x < 600; ++x) {
    // Columns alternate between 0 and 255, while the integer division below gives 0 up to column
    // 299 and 255 from 300 on.
    stripes.Row(0)[x] = stripes.Row(1)[x] = x % 2 * 255;
    edge.Row(0)[x] = edge.Row(1)[x] = x / 300 * 255;
  }
  const QImage shrunk = Scaled(stripes, {100, 1}, Interpolation::Automatic);
  // Each target pixel covers six columns, three black and three white, which average 127.5;
  // picking single columns would give black or white instead.
  for (int x = 0; x < 100; ++x) EXPECT_NEAR(qGray(shrunk.pixel(x, 0)), 128, 2);

  const QImage enlarged = Scaled(edge, {2400, 8}, Interpolation::Cubic);
  // In a grey opaque picture the whole pixel value grows with the grey, so comparing the packed
  // values is enough. No pixel may fall below its left neighbour, which ringing beside the edge
  // would cause.
  for (int x = 1; x < 2400; ++x) ASSERT_GE(enlarged.pixel(x, 3), enlarged.pixel(x - 1, 3)) << x;
}

TEST(Resample, KeepsTheWeightsOfEachScaleApart) {
  // More scales than are kept, each asked for twice, the second time in the other order.
  const ImageDib image = Noise({97, 61}, {24});
  struct Scale {
    QSize size;
    Interpolation kernel;
    QRect part;
  };
  // The entries share some of what identifies a scale: the same size with another kernel, the same
  // kernel with another origin, or the sides exchanged. Weights looked up by too little of it
  // would give the wrong pixels.
  const Scale kScales[] = {{{40, 30}, Interpolation::Automatic, {}},
                           {{40, 30}, Interpolation::Cubic, {}},
                           {{40, 30}, Interpolation::Linear, {5, 3, 20, 20}},
                           {{40, 30}, Interpolation::Linear, {10, 6, 20, 20}},
                           {{61, 97}, Interpolation::Lanczos, {}},
                           {{30, 40}, Interpolation::Automatic, {}},
                           {{200, 150}, Interpolation::Cubic, {7, 9, 40, 30}}};
  std::vector<QImage> first;
  for (const Scale& scale : kScales) first.push_back(Scaled(image, scale.size, scale.kernel, scale.part));
  // The test comes before the decrement, so the unsigned index runs from the last entry down to 0
  // and the loop ends there.
  for (size_t i = std::size(kScales); i-- > 0;) {
    const Scale& scale = kScales[i];
    SCOPED_TRACE(i);
    // A fresh thread computes every weight anew.
    QImage fresh;
    std::thread([&] { fresh = Scaled(image, scale.size, scale.kernel, scale.part); }).join();
    // Compares three results: the first one, one made after the other scales have been in use, and
    // one that owes nothing to this thread's kept weights.
    EXPECT_EQ(Scaled(image, scale.size, scale.kernel, scale.part), first[i]);
    EXPECT_EQ(first[i], fresh);
  }
}

/// FNV-1a over the picture's pixels.
uint64_t Fingerprint(const QImage& image) {
  constexpr uint64_t kOffsetBasis = 0xcbf29ce484222325;
  constexpr uint64_t kPrime = 0x100000001b3;
  uint64_t hash = kOffsetBasis;
  for (int y = 0; y < image.height(); ++y) {
    // Bytes are taken in memory order, four to a pixel and row by row. The size itself isn't
    // hashed, which is why each case states it.
    for (const uchar byte : std::span(image.constScanLine(y), static_cast<size_t>(image.width()) * sizeof(QRgb))) {
      // Unsigned arithmetic wraps at 64 bits, as the hash intends; the exclusive or has to come
      // before the multiplication.
      hash = (hash ^ byte) * kPrime;
    }
  }
  return hash;
}

TEST(Resample, ScalesEveryFormAsItAlwaysHas) {
  // Pictures as the scaling has made them, to the bit, in each form: shrunk and enlarged, with and without
  // negative lobes, whole and in part, in rows that fill no whole vector.
  struct Case {
    ImageFormat format;
    QSize size;
    Interpolation kernel;
    QRect part;
    uint64_t fingerprint;
  };
  const Case kCases[] = {
      {{24}, {40, 30}, Interpolation::Automatic, {}, 0xbd52fe7ab8b15e0e},
      {{24}, {43, 29}, Interpolation::Linear, {}, 0xf1fef8bb65e490e3},
      {{24}, {200, 150}, Interpolation::Cubic, {7, 9, 41, 30}, 0xc2ac1dcbae11871b},
      {{24}, {61, 37}, Interpolation::Cubic, {}, 0xe5a3d8843c190cd5},
      {{32}, {45, 31}, Interpolation::Automatic, {}, 0x6edec5f70b47d81d},
      {{32}, {300, 123}, Interpolation::Cubic, {}, 0x3d4886a1dace448d},
      {{48}, {53, 33}, Interpolation::Automatic, {}, 0xd3120601d9a7b3e1},
      {{48}, {150, 90}, Interpolation::Linear, {3, 4, 77, 50}, 0x41142a31d7a1150e},
      // Grey, palette, mosaic and deep forms, and the kernels not yet named, at odd origins.
      {{8}, {40, 30}, Interpolation::Automatic, {}, 0xa94a5baadf02d368},
      {{8}, {200, 150}, Interpolation::Lanczos, {13, 7, 61, 33}, 0x8a35a1068a3b04d4},
      {{8}, {300, 97}, Interpolation::Nearest, {5, 1, 171, 20}, 0x690164935e1c68fc},
      {{4}, {43, 29}, Interpolation::Linear, {}, 0x9cb285ee4f11ebdc},
      {{4}, {150, 90}, Interpolation::Cubic, {3, 4, 77, 50}, 0x1ea7bcaa953eaeca},
      {{8, BayerCode::Rggb}, {45, 31}, Interpolation::Automatic, {}, 0x0d680409ae228c1e},
      {{14, BayerCode::Mono}, {130, 70}, Interpolation::Lanczos, {1, 2, 99, 41}, 0x776df57bc7ae47e9},
      {{16}, {61, 37}, Interpolation::Cubic, {}, 0xc19f8ad90f9c5ce7},
      {{12}, {35, 23}, Interpolation::Lanczos, {}, 0x522a4d88bfe8696f},
      {{32}, {150, 90}, Interpolation::Lanczos, {3, 4, 77, 50}, 0xcd3120a6fa1ce8d4},
      {{32}, {45, 31}, Interpolation::Nearest, {}, 0xba56f56c01be72e1},
      {{24}, {30, 19}, Interpolation::Lanczos, {}, 0x23b60fc6b7fdab4a},
      {{24}, {290, 183}, Interpolation::Nearest, {11, 5, 101, 40}, 0x628f3a997cb0561c},
      {{30}, {41, 27}, Interpolation::Automatic, {}, 0xb8865b817e848934},
      {{48}, {200, 120}, Interpolation::Lanczos, {9, 10, 67, 43}, 0xb94a5a0c07427f15},
  };
  for (const Case& test : kCases) {
    // The fingerprint depends on the noise and the hash as well as on the scaling, so a change to
    // any of the three shows up here. A mismatch says that some bit differs, not where.
    const QImage scaled = Scaled(Noise({97, 61}, test.format), test.size, test.kernel, test.part);
    EXPECT_EQ(Fingerprint(scaled), test.fingerprint) << test.format.bitCount << " to " << test.size.width();
  }
}

}  // namespace
}  // namespace skylarq
