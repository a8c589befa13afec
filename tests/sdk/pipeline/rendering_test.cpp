/*
 * Checks the rendering engine by comparing pictures with ones computed in a simpler way. For the
 * colour pipeline the reference is StageByStage, which runs each stage over the full image with
 * the settings that the engine reports; the engine must give the same samples with and without
 * threads. For mirroring and rotation it is a lookup into an upright picture. The other tests
 * mostly feed flat or simple patterns whose result can be worked out by hand, and cover callbacks,
 * histograms, settings changed during a frame, and memory use. A rig is started in a format and
 * output mode before it processes frames.
 */
#include <atomic>
#include <numeric>
#include <set>
#include <thread>

#include "sdk/kernels/demosaic.h"
#include "sdk/kernels/hot_pixels.h"
#include "sdk/kernels/sharpen.h"
#include "sdk/kernels/vignetting.h"
#include "sdk/pipeline/engine/color_tables.h"
#include "sdk/pipeline/engine/tone_curves.h"
#include "tests/sdk/pipeline/rig.h"

namespace orvex {
namespace {

using Adjustment = std::function<void(PlBase&)>;
using Bins = std::array<std::vector<float>, 4>;

Model CorrectedModel() {
  Model model = TestModel();
  model.curve = 1;
  model.wbGains = {400, 256, 330};
  // Each row adds up to 1, for example 1.5 - 0.3 - 0.2, so the matrix mixes colours but leaves
  // grey as it is.
  model.colorMatrix = {1.5, -0.3, -0.2, -0.2, 1.4, -0.2, 0.1, -0.5, 1.4};
  return model;
}

void SetLevels(PlBase& control) {
  // The entries stand for red, green, blue and grey; all four differ, so a mixed-up channel
  // changes the picture.
  const uint16_t low[] = {10, 20, 30, 40};
  const uint16_t high[] = {250, 200, 220, 180};
  control.SetLevelRange(low, high);
}

void AskForHistogram(PlBase& control, Bins& bins) {
  const auto keep = [](const float* luma, const float* red, const float* green, const float* blue, void* context) {
    *static_cast<Bins*>(context) = {{{luma, luma + 256}, {red, red + 256}, {green, green + 256}, {blue, blue + 256}}};
  };
  control.SetHistogramCallback(keep, &bins, 1);
}

template <Sample T, typename Function>
void ForEachSample(Picture<T>& image, const Function& function) {
  for (int y = 0; y < image.size.height; ++y) {
    for (int x = 0; x < image.size.width; ++x) {
      // A fourth channel is left as it is. The conversion to T below cuts off the fraction, which
      // the reference relies on for its gains and levels: 131.14 becomes 131.
      for (int channel = 0; channel < std::min(image.channels, 3); ++channel) {
        T& sample = image.View().At(x, y, channel);
        sample = static_cast<T>(function(sample, x, y, channel));
      }
    }
  }
}

/// The colour pipeline, one whole-image stage after the other, up to the output stage.
template <Sample T>
Picture<T> StageByStage(Picture<T> raw, const EngineSettings& s, int depth, bool upsideDown, int channels) {
  const auto max = static_cast<double>(MaxSample(depth));
  const ChannelOrder order = s.colorBgr ? ChannelOrder::Bgr : ChannelOrder::Rgb;
  WorkerPool pool;
  std::array<double, 3> gains;
  for (size_t color = 0; color < 3; ++color) gains[color] = s.initWbGain[color] * s.wbGain[color];
  ForEachSample(raw, [&](int value, int x, int y, int) {
    // In an RGGB mosaic the sum is 0 for red, 1 for both greens and 2 for blue.
    const int color = x % 2 + y % 2;
    // Black goes first, then the gain, divided by the smallest of the three so that no colour is
    // dimmed. Gains of 400, 256 and 330 would count as 1.5625, 1 and about 1.29.
    return std::min(std::max(value - s.blackLevel[color], 0) * gains[color] / std::ranges::min(gains), max);
  });

  Picture<T> image{raw.size, channels, true};
  const auto view = image.View();
  Demosaic<T>(DemosaicMethodOf(s.videoDemosaic), {raw.View(), {BayerOrder::Rggb, order}, depth},
              upsideDown ? view : view.UpsideDown(), pool, Simd::Off);
  if (s.vignetEnable) {
    Vignet(view, 0, BuildVignetTable(view.width, view.height, s.vignetAmount, s.vignetMidPoint), order, depth,
           upsideDown, Simd::Off);
  }
  if (s.monochrome) {
    ConvertToGrey<T>(view, view, order, depth, 1, Simd::Off);
  } else {
    ApplyColorMatrix(view, CombinedColorCoef(s), order, depth, Simd::Off);
  }
  const ToneTable tone = CalcLut(depth, ToneSettings::Of(s));
  const ToneTable curve = ComputeCurve(depth);
  ForEachSample(image, [&](int value, int, int, int) { return tone[value]; });
  ForEachSample(image, [&](int value, int, int, int channel) {
    const int entry = s.monochrome ? 3 : s.colorBgr ? 2 - channel : channel;
    const int low = s.levelLow[entry];
    // Levels are given for 8 bits: at 12 bits a low level of 10 is taken off as 160, and with a
    // high level of 250 the value 1000 becomes (1000 - 160) x 255 / 240, cut to 892.
    return std::min(std::max(value - (low << (depth - 8)), 0) * 255.0 / (s.levelHigh[entry] - low), max);
  });
  ForEachSample(image, [&](int value, int, int, int) { return curve[value]; });
  UnsharpMask(view, {s.sharpening.strength, s.sharpening.radius, s.sharpening.threshold}, depth, pool, Simd::Off);
  DynamicDefect(view, s.defectT1, s.defectT2, pool, Simd::Off);
  return image;
}

const std::map<std::string, Adjustment> kAdjustments{
    {"defaults", [](PlBase&) {}},
    {"every table",
     [](PlBase& control) {
       control.SetBlackBalance({3, 5, 9});
       control.SetTempTint(4200, 1100);
       control.SetHue(40);
       control.SetSaturation(200);
       control.SetContrast(30);
       control.SetGamma(140);
       SetLevels(control);
     }},
    {"red first, rows reversed, vignetting",
     [](PlBase& control) {
       control.SetByteOrder(false);
       control.PutUpsideDown(false);
       control.SetVignetAmount(0.8);
       control.SetVignetEnable(true);
       SetLevels(control);
     }},
    {"vignetting, bottom row first",
     [](PlBase& control) {
       control.SetVignetAmount(0.8);
       control.SetVignetEnable(true);
     }},
    {"grey",
     [](PlBase& control) {
       control.SetMonochrome(true);
       control.SetBrightness(40);
       SetLevels(control);
     }},
    {"gradients", [](PlBase& control) { control.SetDemosaic(1, DemosaicUse::Both); }},
    {"whole-image stages",
     [](PlBase& control) {
       control.SetDemosaic(3, DemosaicUse::Both);
       control.SetUSM(Sharpening{150, 3, 2}.Packed(), false);
       control.SetDynamicDefect(90, 90);
     }},
    {"sharpened bands",
     [](PlBase& control) {
       control.SetUSM(Sharpening{80, 1, 0}.Packed(), false);
     }},
};

template <Sample T>
void ExpectStagesInOrder(PixelFormat format, RgbMode mode) {
  const int depth = BitDepth(format);
  for (const auto& [name, adjust] : kAdjustments) {
    SCOPED_TRACE(name + ", " + RgbModeName(mode));
    std::array<Bins, 2> histograms;
    for (const bool threads : {false, true}) {
      Rig rig(CorrectedModel());
      rig->PutMultiThread(threads);
      adjust(rig.Start(format, mode).control);
      rig.Start();
      const Picture<T> raw = Noise<T>(depth);
      // The reference reads the settings and the row order back from the rig, after the
      // adjustments and the second Start, so it follows what is really in effect.
      const auto expected = StageByStage(raw, *rig->Settings(), depth, rig->State().upsideDown, Components(mode));
      EXPECT_EQ(rig.Process<T>(raw), expected);
      AskForHistogram(rig.control, histograms[threads]);
      EXPECT_EQ(rig.Process<T>(raw), expected) << "with a histogram";
    }
    EXPECT_EQ(histograms[0], histograms[1]);
    // Entry 2 is green, and each pixel has to be counted once. The 0.0 makes the sum a double; an
    // int would cut it at each step.
    EXPECT_EQ(std::accumulate(histograms[1][2].begin(), histograms[1][2].end(), 0.0), kFrame.Area());
  }
}

TEST(Rendering, FusedBandsOnAnyNumberOfThreadsEqualTheStagesOneByOne) {
  ExpectStagesInOrder<uint8_t>(PixelFormat::Raw8, RgbMode::Rgb24);
  ExpectStagesInOrder<uint8_t>(PixelFormat::Raw8, RgbMode::Rgb32);
  ExpectStagesInOrder<uint16_t>(PixelFormat::Raw12, RgbMode::Rgb48);
}

TEST(Rendering, ADeepFrameFillsBothOutputs) {
  for (const Model& model : {CorrectedModel(), TestModel(ModelFlag::Mono)}) {
    Rig rig(model);
    rig.Start(PixelFormat::Raw12, RgbMode::Rgb24)->SetHFlip(true);
    rig->SetNegative(true);
    auto wide = rig.Blank<uint16_t>(kFrame);
    auto narrow = rig.Process(Noise<uint16_t>(12), {.wide = wide.samples.data()});
    EXPECT_EQ(wide, rig.Start(PixelFormat::Raw12, RgbMode::Rgb48).Process<uint16_t>(Noise<uint16_t>(12)));
    auto reduced = narrow;
    // The narrow output is the wide one with its low four bits dropped, not rounded: 4095 gives
    // 255 and 31 gives 1.
    ForEachSample(reduced, [&](int, int x, int y, int channel) { return wide.At(x, y, channel) >> 4; });
    EXPECT_EQ(narrow, reduced);
  }
}

template <Sample Out, Sample T>
void ExpectOrientations(Rig& rig, const Picture<T>& raw) {
  rig->SetPseudoEnable(7);
  rig->SetNegative(true);
  auto upright = rig.Process<Out>(raw);
  const auto [width, height] = kFrame;
  for (int combination = 0; combination < 16; ++combination) {
    // Bits 0 and 1 are the flips and the rest counts quarter turns: 6 means a vertical flip and 90
    // degrees.
    const bool hFlip = combination & 1, vFlip = combination & 2;
    const int degrees = combination / 4 * 90;
    SCOPED_TRACE(testing::Message() << hFlip << vFlip << " " << degrees);
    rig->SetHFlip(hFlip);
    rig->SetVFlip(vFlip);
    rig->SetRotate(degrees);
    // Blank is called after SetRotate because a quarter turn swaps width and height.
    auto expected = rig.Blank<Out>(kFrame);
    ForEachSample(expected, [&](int, int x, int y, int channel) {
      const std::pair<int, int> turned[] = {
          {x, y}, {width - 1 - y, x}, {width - 1 - x, height - 1 - y}, {y, height - 1 - x}};
      // The lookup runs backwards from the output: it undoes the turn here and the flip below,
      // which amounts to mirroring first and rotating second. With 90 degrees and a horizontal
      // flip, output (0, 0) leads to column width - 1 and from there to upright column 0.
      const auto [column, row] = turned[degrees / 90];
      return upright.At(hFlip ? width - 1 - column : column, vFlip ? height - 1 - row : row, channel);
    });
    EXPECT_EQ(rig.Process<Out>(raw), expected);

    auto still = rig.Blank<Out>(kFrame);
    const int bits = BitsPerPixel(rig->State().rgbMode);
    // Picture(raw) is a copy that lives until the call returns; it provides writable samples and
    // leaves raw unchanged for the next round.
    EXPECT_TRUE(rig->ProcessStillBuffer(Picture(raw).samples.data(), still.samples.data(), nullptr, bits, kFrame));
    EXPECT_EQ(still, expected) << "still";
  }
}

TEST(Output, MirrorsThenRotatesVideoAndStillsAlikeInEveryMode) {
  const Model mono = TestModel(ModelFlag::Mono);
  // The temporary rig lasts until the end of the whole statement, so the reference that Start
  // returns stays valid during the call.
  ExpectOrientations<uint8_t>(Rig(CorrectedModel()).Start(PixelFormat::Raw8, RgbMode::Rgb24), Noise());
  ExpectOrientations<uint8_t>(Rig(CorrectedModel()).Start(PixelFormat::Raw12, RgbMode::Rgb32), Noise<uint16_t>(12));
  ExpectOrientations<uint16_t>(Rig(CorrectedModel()).Start(PixelFormat::Raw12, RgbMode::Rgb64), Noise<uint16_t>(12));
  ExpectOrientations<uint8_t>(Rig(mono).Start(PixelFormat::Raw8, RgbMode::Gray8), Noise());
  ExpectOrientations<uint16_t>(Rig(mono).Start(PixelFormat::Raw12, RgbMode::Gray16), Noise<uint16_t>(12));
  ExpectOrientations<uint16_t>(Rig(mono).Start(PixelFormat::Raw8, RgbMode::Rgb48), Noise());
}

TEST(Output, TheGradientNeedsBothItsEnds) {
  Rig rig(TestModel(ModelFlag::Mono));
  EXPECT_EQ(rig.Start()->SetPseudoEnable(kPseudoGradient), S_OK);
  EXPECT_EQ(rig->SetPseudoStart(0x0000FF), S_OK);
  EXPECT_EQ(rig.Process(Flat(55)).At(0, 0, 2), 55);
  EXPECT_EQ(rig->SetPseudoEnd(0x1000000), E_INVALIDARG);
  EXPECT_EQ(rig->SetPseudoEnd(0xFF0000), S_OK);
  auto image = rig.Process(Flat(55));
  // At 55 the end colour's byte has risen from 0 to 55 and the start colour's byte has fallen from
  // 255 to 200.
  EXPECT_EQ((std::array{image.At(0, 0, 0), image.At(0, 0, 1), image.At(0, 0, 2)}),
            (std::array<uint8_t, 3>{55, 0, 200}));
}

TEST(Rendering, MonochromeFramesMeetBlackLinearToneAndLevelsInThatOrder) {
  std::array<uint8_t, 256> doubling;
  for (int value = 0; value < 256; ++value) doubling[value] = static_cast<uint8_t>(std::min(2 * value, 255));
  Rig rig(TestModel(ModelFlag::Mono));
  rig.Start()->SetBlackBalance({10, 10, 10});
  rig->SetLinearTables(doubling.data(), nullptr);
  doubling.fill(0);  // The engine has its own copy.
  rig->SetContrast(255);
  SetLevels(rig.control);
  Bins bins;
  AskForHistogram(rig.control, bins);

  // (70 - 10) x 2 = 120; full contrast makes that 112; the grey levels stretch 40..180.
  EXPECT_EQ(rig.Process(Flat(70)).At(5, 5, 2), (112 - 40) * 255 / 140);
  // The histogram counts the tone before the levels are applied, so all pixels are in bin 112 and
  // not in bin 131.
  EXPECT_EQ(bins[3][112], kFrame.Area());
  bins = {};
  rig->SetProcessMode(0);
  EXPECT_EQ(rig.Condition(Flat(70)), Flat(60));
  rig.Process(Flat(70));
  EXPECT_TRUE(bins[0].empty()) << "one request is served once";
}

TEST(Rendering, SamplesBeyondTheDepthCountInTheLastBin) {
  std::vector<unsigned> counts;
  const auto keep = [](const unsigned* bins, unsigned format, void* context) {
    EXPECT_EQ(format, ORVEX_HISTOGRAM_MONO | 12);
    static_cast<std::vector<unsigned>*>(context)->assign(bins, bins + 4096);
  };
  Rig rig(TestModel(ModelFlag::Mono), "god=1");
  rig.Start(PixelFormat::Raw12, RgbMode::Gray16)->SetHistogramStreamCallback(keep, &counts);
  rig.Process<uint16_t>(Flat<uint16_t>(0xFFFF));
  ASSERT_EQ(counts.size(), 4096U);
  EXPECT_EQ(counts.back(), kFrame.Area());

  counts.clear();
  rig.Process<uint16_t>(Flat<uint16_t>(1));
  rig.Process<uint16_t>(Flat<uint16_t>(1));
  rig.clock.Advance(std::chrono::milliseconds(20));
  // Whatever the two frames before delivered is thrown away. Six a second leaves about 167 ms
  // between deliveries, so a frame 20 ms later must bring none.
  counts.clear();
  rig.Process<uint16_t>(Flat<uint16_t>(1));
  EXPECT_TRUE(counts.empty()) << "the stream is limited to six a second";
}

TEST(Rendering, AnOddRegionChangesTheMosaicOrder) {
  Rig rig;
  const Rect roi = Rect::FromOrigin(3, 4, 20, 30);
  // The region starts at column 3, so its odd columns are even ones on the sensor, which in even
  // rows are red in RGGB. Channel 2 of the output is red and must be 200.
  const auto raw = Draw([](int x, int y) { return x % 2 == 1 && y % 2 == 0 ? 200 : 10; }, roi.Extent());
  EXPECT_EQ(rig.Start().Process(raw, {.roi = roi}).At(8, 8, 2), 200);
}

TEST(Rendering, VignettingFollowsSoftwareBinning) {
  Rig rig(TestModel(ModelFlag::Mono));
  rig.Start(PixelFormat::Raw8, RgbMode::Gray8)->SetVignetEnable(true);
  rig->SetVignetAmount(0.7);
  const Size binned = BinnedSize(kFrame, 2);
  auto image = rig.Process(Flat(50, binned), {.bin = 2});
  // The centre keeps its value only if the gains are laid out for the binned size; those of the
  // full frame would have their centre elsewhere.
  EXPECT_EQ(image.At(binned.width / 2, binned.height / 2), 50);
  EXPECT_GT(image.At(0, 0), 90);
}

TEST(Rendering, TheExposureAreaBlinksWhereItIsMeasured) {
  Rig rig(TestModel(ModelFlag::Mono));
  rig.Start(PixelFormat::Raw12, RgbMode::Gray16)->SetAERect({20, 8, 60, 24});
  rig->ShowAeRect(true);
  const VideoFrame frame{.roi = Rect{12, 4, 44, 68}, .bin = 2};
  const auto raw = Flat<uint16_t>(95, {16, 32});
  EXPECT_EQ(rig.Process<uint16_t>(raw, frame).samples, raw.samples);
  // The area is clipped to the region and halved: columns (20 - 12) / 2 = 4 up to the edge at 16,
  // rows (8 - 4) / 2 = 2 to (24 - 4) / 2 = 10, which counted from the other end of 32 rows are 22
  // to 30. Marked samples are inverted, 4095 - 95 = 4000.
  const auto marked = Draw<uint16_t>([](int x, int y) { return x >= 4 && y >= 22 && y < 30 ? 4000 : 95; }, raw.size);
  for (int shown = 0; shown < 3; ++shown) EXPECT_EQ(rig.Process<uint16_t>(raw, frame).samples, marked.samples);
  EXPECT_EQ(rig.Process<uint16_t>(raw, frame).samples, raw.samples);
}

TEST(Rendering, TheApplicationSeesEachStageAndMayDemosaic) {
  std::string seen;
  Rig rig;
  rig.Start()->SetBlackBalance({5, 5, 5});
  rig->SetVFlip(true);
  rig->SetProcessCallback(
      [](unsigned char stage, int, unsigned, int, int, void* raw, unsigned char, void* context) {
        *static_cast<std::string*>(context) += static_cast<char>(stage) + std::to_string(*static_cast<uint8_t*>(raw));
      },
      &seen);
  rig->SetDemosaicCallback(
      [](unsigned fourCc, int, int, const void*, void* output, unsigned char, void*) {
        EXPECT_EQ(fourCc, FourCc("RGGB"));
        *static_cast<uint8_t*>(output) = 77;
      },
      nullptr);
  EXPECT_EQ(rig.Process(Flat(20)).At(0, kFrame.height - 1), 77);
  // The numbers are the first raw sample at each stage: untouched in the first two, 20 - 5 = 15 in
  // the third.
  EXPECT_EQ(seen, "F20B20D15");

  seen.clear();
  rig->SetInterrupted(true);
  EXPECT_EQ(rig.Process(Flat(20)), rig.Blank<uint8_t>(kFrame));
  EXPECT_EQ(seen, "");
}

/// The callbacks of one frame, in the order they came; the first one removes them all, itself included.
struct Removals {
  PlBase& control;
  std::string seen;

