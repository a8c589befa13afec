// Every vector width and any number of threads give the bytes of the plain kernels, which the other files pin down.

#include "sdk/kernels/binning.h"
#include "sdk/kernels/calibration.h"
#include "sdk/kernels/color.h"
#include "sdk/kernels/debayer.h"
#include "sdk/kernels/demosaic.h"
#include "sdk/kernels/histogram.h"
#include "sdk/kernels/hot_pixels.h"
#include "sdk/kernels/lookup.h"
#include "sdk/kernels/orientation.h"
#include "sdk/kernels/pseudo_color.h"
#include "sdk/kernels/samples.h"
#include "sdk/kernels/sharpen.h"
#include "sdk/kernels/unpack.h"
#include "sdk/kernels/vignetting.h"
#include "tests/sdk/kernels/test_image.h"

namespace orvex {
namespace {

// Decides how Trial::Image fills a frame, so that one list of shapes also brings in the awkward
// sample values. Each kind provokes another sort of disagreement between plain and vector code,
// such as rounding, saturation, ties, or input that is already out of range.
enum class Content {
  Noise,
  Extremes,  ///< Only black and white: the largest sums and differences.
  Smooth,    ///< A slope with slight noise and rare outliers: ties, and long chains in the in-place filters.
  Overflow,  ///< Samples beyond the bit depth, as from a faulty device.
};

// ForEachTrial runs a shape twice, with uint8_t samples and then with uint16_t ones, and deepBits
// counts only in the second run. A shape thus stands for two trials that share size, layout and
// content.
struct Shape {
  int width;
  int height;
  int channels;
  BayerOrder bayer;
  ChannelOrder order;
  int deepBits;  ///< Of the 16-bit run.
  Content content;
};

using enum BayerOrder;
using enum ChannelOrder;
using enum Content;

// The widths fall on and beside multiples of a vector's length, so that the code for leftover
// samples runs too. A 128-bit vector holds 16 8-bit samples: 64 of them fill four vectors exactly,
// while 69 leave five over. The smallest frames are narrower than one vector, and the 1 x 1 frame
// has no neighbours at all.
constexpr Shape kShapes[] = {
    {1, 1, 3, Gbrg, Bgr, 10, Noise},      {3, 7, 4, Rggb, Rgb, 12, Noise},       {4, 4, 3, Bggr, Bgr, 16, Extremes},
    {5, 5, 4, Grbg, Bgr, 14, Noise},      {64, 6, 3, Rggb, Bgr, 9, Noise},       {68, 9, 4, Gbrg, Rgb, 16, Noise},
    {69, 12, 3, Grbg, Rgb, 12, Overflow}, {133, 21, 3, Bggr, Rgb, 16, Extremes}, {132, 17, 4, Rggb, Bgr, 11, Extremes},
    {197, 18, 3, Gbrg, Bgr, 16, Smooth},  {71, 199, 3, Grbg, Bgr, 14, Smooth},   {1100, 35, 3, Rggb, Rgb, 12, Smooth},
    {531, 70, 4, Bggr, Bgr, 16, Noise},   {1029, 130, 3, Gbrg, Rgb, 10, Noise},
};

/// Starting threads is slow under an emulator, so the trials of a test share them.
struct Pools {
  // Agree takes its reference from this pool and uses it again for the Simd::On run, so that run
  // differs from the reference in its vectors alone.
  WorkerPool one{1};
  WorkerPool two{2};
  WorkerPool five{5};
};

/// One shape at one sample type.
template <Sample T>
struct Trial : Shape {
  // A reference, because the pools belong to ForEachTrial and must outlive each trial that borrows
  // them.
  Pools& pools;

  int Bits() const { return sizeof(T) == 1 ? 8 : deepBits; }
  ColourSites Sites() const { return {bayer, order}; }

