// Automatic exposure and the balances.

#include <gmock/gmock.h>

#include "sdk/pipeline/engine/ae_search.h"
#include "tests/sdk/pipeline/rig.h"

namespace orvex {
namespace {

using testing::ElementsAre;

// On the 8-bit scale. With the threshold below, 115 to 125 counts as settled.
constexpr int kTarget = 120;
constexpr int kThreshold = 5;

// A lamp on 50 Hz mains flickers every 10,000 us, on 60 Hz every 8333. 14,999 rounds to one period
// and 15,000 to two. 26,000 would round to three, but a maximum of 25,000 has room for two. 3000
// still gets one whole period, although that exceeds its maximum of 5000.
TEST(AntiFlicker, RoundsToWholePeriodsWithinTheRange) {
  const struct {
    uint32_t time;
    uint8_t light;
    uint32_t max;
    uint32_t expected;
  } kCases[] = {{14999, kLight50Hz, 50000, 10000},  {15000, kLight50Hz, 50000, 20000},
                {3000, kLight50Hz, 5000, 10000},    {26000, kLight50Hz, 25000, 20000},
                {1, kLight60Hz, 50000, 8333},       {20000, kLight60Hz, 50000, 16666},
                {12345, kLightDirect, 50000, 12345}};
  for (const auto& [time, light, max, expected] : kCases) EXPECT_EQ(AntiFlickerExpoTime(time, light, max), expected);
}

/// A sensor in front of an even scene, whose new exposure shows one frame late.
class ExposureLoop {
 public:
  ExposureLoop() {
    // Exposure moves in steps of 14 us, so 10,000 becomes 714 lines, or 9996 us.
    rig.device.lineTime = 14;
    // The start sends a time and a gain. Run reads both before its first frame, and at() would
    // throw without them.
    rig.Start()->SetAERect({0, 0, 4, 4});
  }

  /// `light` is the brightness after 10 ms at unit gain. Returns the last frame's.
  int Run(double light, int frames) {
    int brightness = 0;
    for (int frame = 0; frame < frames; ++frame) {
      // exchange returns the exposure stored a frame ago and keeps the one the device has now,
      // which makes the delay. 10,000 us at gain 100 come to 1. The sensor saturates at 255, and
      // fractions are cut off.
      brightness = static_cast<int>(std::min(light * std::exchange(exposure_, Time() * Gain() / 1e6), 255.0));
      std::ranges::fill(raw_.samples, static_cast<uint8_t>(brightness));
      rig.Grab(raw_);
    }
    return brightness;
  }

  double Time() { return static_cast<double>(rig.device.sent.at("time")[0]); }
  double Gain() { return static_cast<double>(rig.device.sent.at("gain")[0]); }

  Rig rig{TestModel(ModelFlag::Mono)};

