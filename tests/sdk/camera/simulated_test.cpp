// The camera object as an application uses it, over the real drivers and simulated USB cameras.
#include <gmock/gmock.h>

#include "common/utf.h"
#include "include/orvex/icam.h"
#include "tests/support/temp_dir.h"
#include "tests/support/usb/camera_test.h"

namespace orvex {
namespace {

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