  // The same seed and channel count give the same image again, so a test that needs two unlike
  // images, such as a source and a destination, has to pass another seed for one of them.
  TestImage<T> Image(int imageChannels, uint32_t seed = 1) const {
    const int limit = static_cast<int>(MaxSample(Bits()));
    TestRandom random(seed);
    return TestImage<T>(width, height, imageChannels).Fill([&](int x, int y, int) {
      const int noise = random.Next();
      if (content == Extremes) return noise < 0x8000 ? 0 : limit;
      // The mask makes the slope start again from black where it passes the limit: at 8 bits, x =
      // 300 in row 0 gives 300 & 255 = 44 before noise. About one sample in 61 skips this line and
      // becomes plain noise below, which makes the outliers.
      if (content == Smooth && noise % 61 != 0) return ((x + 2 * y) * (limit / 255) + noise / 0x2000) & limit;
      return content == Overflow ? noise : noise & limit;
    });
  }

  // Holds one entry for each sample within the bit depth, so 4096 at 12 bits. The entries
  // themselves are not cut to that depth, and a sample of an Overflow image can lie beyond the
  // table's end.
  std::vector<T> Table(uint32_t seed) const {
    std::vector<T> table(MaxSample(Bits()) + 1);
    std::ranges::generate(table, [random = TestRandom(seed)]() mutable { return static_cast<T>(random.Next()); });
    return table;
  }

  /// Runs `kernel(view, pool, simd)` on copies of `start`, and returns what they all agree on.
  template <typename Out, typename Kernel>
  TestImage<Out> Agree(const TestImage<Out>& start, Kernel kernel) const {
    // Each run gets a copy of its own, since the kernels write into the view they are given and a
    // second pass over the same image would start from changed samples.
    TestImage<Out> plain = start;
    kernel(plain.View(), pools.one, Simd::Off);
    EXPECT_TRUE(plain.GapsAreIntact());
    // Width and worker count change together, which takes three runs instead of nine. A kernel
    // that ignores its pool is compared across widths only.
    for (const auto& [simd, pool] :
         {std::pair{Simd::Bits128, &pools.two}, {Simd::Bits256, &pools.five}, {Simd::On, &pools.one}}) {
      TestImage<Out> other = start;
      kernel(other.View(), *pool, simd);
      EXPECT_TRUE(other.Matches(plain)) << VectorBits(simd) << "-bit vectors, " << pool->Size() << " workers";
    }
    return plain;
  }