  static Removals& Of(void* context) { return *static_cast<Removals*>(context); }
  // Runs inside a callback of the control that it changes, so the setters must not wait for the
  // frame to end.
  void RemoveAll() {
    control.SetProcessCallback(nullptr, nullptr);
    control.SetDemosaicCallback(nullptr, nullptr);
    control.SetHistogramCallback(nullptr, nullptr, 0);
    control.SetHistogramStreamCallback(nullptr, nullptr);
  }
};

TEST(Rendering, CallbacksRemovedWhileAFrameIsUnderWayAreNotCalledByIt) {
  Rig rig;
  Removals removals{rig.Start().control, ""};
  rig->SetProcessCallback(
      [](unsigned char stage, int, unsigned, int, int, void*, unsigned char, void* context) {
        Removals::Of(context).seen += static_cast<char>(stage);
        Removals::Of(context).RemoveAll();
      },
      &removals);
  rig->SetDemosaicCallback([](unsigned, int, int, const void*, void*, unsigned char,
                              void* context) { Removals::Of(context).seen += " demosaic"; },
                           &removals);
  rig->SetHistogramCallback([](const float*, const float*, const float*, const float*,
                               void* context) { Removals::Of(context).seen += " histogram"; },
                            &removals, 1);
  rig->SetHistogramStreamCallback(
      [](const unsigned*, unsigned, void* context) { Removals::Of(context).seen += " stream"; }, &removals);
  const auto developed = rig.Process(Flat(20));
  // Nothing but the first stage is recorded, though the other three callbacks were still
  // registered when the frame began.
  EXPECT_EQ(removals.seen, "F");
  EXPECT_EQ(developed, rig.Process(Flat(20))) << "the engine develops the frame that its callback would have";
}

TEST(Rendering, ColourPixelsAreConvertedIntoTheOutputLayout) {
  Rig rig(TestModel(ModelFlag::Rgb888 | ModelFlag::Uyvy | ModelFlag::Yuv444 | ModelFlag::Yuv411));
  for (const RgbMode mode : {RgbMode::Rgb24, RgbMode::Rgb32}) {
    rig.Start(PixelFormat::Rgb888, mode)->SetBlackBalance({1, 2, 3});
    Picture<uint8_t> pixels{kFrame, 3};
    ForEachSample(pixels, [](int, int x, int y, int channel) { return 3 + x + y + channel; });
    auto expected = rig.Blank<uint8_t>(kFrame);
    // Black is given as red, green, blue but channel 0 is blue, so 3, 2 and 1 come off channels 0,
    // 1 and 2. The input's constants 3, 4 and 5 become 0, 2 and 4, which is 2 x channel.
    ForEachSample(expected, [](int, int x, int y, int channel) { return x + y + 2 * channel; });
    EXPECT_EQ(rig.Process(pixels), expected);

    rig.Start(PixelFormat::Uyvy, mode)->SetBlackBalance({});
    Picture<uint8_t> video{kFrame, 2};
    // Byte 0 of each pixel is chroma, neutral at 128, and byte 1 is luma, where 16 is black and
    // 235 white. Rows 49 and 50 lie on either side of the step.
    ForEachSample(video, [](int, int, int y, int byte) { return byte == 0 ? 128 : y < 50 ? 16 : 235; });
    auto image = rig.Process(video);
    EXPECT_EQ(image.At(kFrame.width - 1, 49, 2), 0);
    EXPECT_GE(image.At(0, 50, 0), 254);
  }

  // YUV444 is not converted, but its frames are delivered as they came; YUV411 cannot fill a picture.
  Picture<uint8_t> pixels{kFrame, 3};
  ForEachSample(pixels, [](int, int x, int y, int channel) { return x + y + 2 * channel; });
  rig.Start(PixelFormat::Yuv444, RgbMode::Rgb24)->SetBlackBalance({});
  auto unchanged = rig.Blank<uint8_t>(kFrame);
  ForEachSample(unchanged, [](int, int x, int y, int channel) { return x + y + 2 * channel; });
  EXPECT_EQ(rig.Process(pixels), unchanged);

  auto image = rig.Start(PixelFormat::Yuv411, RgbMode::Rgb24).Blank<uint8_t>(kFrame);
  EXPECT_FALSE(rig->ProcessVideo({.raw = pixels.samples.data(), .out = image.samples.data()}));
  Event stop;
  EXPECT_EQ(rig->GrabStill(image.samples.data(), nullptr, true, 24, stop, 0).result, kGrabFailed);
}

TEST(Rendering, ZeroOffsetStopsAtBlackAndOnlyRawDeliveriesArePadded) {
  Model model = TestModel(ModelFlag::Mono);
  model.zeroOffset = 64;
  Rig rig(model);
  rig.Start(PixelFormat::Raw12, RgbMode::Gray16)->SetZeroOffset(true);
  rig->PutZeroPadding(true);
  rig.device.PutBinning(0x42);
  auto raw = Draw<uint16_t>([](int x, int) { return x < 2 ? 10 : 164; });
  FrontBuffer frame = rig.Grab(raw);
  rig->RemoveZeroOffset(frame, kFrame);
  EXPECT_EQ(rig->GetRoiSize(), BinnedSize(kFrame, 2));
  // Binning adds up 2 by 2 samples, offset included: 4 x (164 - 64) = 400. The samples of 10 lie
  // below the offset and end at 0 instead of wrapping around.
  EXPECT_EQ(std::pair(raw.At(0, 0), raw.At(1, 0)), (std::pair<uint16_t, uint16_t>(0, 400)));
  // Padding is a separate step after the offset is gone; it moves the 12 bits to the top of 16, so
  // 400 becomes 6400.
  rig->PadRawSamples(frame.data, frame.format, rig->GetRoiSize());
  EXPECT_EQ(raw.At(1, 0), 400 << 4);
}

TEST(Rendering, MovingSlidersNeverTearAFrame) {
  Rig rig(CorrectedModel());
  rig.Start();
  std::atomic<bool> done = false;
  std::thread user([&] {
    for (int step = 0; !done; ++step) {
      rig->SetGamma(60 + step % 100);
      rig->SetHue(step % 180);
      rig->SetTempTint(4000 + step % 5000, 1000);
      rig->SetNegative(step % 2);
      std::this_thread::yield();
    }
  });
  std::set<uint8_t> looks;
  // Runs on after 200 frames until five different values were seen, since settings that never
  // reached a frame would prove nothing.
  for (int frame = 0; frame < 200 || looks.size() < 5; ++frame) {
    auto image = rig.Process(Card(40, 90, 60));
    looks.insert(image.At(0, 0, 1));
    // The card gives equal rows, so a setting that took effect halfway down would make a row
    // differ from the first.
    for (int y = 1; y < kFrame.height; ++y)
      EXPECT_TRUE(std::ranges::equal(image.View().RowSpan(y), image.View().RowSpan(0)));
    // Leaves the loop without returning, because the thread must still be told to stop and be
    // joined; destroying a joinable thread ends the program.
    if (HasFailure()) break;
  }
  done = true;
  user.join();
}

TEST(Rendering, WorkingMemoryDoesNotGrowWithTheHeight) {
  const auto memoryFor = [](uint32_t height) {
    // Declared before the rig because the model holds a pointer to it and local objects are
    // destroyed in reverse order.
    const ResolutionRecord resolution{128, height};
    Model model = CorrectedModel();
    model.resolutionTable = &resolution;
    model.previewCount = 1;
    Rig rig(model);
    rig->PutMultiThread(false);
    rig.Start(PixelFormat::Raw12, RgbMode::Rgb24)->SetHFlip(true);
    rig.Process(Noise<uint16_t>(12, {128, static_cast<int32_t>(height)}));
    return rig->WorkingMemory();
  };
  // Without this check two readings of 0 would pass as equal.
  EXPECT_GT(memoryFor(64), 0U);
  EXPECT_EQ(memoryFor(64), memoryFor(2048));
}

}  // namespace
}  // namespace orvex
