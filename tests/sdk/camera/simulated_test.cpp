// The camera object as an application uses it, over the real drivers and simulated USB cameras.
#include <gmock/gmock.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/utf.h"
#include "include/orvex/icam.h"
#include "tests/support/temp_dir.h"
#include "tests/support/usb/camera_test.h"

namespace orvex {
namespace {

/// A precise frame rate, in tenths of a frame a second, times the microseconds of its frame.
constexpr double kRateTimesPeriod = 1e7;

class Simulated : public CameraTest {
 protected:
  static ICam& Interface(OrvexHandle camera) { return *reinterpret_cast<ICam*>(camera); }
  std::string Stored() const { return ";ini=" + PathToUtf8(folder / "camera.ini"); }

  TempDir folder;
};

TEST_F(Simulated, TheGeometryAndDepthChangeWhileItStreams) {
  sim::UsbCamera& device = bus.Attach(kColourCamera);
  OpenCamera camera = Open(device);
  ASSERT_EQ(camera.Start(), S_OK);
  const auto expectSize = [&](int width, int height) {
    const PulledFrame frame = camera.Pull();
    EXPECT_EQ(std::pair(frame.width, frame.height), std::pair(width, height));
    EXPECT_EQ(std::pair(frame.info.width, frame.info.height), std::pair(unsigned(width), unsigned(height)));
    EXPECT_GT(frame.Mean(), 5);
  };
  expectSize(1216, 1018);
  ASSERT_EQ(Orvex_put_Roi(camera, 100, 50, 1000, 800), S_OK);
  expectSize(1000, 800);
  ASSERT_EQ(camera.Put(ORVEX_OPTION_BINNING, ORVEX_BINNING_AVERAGE | 3), S_OK);
  expectSize(332, 266);
  ASSERT_EQ(camera.Put(ORVEX_OPTION_ROTATE, 90), S_OK);
  expectSize(266, 332);
  ASSERT_EQ(camera.Put(ORVEX_OPTION_BITDEPTH, 1), S_OK);
  expectSize(266, 332);
  EXPECT_NE(device.Settings().encoding, sim::Encoding::Byte);

  ASSERT_EQ(camera.Put(ORVEX_OPTION_FACTORY, 0), S_OK);
  expectSize(2448, 2048);
}

TEST_F(Simulated, ThreeTriggersGiveThreeFrames) {
  sim::UsbCamera& device = bus.Attach(kMonoCamera);
  OpenCamera camera = Open(device);
  ASSERT_EQ(camera.Put(ORVEX_OPTION_TRIGGER, ORVEX_TRIGGERMODE_SOFTWARE), S_OK);
  ASSERT_EQ(camera.Put(ORVEX_OPTION_HARDWARE_EVENT, 1), S_OK);
  ASSERT_EQ(camera.Put(ORVEX_OPTION_HARDWARE_EVENT | ORVEX_EVENT_EXPOSURE_START, 1), S_OK);
  ASSERT_EQ(camera.Start(), S_OK);
  const uint32_t before = device.FrameCount();
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Orvex_Trigger(camera, 1), S_OK);
    camera.Pull();
  }
  EXPECT_TRUE(camera.AwaitEvent(ORVEX_EVENT_EXPOSURE_START, 3));
  EXPECT_EQ(device.FrameCount() - before, 3U);

  ASSERT_EQ(camera.Put(ORVEX_OPTION_TRIGGER, ORVEX_TRIGGERMODE_VIDEO), S_OK);
  camera.Pull();
}

// Mdl01 runs at 134.4 fps at 1280 x 1024 and at 257.8 in a quarter of that, as a resolution or as a window; its
// 12-bit frames take twice as long to send.
class PreciseRate : public Simulated {
 protected:
  static constexpr uint16_t kPreciseRateCamera = 0x14E9;
  static constexpr int kWhole = 1344;
  static constexpr int kQuarter = 2578;
  static constexpr int kWhole12 = 715;
  static constexpr int kQuarter12 = 1371;
  static constexpr int kSame = -1;

  struct Step {
    const char* change;
    int rate;  ///< Tenths of a frame per second.
    int rateWithSettings = kSame;
  };