  /// The same for a kernel that must leave a fourth channel alone.
  template <typename Out, typename Kernel>
  TestImage<Out> AgreeOnColors(const TestImage<Out>& start, Kernel kernel) const {
    // Once Agree has shown that the runs match, comparing the plain result with the start is
    // enough for all of them. The start must have the size of the trial, as the loops below use
    // its width and height.
    TestImage<Out> result = Agree(start, kernel);
    const ImageView<const Out> before = start.Read();
    const ImageView<const Out> after = result.Read();
    // Changes are counted so that a broken kernel gives one failure per image, not one per pixel.
    // With one or three channels the loop ends at once and the count stays 0.
    int changed = 0;
    for (int y = 0; y < height && before.channels == 4; ++y) {
      for (int x = 0; x < width; ++x) changed += before.At(x, y, 3) != after.At(x, y, 3);
    }
    EXPECT_EQ(changed, 0) << "samples of the fourth channel";
    return result;
  }
};

// Calls `check` 28 times, for 14 shapes at two sample types. It has to be a generic callable,
// because Trial<uint8_t> and Trial<uint16_t> are unrelated types.
template <typename Check>
void ForEachTrial(Check check) {
  Pools pools;
  for (const Shape& shape : kShapes) {
    // The trace lives as long as one call of this lambda, so a failure names its own trial and not
    // those before it.
    const auto run = [&](const auto& trial) {
      SCOPED_TRACE(testing::Message() << shape.width << " x " << shape.height << " at " << trial.Bits() << " bits");
      check(trial);
    };
    run(Trial<uint8_t>{shape, pools});
    run(Trial<uint16_t>{shape, pools});
  }
}

// Only the 128-bit width is insisted on. What Bits256 and On amount to is not asserted, so the
// failure messages of the other tests print the width that VectorBits reports.
TEST(Equivalence, IsTestedAgainstRealVectors) {
  EXPECT_EQ(VectorBits(Simd::Off), 0);
  EXPECT_EQ(VectorBits(Simd::Bits128), 128) << "the comparisons would only set the plain kernels against themselves";
}

// The output starts as noise, not as zeros, so a pixel that one run writes and another leaves
// alone shows up as a difference. Where a method works in bands, its banded result must also equal
// the whole-frame one.
TEST(Equivalence, DemosaicWholeAndInBands) {
  ForEachTrial([]<Sample T>(const Trial<T>& t) {
    const auto samples = t.Image(1);
    const auto start = t.Image(t.channels, 2);
    for (const DemosaicMethod method :
         {DemosaicMethod::Bilinear, DemosaicMethod::Vng, DemosaicMethod::Ppg, DemosaicMethod::Ahd}) {
      SCOPED_TRACE(static_cast<int>(method));
      const auto whole = t.AgreeOnColors(start, [&](ImageView<T> out, WorkerPool& pool, Simd simd) {
        Demosaic<T>(method, {samples.Read(), t.Sites(), t.Bits()}, out.UpsideDown(), pool, simd);
      });
      if (!WorksInBands(method)) continue;

      for (const int bandRows : {1, 7}) {
        WorkerPool& pool = t.pools.five;
        TestImage<T> banded = start;
        pool.ForEachBand(t.height, bandRows, [&](RowRange band, int worker) {
          // A band needs rows beyond its own as neighbours, so its source may start earlier, and
          // the difference of the two starts tells the kernel where the band lies in it. The sites
          // are passed unshifted, which is right only for an even source.first, as the pattern
          // repeats every two rows. The output is flipped before it is cut: in a frame of 9 rows,
          // band row 0 belongs in memory row 8, and cutting first would pick the wrong rows.
          const RowRange source = DemosaicSourceRows(method, band, t.height);
          DemosaicBand<T>(method, {samples.Read().Rows(source.first, source.count), t.Sites(), t.Bits()},
                          band.first - source.first, banded.View().UpsideDown().Rows(band.first, band.count),
                          pool.ScratchOf(worker), Simd::On);
        });
        EXPECT_TRUE(banded.Matches(whole)) << "bands of " << bandRows;
      }
    }
  });
}

TEST(Equivalence, SampleArithmetic) {
  ForEachTrial([]<Sample T>(const Trial<T>& t) {
    const auto mono = t.Image(1);
    const auto color = t.Image(t.channels, 2);
    // The level 100 lies inside the range of every depth used, so noise has samples on both sides
    // of it.
    t.Agree(mono, [&](auto frame, auto&, Simd simd) { SubtractLevel(frame, 100, simd); });
    t.Agree(color, [&](auto out, auto&, Simd simd) { MonoToOutput(mono.Read(), out, simd); });
    for (const auto& image : {mono, color}) {
      t.AgreeOnColors(image, [&](auto view, auto&, Simd simd) { Negative(view, t.Bits(), simd); });
      // Mirroring moves whole pixels with their fourth sample, so AgreeOnColors would fail here.
      t.Agree(image, [&](auto view, auto&, Simd simd) { MirrorLeftRight(view, simd); });
      if constexpr (sizeof(T) == 2) {
        // Out is uint8_t although T is uint16_t, which is why Agree has a type parameter for the
        // image apart from the trial's.
        t.AgreeOnColors(Image8(t.width, t.height, image.Read().channels),
                        [&](auto out, auto&, Simd simd) { ConvertOutput16To8(image.Read(), out, t.Bits(), simd); });
      }
    }
    if constexpr (sizeof(T) == 2) {
      // Both directions go up to the full width of a sample. In an int, 1 << 16 is 65536, whose
      // low 16 bits are 0, while a shift by a negative count is undefined in C++, so the sign has
      // to be handled first.
      for (const int shift : {-16, -3, 5, 16}) {
        t.Agree(mono, [&](auto frame, auto&, Simd simd) { ShiftBits16(frame, shift, simd); });
      }
    }
  });
}

TEST(Equivalence, Calibration) {
  ForEachTrial([]<Sample T>(const Trial<T>& t) {
    TestRandom random;
    const auto frame = t.Image(1);
    const auto dark = t.Image(1, 2);
    // Tables come from files too, so some entries take any value at all.
    const auto entry = [&](int x, int, int) { return x % 7 == 0 ? random.Next() << 16 : random.Next() / 8 - 1000; };
    // Negative entries turn into huge gains: -1000 becomes 4294966296 as uint32_t. Gains and
    // offsets draw on one generator, so swapping these two lines changes both tables.
    const auto gains = TestImage<uint32_t>(t.width, t.height).Fill(entry);
    auto offsets = TestImage<int32_t>(t.width, t.height).Fill(entry);
    // This value has no positive counterpart in 32 bits, so negating it overflows. At (0, 0) it is
    // present even in the 1 x 1 frame.
    offsets.View().At(0, 0) = std::numeric_limits<int32_t>::min();
    t.Agree(frame, [&](auto view, auto&, Simd simd) { SubtractDark(view, dark.Read(), simd); });
    t.Agree(frame, [&](auto view, auto&, Simd simd) { ApplyFfcGain(view, gains.Read(), t.Bits(), simd); });
    t.Agree(frame, [&](auto view, auto&, Simd simd) { ApplyFpnc(view, offsets.Read(), t.Bits(), simd); });
  });
}

TEST(Equivalence, Tables) {
  ForEachTrial([]<Sample T>(const Trial<T>& t) {
    // Three different seeds, so that a lookup in the wrong channel's table changes the result. The
    // vectors are named because the tables refer to their entries and must not outlive them.
    const std::vector<T> entries[] = {t.Table(1), t.Table(2), t.Table(3)};
    const ChannelTables<T> tables{entries[0], entries[1], entries[2]};
    const auto color = t.Image(t.channels);
    const auto other = t.Image(t.channels, 2);
    t.Agree(t.Image(1), [&](auto raw, auto&, Simd simd) { ApplySiteTables<T>(raw, raw, t.Sites(), tables, simd); });
    t.AgreeOnColors(other, [&](auto out, auto&, Simd simd) { ApplyTable<T>(color.Read(), out, tables[0], simd); });
    // Only 100 entries, so samples of 100 and above have none of their own, and each width must
    // treat them as the plain kernel does.
    t.AgreeOnColors(color, [&](auto view, auto&, Simd simd) { ApplyTable<T>(view, tables[0].first(100), simd); });
    t.AgreeOnColors(color, [&](auto view, auto&, Simd simd) { ApplyChannelTables<T>(view, tables, simd); });
    t.AgreeOnColors(color, [&](auto view, auto&, Simd simd) { ApplyPalette<T>(view, 2, tables, simd); });
    t.AgreeOnColors(color, [&](auto view, auto&, Simd simd) { ApplyGreyTable<T>(view, tables[1], simd); });
  });
}

TEST(Equivalence, OutputStage) {
  ForEachTrial([]<Sample T>(const Trial<T>& t) {
    const Palette<T> palette{t.Table(4), t.Table(5), t.Table(6)};
    const auto color = t.Image(t.channels);
    for (const auto& image : {t.Image(1), color}) {
      t.Agree(image, [&](auto view, auto&, Simd simd) { Rotate180(view, simd); });
    }
    for (const bool grey : {false, true}) {
      t.AgreeOnColors(color, [&](auto view, auto&, Simd simd) { PseudoColor(view, palette, t.order, grey, simd); });
    }
    for (const bool grey : {false, true}) {
      // The result is a set of counts and not an image, so Agree cannot compare it, and each width
      // fills a fresh object.
      HistogramCounts plain;
      CountHistogram<T>(color.Read(), t.order, t.Bits(), grey, plain, Simd::Off);
      for (const Simd simd : {Simd::Bits128, Simd::Bits256, Simd::On}) {
        HistogramCounts other;
        CountHistogram<T>(color.Read(), t.order, t.Bits(), grey, other, simd);
        EXPECT_EQ(other, plain) << VectorBits(simd) << "-bit vectors";
      }
    }
  });
}

TEST(Equivalence, Color) {
  // Sums that fit 32 bits at any depth, sums that do not at 16 bits, and sums that never do; the last has the
  // extremes of 16-bit coefficients, whose products of black samples add up to 2^31 in pairs at 16 bits.
  constexpr ColorCoef kMatrices[] = {{20000, -3000, -616, -1500, 19000, -1116, 400, -5000, 20984},
                                     {70001, -50003, -3615, -40000, 90001, -33617, 9, -60000, 76375},
                                     {2'000'000'000, -2'000'000'000, 1, 0, 16384, 0, -9, 9, 1'000'000},
                                     {-32768, -32768, 32767, 32767, -32768, 16384, 1, 0, -1}};
  ForEachTrial([&]<Sample T>(const Trial<T>& t) {
    const auto mono = t.Image(1);
    const auto color = t.Image(t.channels);
    // For scale, the largest row of the first matrix has magnitudes adding up to 26384, and times
    // 65535 that is 1,729,075,440, below 2^31. The second matrix reaches 163618, which gives
    // 670,015,710 at 12 bits but over 10 billion at 16.
    for (const ColorCoef& matrix : kMatrices) {
      // One bit less than the image was made for puts samples above the stated depth: at 7 bits,
      // the values 128 to 255 are too large.
      for (const int bits : {t.Bits(), t.Bits() - 1}) {
        t.AgreeOnColors(color,
                        [&](auto view, auto&, Simd simd) { ApplyColorMatrix(view, matrix, t.order, bits, simd); });
      }
    }
    // Here the kernel writes over its own input, while the call after it reads a colour image and
    // fills one with a single channel.
    t.AgreeOnColors(color,
                    [&](auto view, auto&, Simd simd) { ConvertToGrey<T>(view, view, t.order, t.Bits(), 1.01, simd); });
    t.Agree(mono, [&](auto out, auto&, Simd simd) { ConvertToGrey<T>(color.Read(), out, t.order, t.Bits(), 1, simd); });
    for (const double amount : {-0.8, 1.0, 100.0}) {
      const VignetTable table = BuildVignetTable(t.width, t.height, amount, 0.125);
      for (const auto& image : {mono, color}) {
        for (const bool bottomUp : {false, true}) {
          t.AgreeOnColors(image, [&](auto view, WorkerPool& pool, Simd simd) {
            // Vignet takes no pool, so the test cuts the frame itself and passes band.first to
            // place the rows within the table of the whole frame. The band argument is 3, 6 or 15
            // depending on the pool, and the bytes must not depend on it.
            pool.ForEachBand(t.height, 3 * pool.Size(), [&](RowRange band, int) {
              Vignet(view.Rows(band.first, band.count), band.first, table, t.order, t.Bits(), bottomUp, simd);
            });
          });
        }
      }
    }
  });
}

TEST(Equivalence, NeighbourhoodFilters) {
  ForEachTrial([]<Sample T>(const Trial<T>& t) {
    for (const auto& image : {t.Image(1), t.Image(t.channels)}) {
      // The radii go up to the largest allowed, which is wider than the small frames, so there the
      // whole neighbourhood can reach past the border.
      for (const UsmParams& params : {UsmParams{100, 1, 0}, {130, 2, 1}, {500, 3, 6}, {37, kMaxUsmRadius, 0}}) {
        t.AgreeOnColors(image,
                        [&](auto view, auto& pool, Simd simd) { UnsharpMask(view, params, t.Bits(), pool, simd); });
      }
      for (const std::pair<int, int>& percent : {std::pair{100, 100}, {50, 0}, {0, 80}, {97, 25}}) {
        t.AgreeOnColors(image, [&](auto view, auto& pool, Simd simd) {
          DynamicDefect(view, percent.first, percent.second, pool, simd);
        });
      }
    }
  });
}

TEST(Equivalence, FramesWithoutPadding) {
  ForEachTrial([]<Sample T>(const Trial<T>& t) {
    // SoftBin gets a pointer and a size but no row pitch, so its rows must follow each other
    // directly. An image of one long row ensures that: a 5 x 5 frame becomes 25 x 1.
    const TestImage<T> frame(t.width * t.height, 1, 1, t.Image(1).Samples());
    // Raw14 is used at every deep depth, so 16-bit trials also bring samples above 14 bits.
    const PixelFormat format = sizeof(T) == 1 ? PixelFormat::Raw8 : PixelFormat::Raw14;
    const TestImage<T> pixels(3 * t.width * t.height, 1, 1, t.Image(3).Samples());
    for (const BinMethod method : {BinMethod::SaturatingSum, BinMethod::PlainSum, BinMethod::Average}) {
      for (const int factor : {2, 3, 8}) {
        for (const bool colour : {false, true}) {
          t.Agree(frame, [&](auto view, auto&, Simd simd) {
            SoftBin(view.data, t.width, t.height, factor, method, format, colour, simd);
          });
        }
        if constexpr (sizeof(T) == 1) {
          t.Agree(pixels, [&](auto view, auto&, Simd simd) {
            SoftBin(view.data, t.width, t.height, factor, method, PixelFormat::Rgb888, false, simd);
          });
        }
      }
    }
    if constexpr (sizeof(T) == 2) {
      t.Agree(frame, [&](auto view, auto&, Simd simd) {
        // One pointer serves as input and output, and noise will do as packed bytes. The view has
        // two bytes for each unpacked sample.
        UnpackRaw12Pack(reinterpret_cast<uint8_t*>(view.data), 0, t.width, t.height, simd);
      });
    }
  });
}

TEST(Equivalence, DeBayerOfACallersFrame) {
  ForEachTrial([]<Sample T>(const Trial<T>& t) {
    const std::vector<int> samples = t.Image(1).Samples();
    const std::vector<T> raw(samples.begin(), samples.end());
    for (const int bitCount : {24, 32, 48, 64}) {
      const size_t bytes = PaddedRowBytes(t.width, bitCount) * static_cast<size_t>(t.height);
      // The filler makes padding, a fourth channel left alone and a refused conversion comparable
      // byte by byte. Tiny frames and 48 bits from 8-bit samples are refused, and then each width
      // must refuse too and leave the same bytes.
      std::vector<uint8_t> plain(bytes, 0xA5);
      const bool converted =
          DeBayer(FourCc("GRBG"), t.width, t.height, raw.data(), plain.data(), t.Bits(), bitCount, Simd::Off);
      for (const Simd simd : {Simd::Bits128, Simd::Bits256, Simd::On}) {
        std::vector<uint8_t> other(bytes, 0xA5);
        EXPECT_EQ(DeBayer(FourCc("GRBG"), t.width, t.height, raw.data(), other.data(), t.Bits(), bitCount, simd),
                  converted);
        EXPECT_EQ(other, plain) << bitCount << " bits a pixel, " << VectorBits(simd) << "-bit vectors";
      }
    }
  });
}

}  // namespace
}  // namespace orvex