 private:
  double exposure_ = 1;
  Picture<uint8_t> raw_{kFrame};
};

// Each loop meets its lights in turn, so a new light starts from the exposure the last one left.
// The lights keep the target within reach: by gain alone, light 26 needs about 4.6 times, and the
// gain goes up to 5 times.
TEST(AutoExposure, SettlesAndFollowsTheLightUnderEveryPolicy) {
  const struct {
    uint8_t policy;
    uint8_t mains;
    std::vector<double> lights;
  } kCases[] = {
      {kAeTimeFirst, kLightDirect, {40, 900, 1.5, 2.5, 2000, 11}},
      {kAeTimeFirst, kLight50Hz, {70, 1.5, 2.5, 45, 100, 9, 34}},
      {kAeTimeFirst, kLight60Hz, {70, 1.5, 2.5, 45, 100, 9, 34}},
      {kAeTimeOnly, kLightDirect, {40, 900, 5}},
      {kAeGainOnly, kLightDirect, {40, 100, 26}},
      {kAeGainFirst, kLightDirect, {40, 9000, 3000, 2}},
      {kAeGainFirst, kLight50Hz, {40, 100, 26}},
  };
  for (const auto& [policy, mains, lights] : kCases) {
    for (const uint32_t overexposure : {0, 1, 100}) {
      ExposureLoop loop;
      loop.rig->SetAePolicy(policy);
      loop.rig->SetLightFrequency(mains);
      loop.rig->SetOverPolicy(overexposure);
      for (const double light : lights) {
        SCOPED_TRACE(testing::Message() << +policy << " " << +mains << " " << overexposure << " light " << light);
        EXPECT_NEAR(loop.Run(light, 90), kTarget, kThreshold);
        // Once settled, 12 more frames of the same light must bring no further change, or the loop
        // would be hunting.
        const int news = loop.rig.exposureNews;
        loop.Run(light, 12);
        EXPECT_EQ(loop.rig.exposureNews, news) << "it must rest";
        EXPECT_EQ(loop.rig->GetAeConverged(), 1);

        // Light peaks twice in a mains cycle, so there are 100 or 120 periods a second. Steps of
        // 14 us miss a whole period slightly, as 9996 us is 0.9996 of one, hence the tolerance.
        const double periods = loop.Time() * (mains == kLight50Hz ? 100 : 120) / 1e6;
        EXPECT_TRUE(mains == kLightDirect || std::abs(periods - std::round(periods)) < 0.01) << loop.Time();
        EXPECT_TRUE(policy != kAeTimeOnly || loop.Gain() == 100);
        EXPECT_TRUE(policy != kAeGainOnly || loop.Time() == 9996);
        EXPECT_TRUE(loop.Time() <= 350000 && loop.Gain() <= 500);
      }
    }
  }
}

TEST(AutoExposure, OnceEndsWithOneEvent) {
  // Light 0.01 cannot reach the target: the longest time and highest gain, 350,000 us at 500,
  // amount to 175 units and a brightness of 1.75.
  const std::pair<double, uint32_t> kCases[] = {
      {40, ORVEX_EVENT_AUTOEXPO_DONE}, {0.01, ORVEX_EVENT_AUTOEXPO_FAILED}, {1e6, ORVEX_EVENT_AUTOEXPO_FAILED}};
  for (const auto& [light, event] : kCases) {
    ExposureLoop loop;
    loop.rig->SetAutoExpoEnable(kAeOnce);
    loop.Run(light, 90);
    EXPECT_THAT(loop.rig.events, ElementsAre(event)) << light;
    // A search that fails switches itself off just like one that succeeds.
    EXPECT_EQ(loop.rig->Settings()->autoExpoEnable, kAeOff);
  }
}

TEST(AutoExposure, HoldsWithinTheTriggerBandDuringACaptureAndInTriggerMode) {
  ExposureLoop loop;
  // Light 116 is within the threshold and leaves the exposure alone. Light 135 then shows as 134,
  // because 9996 us is 0.9996 of a unit; 14 from the target is inside the band of 20, so nothing
  // moves.
  loop.rig->SetAeThldTrigger(20);
  loop.Run(116, 9);
  EXPECT_EQ(loop.Run(135, 9), 134);
  // Steering now pauses and light 40 stays at 39, which is 39.98 cut off, until it is allowed in
  // trigger mode below.
  loop.rig.device.PutTriggerMode(TriggerMode::Software);
  EXPECT_EQ(loop.Run(40, 9), 39);
  loop.rig->PutAeInTrigger(true);
  EXPECT_NEAR(loop.Run(40, 30), kTarget, kThreshold);
  loop.rig->CalibrateOnce(CalibrationKind::DarkField);
  // The capture holds the exposure that brought light 40 to the target, so half the light gives
  // half the brightness. Steering would have led back to 120.
  EXPECT_NEAR(loop.Run(20, 30), kTarget / 2.0, kThreshold);
}

TEST(AutoExposure, MetersTheRectangleItsPeakOrTheDevicesSums) {
  // The pictures do not react to the exposure, so the verdict depends on which pixels are metered
  // and how.
  const auto convergesOn = [](Rig& rig, auto raw, uint32_t trailerLength = 0) {
    rig->SetExpoTime(10000);
    for (int frame = 0; frame < 3; ++frame) rig.Grab(raw, trailerLength);
    return rig->GetAeConverged() == 1;
  };
  // The rectangle counts from the top of the picture, which is the end of the frame.
  const auto topLeftLit = [](int x, int y) { return x < 10 && y >= kFrame.height - 10 ? kTarget << 4 : 0; };
  // 120 shifted by 4 is 1920, the same level in 12 bits.
  Rig rig;
  rig.Start(PixelFormat::Raw12, RgbMode::Rgb24)->SetAERect({0, 0, 10, 10});
  EXPECT_TRUE(convergesOn(rig, Draw<uint16_t>(topLeftLit)));
  // The 100 lit pixels are now a quarter of 400 and the mean falls to 30. Metering the brightest
  // 25 percent, as set below, finds 120 again.
  rig->SetAERect({0, 0, 20, 20});
  EXPECT_FALSE(convergesOn(rig, Draw<uint16_t>(topLeftLit)));
  rig->SetAePercent(25);
  EXPECT_TRUE(convergesOn(rig, Draw<uint16_t>(topLeftLit)));

  Rig isp(TestModel(ModelFlag::Isp));
  isp.Start()->SetAERect({0, 0, 10, 10});
  // The top ten rows of the picture start at height - 10 in the frame, so the device gets the
  // flipped rectangle.
  EXPECT_THAT(isp.device.sent["ispAeRect"], ElementsAre(0, 10, kFrame.height - 10, 10));
  auto black = Flat(0);
  // Multiplies before it shifts: 100 pixels of 1920 are 192,000. The picture itself is black, so
  // convergence can come from these sums alone.
  constexpr uint64_t kSum = 100 * kTarget << 4;
  AppendTrailer(black, 68, {{0, kSum}, {8, kSum}, {16, kSum}});
  EXPECT_TRUE(convergesOn(isp, black, 68));
}

TEST(AutoExposure, ADeviceThatExposesItselfIsFollowedNotSteered) {
  constexpr uint64_t kValid = 0x1000, kConverged = 0x800, kTooDark = 0x200;
  Rig rig;
  rig.device.capabilities = {Capability::AutoExposure};
  rig.Start()->SetAutoExpoTarget(90);
  EXPECT_THAT(rig.device.sent["aeMode"], ElementsAre(1));
  EXPECT_THAT(rig.device.sent["aeTarget"], ElementsAre(90));
  // Forgets what the start sent, so that the check for silence below covers the four frames.
  rig.device.sent.clear();
  const int news = rig.exposureNews;

  for (const uint64_t status : {uint64_t{0}, kValid | kConverged, kValid | kConverged, kValid | kTooDark}) {
    auto raw = Flat(0);
    // One word holds the time in its upper 32 bits, the gain from bit 16 and the status below.
    // With status 0 the frame still reports its time, but the gain in the settings stays at 100.
    AppendTrailer(raw, 68, {{8, uint64_t{4321} << 32 | 250 << 16 | status}});
    EXPECT_EQ(rig.Grab(raw, 68).info.expoTime, 4321U);
    EXPECT_EQ(rig->Settings()->expoAGain, status ? 250 : 100);
  }
  // Two converged frames in a row raise one event, not two.
  EXPECT_THAT(rig.events, ElementsAre(ORVEX_EVENT_AUTOEXPO_DONE, ORVEX_EVENT_AUTOEXPO_FAILED));
  // The three valid frames repeat one time and gain, so the news comes once.
  EXPECT_EQ(rig.exposureNews, news + 1);
  EXPECT_TRUE(rig.device.sent.empty());
  EXPECT_EQ(rig->SetAutoExpoEnable(kAeOff), S_OK);
  // Switching off sends the time last reported, so the exposure carries on from where the device
  // had it.
  EXPECT_THAT(rig.device.sent["time"], ElementsAre(4321));
}

TEST(Balance, BlackThenWhiteAreMeasuredAndAppliedToTheSameFrame) {
  // Without a parameter AwbOnce works, with wb=rgb AwbInit does, and the other call answers
  // E_NOTIMPL. Both are made each time, yet one report must come.
  for (const std::string parameters : {"", "wb=rgb"}) {
    Model model = TestModel();
    model.wbGains = {300, 256, 280};
    Rig rig(model, parameters);
    BlackOffsets black{};
    rig.Start()->AbbOnce([&](const BlackOffsets& offsets) { black = offsets; });
    EXPECT_EQ(rig.Condition(Card(4, 8, 12)), Flat(0));
    EXPECT_THAT(black, ElementsAre(4, 8, 12));

    int reports = 0;
    EXPECT_EQ(rig->AwbOnce([&](int, int) { ++reports; }), parameters.empty() ? S_OK : E_NOTIMPL);
    EXPECT_EQ(rig->AwbInit([&](const WbGains&) { ++reports; }), parameters.empty() ? E_NOTIMPL : S_OK);
    for (int frame = 0; frame < 2; ++frame) {
      // Less the black offsets, the card is 80, 120 and 60. The outer two must meet the middle one
      // in the very frame that was measured, and still do so in the next.
      auto raw = rig.Condition(Card(84, 128, 72));
      EXPECT_NEAR(raw.At(0, 0), raw.At(1, 0), 2);
      EXPECT_NEAR(raw.At(1, 1), raw.At(1, 0), 2);
    }
    EXPECT_EQ(reports, 1);
    EXPECT_THAT(rig.events, ElementsAre(parameters.empty() ? ORVEX_EVENT_TEMPTINT : ORVEX_EVENT_WB_GAIN));
  }
}

TEST(Balance, RunsContinuouslyByFramesOrByTime) {
  // A negative interval counts frames: 12 / 3 is 4 runs. A positive one counts milliseconds: the
  // frames span 1100 ms, which allows two runs a second apart. Zero means none.
  for (const auto& [interval, runs] : {std::pair{-3, 4}, {1000, 2}, {0, 0}}) {
    Rig rig;
    rig.Start()->SetAwbContinuous(interval);
    for (int frame = 0; frame < 12; ++frame, rig.clock.SleepMs(100)) rig.Condition(Card(80, 120, 60));
    EXPECT_EQ(rig.EventCount(ORVEX_EVENT_TEMPTINT), runs) << interval;
  }
}

TEST(Balance, AnImageProcessorMeasuresAndAppliesWhatItCan) {
  Rig rig(TestModel(ModelFlag::Isp), "wb=rgb");
  rig.device.capabilities = {Capability::BlackBalance};
  rig.Start()->AwbInit({});
  rig->AbbOnce({});
  auto raw = Card(4, 8, 12);
  AppendTrailer(raw, 68, {{24, 5000}, {32, 10000}, {40, 2500}});
  EXPECT_EQ(rig.Condition(raw, {.trailerLength = 68}), raw);
  // With 256 as unit gain, the trailer's sums give 256 x 10,000 / 5000 = 512 and 256 x 10,000 /
  // 2500 = 1024. The picture comes back unchanged because the device applies them.
  EXPECT_THAT(rig.device.sent["ispWb"], ElementsAre(512, 256, 1024));
  EXPECT_THAT(rig.device.sent["ispBb"], ElementsAre(4, 8, 12)) << "its black sums do not fit the trailer";

  rig->SetContrast(-255);
  EXPECT_EQ(rig.device.sent["ispGamma"], FakeDevice::Values(4096, 2048));
  // The curve sits in the device, so the host must not apply the contrast a second time.
  EXPECT_EQ(rig.Process(Flat(10)).At(0, 0), 10);
  rig.cfg.ispEnable = -1;
  rig.Start();
  // With ispEnable at -1, a start resets the device to unit gains and a curve that maps 1234 to
  // itself.
  EXPECT_THAT(rig.device.sent["ispWb"], ElementsAre(256, 256, 256));
  EXPECT_EQ(rig.device.sent["ispGamma"][1234], 1234);
}

}  // namespace
}  // namespace orvex