  /// Makes one change, stopped or streaming, and gives the rate it runs at afterwards.
  int Change(std::optional<OpenCamera>& camera, sim::UsbCamera& device, std::string_view change, bool stopped,
             const std::string& parameters) {
    // The resolution changes only while the camera is stopped. Kept settings are written and read at a new open.
    const bool reopen = change.starts_with("reopen");
    stopped = stopped || reopen || change.starts_with("quarter") || change.starts_with("whole");
    if (stopped) Orvex_Stop(*camera);
    if (reopen) change.remove_prefix(std::string_view("reopen after ").size());
    // "quarter then choose 1344" makes both changes before the camera starts again.
    for (std::string_view rest = change; !rest.empty();) {
      const size_t then = rest.find(" then ");
      const std::string_view one = rest.substr(0, then);
      rest = then == std::string_view::npos ? std::string_view() : rest.substr(then + 6);
      HRESULT result = E_FAIL;
      if (one == "quarter") result = Orvex_put_eSize(*camera, 1);
      if (one == "whole") result = Orvex_put_eSize(*camera, 0);
      if (one == "12-bit") result = camera->Put(ORVEX_OPTION_BITDEPTH, 1);
      if (one == "8-bit") result = camera->Put(ORVEX_OPTION_BITDEPTH, 0);
      if (one == "window") result = Orvex_put_Roi(*camera, 0, 0, 640, 512);
      if (one == "no window") result = Orvex_put_Roi(*camera, 0, 0, 0, 0);
      if (one.starts_with("bandwidth ")) {
        result = camera->Put(ORVEX_OPTION_BANDWIDTH, std::stoi(std::string(one.substr(10))));
      }
      if (one.starts_with("speed ")) result = Orvex_put_Speed(*camera, std::stoi(std::string(one.substr(6))));
      if (one.starts_with("choose ")) {
        // A choice is taken even where it is the rate that the last mode ran at and the option still shows.
        result = camera->Put(ORVEX_OPTION_PRECISE_FRAMERATE, std::stoi(std::string(one.substr(7))));
        EXPECT_EQ(result, S_OK) << one;
      }
      EXPECT_TRUE(SUCCEEDED(result)) << one;
    }
    // Read back as it is, the rate is not 0: a preset saved now holds it. While streaming it is the rate in force.
    const int meanwhile = camera->Get(ORVEX_OPTION_PRECISE_FRAMERATE);
    EXPECT_GT(meanwhile, 0) << change;
    if (!stopped) {
      EXPECT_EQ(camera->Put(ORVEX_OPTION_PRECISE_FRAMERATE, meanwhile), S_FALSE) << change << ", " << meanwhile;
    }
    if (reopen && !parameters.empty()) {
      unsigned resolution = 0;
      Orvex_get_eSize(*camera, &resolution);
      EXPECT_EQ(camera->Put(ORVEX_OPTION_DUMP_CFG, -1), S_OK);
      camera.reset();
      camera.emplace(bus.IdOf(device) + parameters, OpenCamera::Preset::Quick);
      EXPECT_EQ(Orvex_put_eSize(*camera, resolution), S_OK);
    }
    if (stopped) {
      EXPECT_EQ(camera->Start(), S_OK);
    }
    camera->PullFresh(device, 8);
    const int rate = camera->Get(ORVEX_OPTION_PRECISE_FRAMERATE);
    EXPECT_NEAR(device.Settings().periodUs, kRateTimesPeriod / rate, 1) << change;
    EXPECT_GE(camera->Get(ORVEX_OPTION_MAX_PRECISE_FRAMERATE), rate) << change;
    return rate;
  }

  /// Opens the camera at `resolution`, with and without settings, and makes each change in turn, stopped or not.
  void Walk(const std::vector<Step>& steps, unsigned resolution = 0) {
    for (const bool stored : {false, true}) {
      for (const bool stopped : {false, true}) {
        SCOPED_TRACE(std::string(stored ? "with a settings file, " : "without one, ") +
                     (stopped ? "changed while stopped" : "changed while streaming"));
        TempDir own;
        sim::UsbCamera& device = bus.Attach(kPreciseRateCamera);
        const std::string parameters = stored ? ";ini=" + PathToUtf8(own / "camera.ini") : "";
        std::optional<OpenCamera> camera;
        camera.emplace(bus.IdOf(device) + parameters, OpenCamera::Preset::Quick);
        ASSERT_EQ(Orvex_put_eSize(*camera, resolution), S_OK);
        ASSERT_EQ(camera->Start(), S_OK);
        camera->PullFresh(device, 8);
        ASSERT_EQ(camera->Get(ORVEX_OPTION_PRECISE_FRAMERATE), resolution == 0 ? kWhole : kQuarter);
        for (const Step& step : steps) {
          const int rate = Change(camera, device, step.change, stopped, parameters);
          EXPECT_EQ(rate, stored && step.rateWithSettings != kSame ? step.rateWithSettings : step.rate) << step.change;
        }
      }
    }
  }
};

