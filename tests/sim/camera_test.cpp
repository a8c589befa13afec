#include <gmock/gmock.h>

#include "tests/sim/host.h"

namespace orvex::sim {
namespace {

using testing::ElementsAre;

constexpr int kFullScale = 4095;
constexpr size_t kWidth = 64;
constexpr size_t kPixels = kWidth * 32;

TEST(UsbCamera, BrightnessFollowsExposureGainDepthAndTheSequencer) {
  Host host;
  host.camera->SetScene(FlatScene(Grey(0.4F)));
  host.Start();
  const double base = 0.4 * kFullScale * 1000 / kSaturatingExposureUs;
  EXPECT_NEAR(Sample(host.Message(), 0), base, 1);
  host.Write({{kRegExposureOffset, 500 * 50}});
  EXPECT_NEAR(Sample(host.Message(), 0), 1.5 * base, 1);
  host.Write({{kRegExposureOffset, 0}, {0x1004, 0x0400 | 120}});  // 12 dB
  EXPECT_NEAR(Sample(host.Message(), 0), 3.981 * base, 1);

  host.Write({{kRegSequencerStep, 0}, {kRegStepExposureLow, 25000}, {kRegStepGain, 1}});
  host.Write({{kRegSequencerStep, 1}, {kRegStepExposureLow, 50000}, {kRegStepGain, 61}});
  host.Write({{kRegSequencerLastStep, 1}, {kRegSequencerOn, 1}});
  for (const double factor : {0.5, 1.995, 0.5}) EXPECT_NEAR(Sample(host.Message(), 0), factor * base, 1);

  host.Write({{kRegSequencerOn, 0}, {kRegDeepSamples, 0}, {kRegExposureMiddle, 0xFFFF}});
  const Bytes saturated = host.Message();
  EXPECT_EQ(saturated.size(), kPixels + kTrailerLength);
  EXPECT_EQ(saturated.front(), 255);
}

TEST(UsbCamera, AWindowShowsItsPartOfTheSceneBottomRowFirst) {
  // Each scene makes a sample's value its own column, or its own row from the top.
  const Scene columns = [](const Spot& spot) { return Grey((spot.x - 0.5F) / kFullScale); };
  const Scene rows = [](const Spot& spot) { return Grey((spot.y - 0.5F) / kFullScale); };
  Host host;
  host.Start({0, 0, 64, 32}, 4000);
  host.Write({{kRegMode, 0}, {0x1005, 0x1020}, {0x1005, 0x1103}, {0x1005, 0x1264}, {0x1005, 0x1300}});
  host.camera->SetScene(columns);
  EXPECT_EQ(Sample(host.Message(), 0), 800);
  EXPECT_EQ(Sample(host.Message(), kPixels - 1), 863);
  host.camera->SetScene(rows);
  EXPECT_EQ(Sample(host.Message(), 0), 131);
  EXPECT_EQ(Sample(host.Message(), kPixels - 1), 100);

  host.Write({{0x1005, 0x1308}});
  EXPECT_EQ(host.Drain(), 0) << "the window has left the sensor";
}

TEST(UsbCamera, SendsFramesOnlyWhileEverythingLetsIt) {
  const std::pair<RegisterWrite, RegisterWrite> kGates[] = {
      {{kRegHold, 1}, {kRegHold, 0}},
      {{kRegFirstSensorPort, 0x0001}, {kRegFirstSensorPort, 0x0000}},
      {{kRegTriggerMode, 1}, {kRegTriggerMode, 0}},
  };
  Host host;
  host.Start();
  for (const auto& [shut, open] : kGates) {
    host.Write({shut});
    EXPECT_EQ(host.Drain(), 0) << shut;
    host.Write({open});
    EXPECT_EQ(host.Drain(), 10) << open;
  }
  host.Out(kReqPause, 1, 1);
  EXPECT_EQ(host.Drain(), 0);
  host.Write({{kRegTriggerMode, 1}});
  host.Out(kReqStop);
  EXPECT_EQ(host.Drain(), 0);
  host.Out(kReqStart);
  EXPECT_EQ(host.Drain(), 10) << "a stop ends the pause and the trigger mode";
}

TEST(UsbCamera, TriggersReleaseBurstsThatAFlushDrops) {
  Host host;
  host.Start();
  const auto pulse = [&] {
    host.Write({{kRegSoftwareTrigger, 0}, {kRegSoftwareTrigger, 1}, {kRegSoftwareTrigger, 1}});
  };
  host.Write({{kRegTriggerMode, 1}, {kRegBurstCount, 3}});
  pulse();
  EXPECT_EQ(host.Drain(), 3);
  host.camera->PulseInput(0);
  EXPECT_EQ(host.Drain(), 0) << "the source is software";

  host.Write({{kRegTriggerSource, 1}});
  pulse();
  host.camera->PulseInput(2);
  EXPECT_EQ(host.Drain(), 3) << "only the line counts";
  EXPECT_EQ(host.camera->Register(kRegInputPulses + 1), 1);

  host.Write({{kRegTriggerMix, 1}, {kRegBurstCount, FrameTimer::kEndless}});
  pulse();
  EXPECT_EQ(host.Drain(), 10);
  host.Out(kReqFlush);
  EXPECT_EQ(host.Drain(), 0);
}

TEST(UsbCamera, KeepsItsFramePeriodAndStampsEachFrame) {
  constexpr int kPeriodTicks = 20'000 * 50;
  Host host(kMono, {});
  host.Write({{kRegPeriodHigh, kPeriodTicks >> 16}, {kRegPeriodLow, kPeriodTicks & 0xFFFF}});
  const TimePoint start = Now();
  host.Start();
  uint64_t earliestUs = 0;
  for (uint32_t sequence = 0; sequence < 4; ++sequence) {
    const Bytes frame = host.Message();
    const uint64_t stampUs = LoadLe<uint64_t>(&frame.at(2 * kPixels + 56)) / 100;
    EXPECT_EQ(LoadLe<uint32_t>(&frame.at(2 * kPixels + 48)), sequence);
    EXPECT_GE(stampUs, earliestUs);
    earliestUs = stampUs + 19'999;
  }
  EXPECT_GE(Now() - start, std::chrono::milliseconds(60));
}

TEST(UsbCamera, ItsImageProcessorRestoresTheSceneColourAndReportsSumsFromBeforeTheGains) {
  Host host(kWithIsp);
  host.camera->SetScene(FlatScene({0.6F, 0.3F, 0.1F}));
  host.Start({0, 0, 64, 32}, 4000);
  const Bytes raw = host.Message();

  host.Write({{kRegIspOn, 1}, {kRegIspGainsOn, 1}, {kRegIspMatrixOn, 1}, {0xD400, 448}, {0xD600, 256}, {0xD800, 493}});
  for (uint16_t address = kRegIspMatrix; const int value : {1536, -414, -99, -311, 1697, -363, 145, -688, 1566}) {
    host.Write({{std::exchange(address, address + kIspRegisterStep), static_cast<uint16_t>(value)}});
  }
  host.Write({{0x3200, 2}, {0x3400, 4}, {0x3600, 4}, {0x3800, 10}});
  const Bytes developed = host.Message();
  EXPECT_NEAR(Sample(developed, 0), 0.6 * kFullScale, 5);
  EXPECT_NEAR(Sample(developed, 1), 0.3 * kFullScale, 5);
  EXPECT_NEAR(Sample(developed, kWidth + 1), 0.1 * kFullScale, 5);
  const auto whiteSum = [&](size_t channel) { return LoadLe<int64_t>(&developed.at(2 * kPixels + 24 + 8 * channel)); };
  EXPECT_EQ(whiteSum(kRed), 16 * 10 * Sample(raw, 0));
  EXPECT_EQ(whiteSum(kBlue), 16 * 10 * Sample(raw, kWidth + 1));

  host.Out(kReqWriteTable, 0, 0x2400, Bytes(2048, 0x01));  // Entries 1024 to 2047.
  host.Write({{kRegIspGammaOn, 1}});
  const Bytes toned = host.Message();
  EXPECT_THAT((std::array{Sample(toned, 0), Sample(toned, 1)}), ElementsAre(Sample(developed, 0), 0x0101));
}

}  // namespace
}  // namespace orvex::sim