TEST_F(PreciseRate, ARateNobodyChoseIsEachModesFastest) {
  Walk({{"quarter", kQuarter},
        {"whole", kWhole},
        {"12-bit", kWhole12},
        {"8-bit", kWhole},
        {"window", kQuarter},
        {"no window", kWhole},
        {"quarter", kQuarter},
        {"12-bit", kQuarter12},
        {"8-bit", kQuarter},
        {"whole", kWhole},
        {"window", kQuarter}});
}

TEST_F(PreciseRate, SettingsWrittenAfterAStoppedChangeKeepTheNewModesFastest) {
  // Each change is made while stopped; the settings are written and the camera opened again before it starts. The
  // whole sensor's fastest, written when nobody chose a rate, is no choice when it is read back: a window is faster.
  Walk({{"12-bit", kWhole12},
        {"reopen after 8-bit", kWhole},
        {"reopen after quarter", kQuarter},
        {"reopen after whole", kWhole},
        {"window", kQuarter},
        {"reopen after no window", kWhole}});
}

TEST_F(PreciseRate, AChosenRateIsCutToALowerLimitAndComesBackWhenItRises) {
  // With settings each resolution keeps its own rate, and one that has none runs at its fastest.
  Walk({{"choose 1000", 1000},
        {"quarter", 1000, kQuarter},
        {"12-bit", 1000, kQuarter12},
        {"8-bit", 1000, kQuarter},
        {"whole", 1000},
        {"12-bit", kWhole12},
        {"8-bit", 1000},
        {"window", 1000},
        {"no window", 1000}});
}

TEST_F(PreciseRate, AChosenRateAboveALimitIsNotTakenForTheFastest) {
  Walk({{"choose 2000", 2000},
        {"whole", kWhole},
        {"quarter", 2000},
        {"whole", kWhole},
        {"window", 2000, kQuarter},
        {"no window", kWhole},
        {"window", 2000, kQuarter},
        {"quarter", 2000}},
       1);
}

TEST_F(PreciseRate, TheBandwidthAndSpeedLevelMoveTheLimit) {
  // Half the bandwidth halves the fastest rate; a speed level gives up the chosen rate.
  Walk({{"bandwidth 50", kWhole / 2},
        {"bandwidth 100", kWhole},
        {"choose 1000", 1000},
        {"bandwidth 50", kWhole / 2},
        {"bandwidth 100", 1000},
        {"speed 0", 134},
        {"speed 9", kWhole},
        {"window", kQuarter}});
}

TEST_F(PreciseRate, AChosenRateKeptInTheSettingsOutlastsAChangeOfWindow) {
  Walk({{"choose 1000", 1000},
        {"reopen after no window", 1000},
        {"window", 1000},
        {"no window", 1000},
        {"reopen after window", 1000},
        {"choose 2000", 2000},
        {"reopen after no window", kWhole},
        {"window", 2000}});
}

TEST_F(PreciseRate, AChoiceEqualToTheWholeFramesFastestIsKeptInAWindow) {
  // Opened again in the window it was chosen in, the rate is first fitted to the whole frame, whose fastest it equals.
  Walk({{"window", kQuarter},
        {"choose 1344", kWhole},
        {"reopen after window", kWhole},
        {"no window", kWhole},
        {"window", kWhole}});
}

TEST_F(PreciseRate, TheRateShownAfterAStoppedChangeCanBeChosen) {
  // Until the camera starts, the option shows the rate the last mode ran at; asking for it chooses it.
  Walk({{"quarter then choose 1344", kWhole}, {"whole", kWhole}, {"quarter", kWhole}});
}

TEST_F(PreciseRate, LowNoiseAndOverclockMoveTheLimitWhileStreaming) {
  sim::UsbCamera& device = bus.Attach(0x138A);  // Mdl53
  OpenCamera camera = Open(device);
  ASSERT_EQ(Orvex_put_eSize(camera, 0), S_OK);
  ASSERT_EQ(camera.Start(), S_OK);
  const auto runsAtTheFastest = [&](const char* what) {
    camera.PullFresh(device, 8);
    const int rate = camera.Get(ORVEX_OPTION_PRECISE_FRAMERATE);
    EXPECT_EQ(rate, camera.Get(ORVEX_OPTION_MAX_PRECISE_FRAMERATE)) << what;
    EXPECT_NEAR(device.Settings().periodUs, kRateTimesPeriod / rate, 1) << what;
    return rate;
  };
  const int plain = runsAtTheFastest("at start");
  const int lowNoise = camera.Get(ORVEX_OPTION_LOW_NOISE);
  ASSERT_EQ(camera.Put(ORVEX_OPTION_LOW_NOISE, lowNoise == 0 ? 1 : 0), S_OK);
  EXPECT_NE(runsAtTheFastest("low noise changed"), plain);
  ASSERT_EQ(camera.Put(ORVEX_OPTION_LOW_NOISE, lowNoise), S_OK);
  EXPECT_EQ(runsAtTheFastest("low noise back"), plain);
  ASSERT_EQ(camera.Put(ORVEX_OPTION_OVERCLOCK, camera.Get(ORVEX_OPTION_OVERCLOCK_MAX)), S_OK);
  EXPECT_GT(runsAtTheFastest("overclocked"), plain);
  ASSERT_EQ(camera.Put(ORVEX_OPTION_OVERCLOCK, 0), S_OK);
  EXPECT_EQ(runsAtTheFastest("not overclocked"), plain);
}

TEST_F(PreciseRate, TheFirstStartRunsAtTheFastestThatTheWrittenExposureAllows) {
  // This model's limit follows the exposure written at start, after the rate was first fitted.
  sim::UsbCamera& device = bus.Attach(0x149F);
  OpenCamera camera = Open(device);
  ASSERT_EQ(camera.Start(), S_OK);
  camera.PullFresh(device, 8);
  const int rate = camera.Get(ORVEX_OPTION_PRECISE_FRAMERATE);
  EXPECT_EQ(rate, camera.Get(ORVEX_OPTION_MAX_PRECISE_FRAMERATE));
  // The device's frame lasts whole lines, which comes to the rate within a tenth.
  EXPECT_NEAR(kRateTimesPeriod / device.Settings().periodUs, rate, 1);
}

TEST_F(PreciseRate, APresetSavedBeforeTheFirstStartHoldsNoRate) {
  // No rate is in force before the first start; loaded, the preset's 0 runs at the model's share of the fastest.
  sim::UsbCamera& device = bus.Attach(kPreciseRateCamera);
  OpenCamera camera = Open(device);
  IPreset& presets = *Query<IPreset>(Interface(camera));
  ASSERT_EQ(Orvex_put_eSize(camera, 0), S_OK);
  ASSERT_GE(presets.SaveAs(u"early"), 0);
  std::array<uint8_t, IPreset::kRecordSize> record{};
  ASSERT_EQ(presets.get_Record(presets.get_Count() - 1, record.data()), 0);
  constexpr size_t kRateAt = 476;
  uint32_t saved = 1;
  std::memcpy(&saved, record.data() + kRateAt, sizeof saved);
  EXPECT_EQ(saved, 0U);
  ASSERT_EQ(camera.Start(), S_OK);
  ASSERT_EQ(presets.Load(presets.get_Count() - 1), 0);
  camera.PullFresh(device, 8);
  // Nine tenths of the fastest, in whole tenths of a frame per second: the model's default bandwidth.
  constexpr int kShare = kWhole * 9 / 10;
  EXPECT_EQ(camera.Get(ORVEX_OPTION_PRECISE_FRAMERATE), kShare);
  EXPECT_NEAR(device.Settings().periodUs, kRateTimesPeriod / kShare, 1);
}

TEST_F(PreciseRate, APresetHoldsTheChosenRateOrTheOneInForce) {
  sim::UsbCamera& device = bus.Attach(kPreciseRateCamera);
  OpenCamera camera = Open(device, Stored());
  IPreset& presets = *Query<IPreset>(Interface(camera));
  const auto savedRate = [&](const char16_t* name) {
    EXPECT_GE(presets.SaveAs(name), 0);
    std::array<uint8_t, IPreset::kRecordSize> record{};
    EXPECT_EQ(presets.get_Record(presets.get_Count() - 1, record.data()), 0);
    constexpr size_t kRateAt = 476;
    uint32_t rate = 0;
    std::memcpy(&rate, record.data() + kRateAt, sizeof rate);
    return rate;
  };
  const auto runningRate = [&] {
    camera.PullFresh(device, 8);
    return camera.Get(ORVEX_OPTION_PRECISE_FRAMERATE);
  };

  // Saved after a change made while stopped, nobody having chosen a rate: the one last in force, not 0.
  ASSERT_EQ(Orvex_put_eSize(camera, 0), S_OK);
  ASSERT_EQ(camera.Start(), S_OK);
  EXPECT_EQ(runningRate(), kWhole);
  Orvex_Stop(camera);
  ASSERT_EQ(camera.Put(ORVEX_OPTION_BITDEPTH, 1), S_OK);
  EXPECT_EQ(savedRate(u"stopped"), uint32_t{kWhole});
  ASSERT_EQ(camera.Put(ORVEX_OPTION_BITDEPTH, 0), S_OK);

  // A chosen rate is saved as chosen, though the 12-bit format cuts it.
  ASSERT_EQ(Orvex_put_eSize(camera, 1), S_OK);
  ASSERT_EQ(camera.Start(), S_OK);
  ASSERT_EQ(camera.Put(ORVEX_OPTION_PRECISE_FRAMERATE, 2000), S_OK);
  ASSERT_EQ(camera.Put(ORVEX_OPTION_BITDEPTH, 1), S_OK);
  EXPECT_EQ(runningRate(), kQuarter12);
  EXPECT_EQ(savedRate(u"chosen"), 2000U);
  ASSERT_EQ(camera.Put(ORVEX_OPTION_BITDEPTH, 0), S_OK);
  EXPECT_EQ(runningRate(), 2000);

  // Loaded, each comes back as saved, within the limits of the 12-bit format it brings; not as a share of them.
  ASSERT_EQ(presets.Load(1), 0);
  EXPECT_EQ(runningRate(), kQuarter12);
  ASSERT_EQ(camera.Put(ORVEX_OPTION_BITDEPTH, 0), S_OK);
  EXPECT_EQ(runningRate(), 2000);
  Orvex_Stop(camera);
  ASSERT_EQ(Orvex_put_eSize(camera, 0), S_OK);
  ASSERT_EQ(camera.Start(), S_OK);
  ASSERT_EQ(presets.Load(0), 0);
  EXPECT_EQ(runningRate(), kWhole12);
}

TEST_F(Simulated, ATriggeredFrameKeepsTheExposureInForceUntilATriggerTimeIsGiven) {
  sim::UsbCamera& device = bus.Attach(0x14E9);  // Mdl01, whose exposures reach 60 s
  OpenCamera camera = Open(device);
  IInternal& internal = *Query<IInternal>(Interface(camera));
  ASSERT_EQ(Orvex_put_ExpoTime(camera, 2000), S_OK);
  ASSERT_EQ(camera.Start(), S_OK);
  ASSERT_EQ(camera.Put(ORVEX_OPTION_TRIGGER, ORVEX_TRIGGERMODE_SOFTWARE), S_OK);
  unsigned triggerTime = 0;
  ASSERT_EQ(internal.get_ModeExpoTime(1, &triggerTime), S_OK);
  EXPECT_EQ(triggerTime, 5'000'000U) << "the time kept for triggered frames starts at 5 s";
  ASSERT_EQ(Orvex_Trigger(camera, 1), S_OK);
  camera.Pull(8);
  EXPECT_EQ(device.Settings().exposureUs, 2000);

  ASSERT_EQ(internal.put_ModeExpoTime(1, 3000), S_OK);
  ASSERT_EQ(Orvex_Trigger(camera, 1), S_OK);
  camera.Pull(8);
  EXPECT_EQ(device.Settings().exposureUs, 3000);
  unsigned videoTime = 0;
  ASSERT_EQ(internal.get_ModeExpoTime(0, &videoTime), S_OK);
  EXPECT_EQ(videoTime, 2000U);
}

TEST_F(Simulated, EverythingReturnsAfterTheCameraIsUnplugged) {
  sim::UsbCamera& device = bus.Attach(kMonoCamera);
  OpenCamera camera = Open(device);
  Orvex_put_RealTime(camera, ORVEX_REALTIME_NEWEST);
  ASSERT_EQ(camera.Start(), S_OK);
  camera.Pull();
  device.Unplug();
  ASSERT_TRUE(camera.AwaitEvent(ORVEX_EVENT_DISCONNECTED));
  EXPECT_EQ(Orvex_Pause(camera, 1), S_OK);
  EXPECT_GE(Orvex_Flush(camera), 0);
  EXPECT_TRUE(FAILED(Orvex_put_Roi(camera, 0, 0, 64, 64)));
  EXPECT_EQ(Orvex_Stop(camera), S_OK);
}

TEST_F(Simulated, AChangeThatTheCameraRefusesLeavesTheStreamAsItWas) {
  constexpr uint8_t kWriteRegister = 0x0B;
  constexpr uint8_t kWritePairs = 0xDA;
  const struct {
    const char* change;
    uint8_t refused;
    HRESULT (*make)(OrvexHandle camera);
  } cases[] = {
      {"depth", kWriteRegister, [](OrvexHandle c) { return Orvex_put_Option(c, ORVEX_OPTION_BITDEPTH, 1); }},
      {"region", kWritePairs, [](OrvexHandle c) { return Orvex_put_Roi(c, 16, 16, 64, 48); }},
  };
  for (const auto& [change, refused, make] : cases) {
    SCOPED_TRACE(change);
    sim::UsbCamera& device = bus.Attach(kMonoCamera);
    OpenCamera camera = Open(device);
    ASSERT_EQ(camera.Start(), S_OK);
    const PulledFrame before = camera.Pull(8);
    device.FailRequests([code = refused](const sim::Request& request) {
      return request.code == code ? sim::RequestFault::Stall : sim::RequestFault::None;
    });
    EXPECT_TRUE(FAILED(make(camera)));
    device.FailRequests(nullptr);
    EXPECT_EQ(camera.Get(ORVEX_OPTION_BITDEPTH), 0);
    // The frames must still be read as the camera sends them.
    const PulledFrame after = camera.PullFresh(device, 8);
    EXPECT_EQ(std::tie(after.width, after.height), std::tie(before.width, before.height));
  }
}

TEST_F(Simulated, EepromAreasDoNotOverlap) {
  sim::UsbCamera& device = bus.Attach();
  OpenCamera camera = Open(device);
  ICam& object = Interface(camera);
  const Bytes data{1, 2, 3, 4};
  Bytes read(4);

  EXPECT_EQ(Orvex_write_EEPROM(camera, 8, data.data(), 4), 4);
  EXPECT_EQ(device.Peek(sim::Store::Eeprom, 200, 4), data);
  EXPECT_EQ(Orvex_read_EEPROM(camera, ORVEX_EEPROM_ABSOLUTE | 200, read.data(), 4), 4);
  EXPECT_EQ(read, data);
  EXPECT_EQ(object.read_DeviceData(), Orvex_get_Option(camera, ORVEX_OPTION_EEPROM_SIZE, nullptr) - 192);

  EXPECT_EQ(object.WrEEPROM(116, data.data(), 4), 4);
  EXPECT_EQ(device.Peek(sim::Store::Eeprom, 188, 4), data);
  EXPECT_EQ(object.WrEEPROM(117, data.data(), 4), E_INVALIDARG);
  EXPECT_EQ(object.WrEEPROM(0U - 72, data.data(), 4), E_INVALIDARG) << "a sum that wraps onto the name record";

  EXPECT_EQ(object.set_Name("adoffset", data.data(), 15), E_INVALIDARG);
  EXPECT_GE(object.set_Name("adoffset", data.data(), 2), 0);
  EXPECT_EQ(device.Peek(sim::Store::Eeprom, 72, 8), (Bytes{'$', '1', 'A', 1, 2, '#', '2', 'D'}));
  EXPECT_EQ(object.query_Name("adoffset", read.data(), 2), S_OK);
  EXPECT_EQ(object.query_Name("adoffset", read.data(), 3), E_CRC);
}

TEST_F(Simulated, TheUartCarriesData) {
  OpenCamera camera = Open(bus.Attach(kMonoCamera));
  const Bytes sent{1, 2};
  Bytes read(2);  // The simulated UART is wired to itself.
  ASSERT_EQ(Orvex_IoControl(camera, 0, ORVEX_IO_SET_UART_ENABLE, 1, nullptr), S_OK);
  EXPECT_EQ(Orvex_write_UART(camera, sent.data(), 2), 2);
  EXPECT_EQ(Orvex_read_UART(camera, read.data(), 2), 2);
  EXPECT_EQ(read, sent);
}

TEST_F(Simulated, ARawStillBypassesTheImageProcessorAndVideoResumes) {
  sim::UsbCamera& device = bus.Attach(kIspCamera);
  OpenCamera camera = Open(device);
  Orvex_put_RealTime(camera, ORVEX_REALTIME_NEWEST);
  ASSERT_EQ(camera.Start(), S_OK);
  const double before = camera.PullFresh(device).Mean();

  ASSERT_EQ(Orvex_SnapR(camera, ORVEX_SNAP_VIDEO_SIZE, 1), S_OK);
  ASSERT_TRUE(camera.AwaitEvent(ORVEX_EVENT_STILL_IMAGE));
  Bytes raw(1216 * 1018);
  FrameInfoV4 info{};
  ASSERT_EQ(Orvex_PullImageV4(camera, raw.data(), 1, 0, 0, &info), S_OK);
  EXPECT_EQ(size_t{info.width} * info.height, raw.size());
  EXPECT_NEAR(camera.PullFresh(device).Mean(), before, 1);
}

TEST_F(Simulated, TellsWhoItIs) {
  OpenCamera camera = Open(bus.Attach());
  char text[ORVEX_MAX_TEXT] = {};
  EXPECT_EQ(Orvex_get_SerialNumber(camera, text), S_OK);
  EXPECT_EQ(text, sim::SerialNumberOf(1));
  EXPECT_EQ(Orvex_get_ProductionDate(camera, text), S_OK);
  EXPECT_STREQ(text, "20260120");
  EXPECT_EQ(Orvex_get_FpgaVersion(camera, text), S_OK);
  EXPECT_THAT(text, testing::HasSubstr("."));
  EXPECT_EQ(Interface(camera).query_Capability("issupportgain"), 1);
  EXPECT_EQ(Interface(camera).query_Capability("voltagebiasdef"), E_NOTIMPL);
  EXPECT_EQ(Interface(camera).query_Capability("unheard of"), E_INVALIDARG);
}

TEST_F(Simulated, IoLinesAreCheckedAndComeBackAtTheNextOpen) {
  sim::UsbCamera& device = bus.Attach(kMonoCamera);
  {
    OpenCamera camera = Open(device, Stored());
    const std::tuple<unsigned, unsigned, int, HRESULT> cases[] = {
        {0, ORVEX_IO_SET_TRIGGER_DELAY, 6'000'000, E_INVALIDARG}, {4, ORVEX_IO_SET_TRIGGER_DELAY, 100, S_OK},
        {4, ORVEX_IO_SET_TRIGGER_SOURCE, 1, E_INVALIDARG},        {0, ORVEX_IO_GET_FORMAT, 0, E_POINTER},
        {2, ORVEX_IO_SET_BURST_COUNTER, 0, E_INVALIDARG},         {2, ORVEX_IO_SET_BURST_COUNTER, 5, S_OK},
    };
    for (const auto& [line, type, value, result] : cases) {
      EXPECT_EQ(Orvex_IoControl(camera, line, type, value, nullptr), result) << line << " " << type;
    }
    ASSERT_EQ(camera.Put(ORVEX_OPTION_DUMP_CFG, -1), S_OK);
  }
  device.Unplug();
  device.Plug();
  OpenCamera camera = Open(device, Stored());
  int burst = 0;
  EXPECT_EQ(Orvex_IoControl(camera, 0, ORVEX_IO_GET_BURST_COUNTER, 0, &burst), S_OK);
  EXPECT_EQ(burst, 5);
}

TEST_F(Simulated, APresetBringsItsSettingsAndFormatBackIntoARunningStream) {
  OpenCamera camera = Open(bus.Attach(kColourCamera), Stored());
  IPreset& presets = *Query<IPreset>(Interface(camera));
  camera.Put(ORVEX_OPTION_BITDEPTH, 1);
  Orvex_put_Gamma(camera, 140);
  ASSERT_EQ(presets.SaveAs(u"deep"), 0);
  EXPECT_EQ(presets.SaveAs(u"deep"), -3);
  EXPECT_EQ(presets.SaveAs(u""), -2);

  camera.Put(ORVEX_OPTION_BITDEPTH, 0);
  Orvex_put_Gamma(camera, 100);
  ASSERT_EQ(camera.Start(), S_OK);
  EXPECT_EQ(presets.Load(1), -1);
  ASSERT_EQ(presets.Load(0), 0);
  int gamma = 0;
  Orvex_get_Gamma(camera, &gamma);
  EXPECT_EQ(gamma, 140);
  EXPECT_EQ(camera.Get(ORVEX_OPTION_BITDEPTH), 1);
  EXPECT_GT(camera.Pull().Mean(), 5);
}

TEST_F(Simulated, ADarkFieldIsCapturedExportedAndImported) {
  OpenCamera camera = Open(bus.Attach(kMonoCamera));
  const std::filesystem::path file = folder / "dark.dfc";
  Orvex_put_RealTime(camera, ORVEX_REALTIME_NEWEST);
  ASSERT_EQ(Orvex_put_Roi(camera, 0, 0, 128, 64), S_OK);
  EXPECT_EQ(Orvex_DfcOnce(camera), E_UNEXPECTED);
  ASSERT_EQ(camera.Start(), S_OK);
  ASSERT_EQ(Orvex_DfcOnce(camera), S_OK);
  const auto status = [&] { return camera.Get(ORVEX_OPTION_DFC) & 0xFF; };
  ASSERT_TRUE(camera.AwaitEvent(ORVEX_EVENT_DFC));
  ASSERT_TRUE(Eventually([&] { return status() != 0; }));
  ASSERT_EQ(Orvex_DfcExport(camera, file.c_str()), S_OK);

  ASSERT_EQ(Orvex_put_Roi(camera, 0, 0, 64, 64), S_OK);
  EXPECT_EQ(status(), 0) << "the table was made for another window";
  EXPECT_TRUE(FAILED(Orvex_DfcImport(camera, file.c_str())));
  ASSERT_EQ(Orvex_put_Roi(camera, 0, 0, 128, 64), S_OK);
  EXPECT_EQ(Orvex_DfcImport(camera, file.c_str()), S_OK);
  EXPECT_NE(status(), 0);
}

// The pipeline takes only the frames that the board marks as taken behind its shutter.
TEST_F(Simulated, ADarkFieldOnACameraWithAShutterIsTakenBehindIt) {
  constexpr uint16_t kShutterAndMarks = 0x1592;  // Mdl64
  sim::UsbCamera& device = bus.Attach(kShutterAndMarks);
  OpenCamera camera = Open(device);
  Orvex_put_RealTime(camera, ORVEX_REALTIME_NEWEST);
  ASSERT_EQ(camera.Start(), S_OK);
  const PulledFrame lit = camera.PullFresh(device);
  EXPECT_EQ(lit.info.flag & ORVEX_FRAMEINFO_DEVICE_MARK, 0u);

  ASSERT_EQ(camera.Put(ORVEX_OPTION_MECHANICAL_SHUTTER, 1), S_OK);
  const PulledFrame dark = camera.PullFresh(device);
  EXPECT_NE(dark.info.flag & ORVEX_FRAMEINFO_DEVICE_MARK, 0u);
  EXPECT_LT(dark.Mean(), lit.Mean() / 4);
  ASSERT_EQ(Orvex_DfcOnce(camera), S_OK);
  EXPECT_TRUE(camera.AwaitEvent(ORVEX_EVENT_DFC));
  EXPECT_TRUE(Eventually([&] { return (camera.Get(ORVEX_OPTION_DFC) & 0xFF) != 0; }));
}

}  // namespace
}  // namespace orvex
