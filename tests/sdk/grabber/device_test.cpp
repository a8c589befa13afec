/*
 * Checks how a grabber device turns settings into the names, tables and register writes that
 * producers expect. The first tests run free functions over tables of cases. The later ones build
 * a MemoryGrabber over two Registers objects, one for the camera and one for the grabber, call an
 * operation on it and look at what the registers then hold. The XML descriptions give each feature
 * its address, so the expected addresses come from there.
 */
#include <gtest/gtest.h>

#include "sdk/grabber/grabber_device.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "sdk/base/implcfg.h"

namespace orvex::grabber {
namespace {

TEST(GrabberDevice, PixelFormatNamesFollowFormatAndMosaic) {
  // The mosaic gives the prefix, the format the sample width and the Packed suffix: Raw10Pack with
  // kBayerBggr is BayerBG10Packed. Hdr12Hl keeps its name with or without a mosaic.
  const struct {
    PixelFormat format;
    uint8_t bayer;
    std::string_view name;
  } kCases[] = {
      {PixelFormat::Raw14, kBayerRggb, "BayerRG14"},
      {PixelFormat::Raw8, kBayerGbrg, "BayerGB8"},
      {PixelFormat::Raw10, kBayerGrbg, "BayerGR10"},
      {PixelFormat::Raw12Pack, kBayerNone, "Mono12Packed"},
      {PixelFormat::Raw10Pack, kBayerBggr, "BayerBG10Packed"},
      {PixelFormat::Hdr12Hl, kBayerRggb, "HDR12HL"},
      {PixelFormat::Hdr12Hl, kBayerNone, "HDR12HL"},
      {PixelFormat::Raw16, kBayerNone, "Mono16"},
      // Formats without a name match no entry, so that the write that needs one fails.
      {PixelFormat::Rgb888, kBayerNone, ""},
      {PixelFormat::Raw11, kBayerRggb, ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(PixelFormatName(c.format, c.bayer), c.name) << static_cast<int>(c.format) << "/" << int{c.bayer};
  }
}

TEST(GrabberDevice, ConversionGainEntryFollowsTheModelFlags) {
  // The mode alone does not decide the entry: 2 is HDR with bit 35 set and MCG with bit 26 set.
  // With neither flag even mode 0 has no entry.
  constexpr uint64_t kHdr = uint64_t{1} << 35, kThreeLevels = uint64_t{1} << 26;
  const struct {
    uint8_t mode;
    uint64_t flags;
    std::string_view entry;
  } kCases[] = {
      {0, kHdr, "LCG"},         {1, kThreeLevels, "HCG"},        {2, kHdr, "HDR"},
      {2, kThreeLevels, "MCG"}, {7, kHdr | kThreeLevels, "HDR"}, {0, 0, ""},  // no conversion gain at all
  };
  for (const auto& c : kCases) EXPECT_EQ(ConversionGainEntry(c.mode, c.flags), c.entry) << int{c.mode};
}

TEST(GrabberDevice, ColourMatrixIsScaledAndCutTowardZero) {
  const double matrix[9] = {1.0, -0.5, 0.0, 2.5, -1.0, 0.999, 64.0, -0.0009, 1e30};
  const std::array<uint8_t, 18> block = ColourMatrixBlock(matrix);
  // The scale is 1023: 2.5 gives 2557.5 and is cut to 2557, and -0.5 gives -511.5, cut to -511.
  // 64.0 gives 65472, which does not fit a signed 16-bit element and keeps its low 16 bits, -64.
  // 1e30 is stored as 0.
  const int16_t expected[9] = {1023, -511, 0, 2557, -1023, 1021, static_cast<int16_t>(65472), 0, 0};
  for (size_t i = 0; i < 9; ++i) {
    // Each element is stored low byte first; the cast brings back the sign.
    const auto element = static_cast<int16_t>(block[i * 2] | block[i * 2 + 1] << 8);
    EXPECT_EQ(element, expected[i]) << i;
  }
}

TEST(GrabberDevice, GammaTableAndTapConfigurationSizes) {
  // A table has one entry per sample value: 256 single bytes at 8 bits, but 4096 entries of two
  // bytes at 12 bits.
  EXPECT_EQ(GammaTableBytes(8), 256u);
  EXPECT_EQ(GammaTableBytes(12), 8192u);
  EXPECT_EQ(GammaTableBytes(1), 2u);
  // The top two hex digits multiply to the number of taps: 0x23000000 is 2 times 3, or 6T. The
  // prefix goes with the total bits: 10 and 24 are BASE, 32 and 48 MEDIUM, 60 FULL and 96 DECA, so
  // six taps are MEDIUM at 8 bits and FULL at 10.
  const struct {
    uint32_t tap;
    int bits;
    std::string_view text;
  } kCases[] = {
      {0x22000000, 8, "MEDIUM_4T8"},   {0x18000000, 12, "DECA_8T12"}, {0x11000000, 10, "BASE_1T10"},
      {0x23000000, 10, "FULL_6T10"},   {0x23000000, 8, "MEDIUM_6T8"}, {0x13000000, 8, "BASE_3T8"},
      {0x12000000, 16, "MEDIUM_2T16"},
  };
  for (const auto& c : kCases) EXPECT_EQ(TapConfiguration(c.tap, c.bits), c.text) << std::hex << c.tap;
}

/// Register space in memory, as a port reaches it.
struct Registers {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(0x40000);
  uint64_t largest = 0;  ///< The most bytes that one transfer moved.
  TLPort Port(bool write) {
    // The port keeps a pointer to this object, so the Registers must stay in place while the port
    // is in use.
    return [this, write](uint64_t address, void* data, uint64_t* size) {
      // A transfer that would run past the end is refused whole, before largest is updated or a
      // byte moves.
      if (address + *size > bytes.size()) return E_INVALIDARG;
      largest = std::max(largest, *size);
      if (write) {
        std::memcpy(bytes.data() + address, data, *size);
      } else {
        std::memcpy(data, bytes.data() + address, *size);
      }
      return S_OK;
    };
  }
  void Put(uint64_t address, uint32_t value) { std::memcpy(bytes.data() + address, &value, sizeof value); }
  uint32_t At(uint64_t address) const {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + address, sizeof value);
    return value;
  }
};

// MemoryCamera fills in the names and the sensor sizes; the other registers start at zero and are
// set by the tests that use them. The values of the tap entries carry the geometry in their top
// byte, 0x12 for 1X2 and 0x22 for 2X2.
constexpr char kMemoryCamera[] = R"(<RegisterDescription>
    <StringReg Name="ClsName"><Address>0x100</Address><Length>16</Length></StringReg>
    <StringReg Name="DeviceModelName"><Address>0x200</Address><Length>16</Length></StringReg>
    <IntReg Name="SensorWidth"><Address>0x300</Address></IntReg>
    <IntReg Name="SensorHeight"><Address>0x304</Address></IntReg>
    <Enumeration Name="SensorType"><EnumEntry Name="CMOS"><Value>0</Value></EnumEntry></Enumeration>
    <Enumeration Name="PixelFormat"><EnumEntry Name="Mono8"><Value>0</Value></EnumEntry></Enumeration>
    <IntReg Name="CDS"><Address>0x500</Address></IntReg>
    <Enumeration Name="FlashZoneSelector"><Address>0x600</Address>
      <EnumEntry Name="User"><Value>1</Value></EnumEntry>
    </Enumeration>
    <IntReg Name="FlashZoneSize"><Address>0x610</Address></IntReg>
    <IntReg Name="FlashZoneAddress"><Address>0x620</Address></IntReg>
    <Enumeration Name="DeviceTapGeometry"><Address>0x400</Address>
      <EnumEntry Name="Geometry_1X2_1Y"><Value>0x12000000</Value></EnumEntry>
      <EnumEntry Name="Geometry_2X2_1Y"><Value>0x22000000</Value></EnumEntry>
    </Enumeration>
  </RegisterDescription>)";

// The names match those of the camera but the values, 7 and 9, do not, so a camera value copied
// straight to the grabber would be noticed.
constexpr char kTapGrabber[] = R"(<RegisterDescription>
    <Enumeration Name="DeviceTapGeometry"><Address>0x20</Address>
      <EnumEntry Name="Geometry_2X2_1Y"><Value>7</Value></EnumEntry>
      <EnumEntry Name="Geometry_1X2_1Y"><Value>9</Value></EnumEntry>
    </Enumeration>
  </RegisterDescription>)";

/// The description of a 512 by 512 camera whose registers are `registers`.
std::shared_ptr<TLCamXml> MemoryCamera(Registers& registers) {
  std::memcpy(&registers.bytes[0x100], "SIMTAP", 6);
  std::memcpy(&registers.bytes[0x200], "Tap Camera", 10);
  // The sizes are little-endian, so a 2 in the second byte makes 0x200, or 512.
  registers.bytes[0x301] = 2;
  registers.bytes[0x305] = 2;
  return std::make_shared<TLCamXml>(kMemoryCamera, registers.Port(false));
}

/// A grabber camera whose camera and grabber registers are memory, behind a producer of the given file name.
class MemoryGrabber final : public GrabberDevice {
 public:
  // The base class is constructed first, so camera->model() is read before camera is moved into
  // camera_.
  MemoryGrabber(std::shared_ptr<TLCamXml> camera, Registers& cameraRegisters, Registers& grabberRegisters,
                const char* producer, Clock& clock, std::string_view grabberXml = kTapGrabber,
                const TLTypeMap& grabberTypes = GrabberFeatureTypes())
      : GrabberDevice(camera->model(), config_, clock),
        camera_(std::move(camera)),
        grabber_(std::make_shared<TLXml>(grabberXml, grabberTypes)),
        vendor_(producer),
        cameraRegisters_(cameraRegisters),
        grabberRegisters_(grabberRegisters) {}

  using GrabberDevice::WriteTapGeometry;

 private:
  // The remote ports reach the camera's registers and the device ports the grabber's, which lets a
  // test tell where a write went.
  TLPort RemoteRead() const override { return cameraRegisters_.Port(false); }
  TLPort RemoteWrite() const override { return cameraRegisters_.Port(true); }
  TLPort DeviceRead() const override { return grabberRegisters_.Port(false); }
  TLPort DeviceWrite() const override { return grabberRegisters_.Port(true); }
  std::shared_ptr<TLCamXml> Description() const override { return camera_; }
  std::shared_ptr<TLXml> GrabberMap() const override { return grabber_; }
  const VendorFlags& Vendor() const override { return vendor_; }
  bool Streaming() const override { return false; }
  bool Opened() const override { return true; }

  // Static because the base class takes it in its constructor, which runs before the ordinary
  // members of this class exist.
  static inline Implcfg config_{Model{}};
  std::shared_ptr<TLCamXml> camera_;
  std::shared_ptr<TLXml> grabber_;
  VendorFlags vendor_;
  // Both register spaces belong to the test and must outlive the device.
  Registers& cameraRegisters_;
  Registers& grabberRegisters_;
};

/// What a device asks of the pipeline: here only the settings, which the test chooses.
struct SettingsHost final : DeviceHost {
  DeviceSettings Settings() const override { return settings; }
  uint8_t ResolutionIndex() const override { return 0; }
  void SetResolutionIndex(uint8_t) override {}
  HRESULT InitPipeLineStep1(uint8_t) override { return S_OK; }
  HRESULT CallExpoTime() override { return S_OK; }
  HRESULT CallExpoGain() override { return S_OK; }
  HRESULT CallExpoBoth() override { return S_OK; }
  HRESULT PSetExpoTime(uint32_t) override { return S_OK; }
  HRESULT tSetSpeed(uint16_t, bool) override { return S_OK; }
  HRESULT SetPrecise(uint32_t) override { return S_OK; }
  void SetVoltageBiasDefault(uint16_t) override {}
  void SetDefHdr(uint16_t, uint16_t, uint16_t) override {}
  DeviceSettings settings;
};

// The area entries carry the camera's geometry names without the Geometry_ prefix, and the tap
// entries the names that TapConfiguration makes.
constexpr char kCameraLinkGrabber[] = R"(<RegisterDescription>
    <Enumeration Name="CLTapConfiguration"><Address>0x30</Address>
      <EnumEntry Name="BASE_2T8"><Value>1</Value></EnumEntry>
      <EnumEntry Name="MEDIUM_4T8"><Value>3</Value></EnumEntry>
      <EnumEntry Name="MEDIUM_4T12"><Value>4</Value></EnumEntry>
    </Enumeration>
    <Enumeration Name="SelectAreaGeometry"><Address>0x34</Address>
      <EnumEntry Name="1X2_1Y"><Value>6</Value></EnumEntry>
      <EnumEntry Name="2X2_1Y"><Value>5</Value></EnumEntry>
    </Enumeration>
  </RegisterDescription>)";

TEST(GrabberDevice, TapGeometryReachesTheGrabbersThatNeedIt) {
  Registers cameraRegisters, grabberRegisters;
  const auto camera = MemoryCamera(cameraRegisters);
  ASSERT_EQ(camera->status(), S_OK);
  VirtualClock clock;
  constexpr char kActiveSilicon[] = "TLActiveSilicon_FBD02.cti", kCameraLink[] = "cameralink_gentl.cti";
  const TLTypeMap& grabber = GrabberFeatureTypes();
  const TLTypeMap& cameraLink = ClGrabberFeatureTypes();
  using Written = std::array<std::pair<uint32_t, uint32_t>, 2>;  // register and value
  const struct {
    const char* producer;
    const char* grabberXml;
    const TLTypeMap& types;
    uint32_t tap;
    PixelFormat format;
    HRESULT result;
    // There is room for two registers because Camera Link needs two; the other rows repeat their
    // one register.
    Written written;
  } kCases[] = {
      // The grabber's entry of the same name, whatever its value.
      {kActiveSilicon, kTapGrabber, grabber, 0x12000000, PixelFormat::Raw8, S_OK, {{{0x20, 9}, {0x20, 9}}}},
      {kActiveSilicon, kTapGrabber, grabber, 0x22000000, PixelFormat::Raw8, S_OK, {{{0x20, 7}, {0x20, 7}}}},
      // No entry of the camera's has that value.
      {kActiveSilicon, kTapGrabber, grabber, 0x33000000, PixelFormat::Raw8, E_INVALIDARG, {{{0x20, 0}, {0x20, 0}}}},
      // This producer follows by itself.
      {"MvFGProducerCML.cti", kTapGrabber, grabber, 0x12000000, PixelFormat::Raw8, S_OK, {{{0x20, 0}, {0x20, 0}}}},
      // Camera Link: the configuration of taps and sample width, and the area.
      {kCameraLink, kCameraLinkGrabber, cameraLink, 0x22000000, PixelFormat::Raw8, S_OK, {{{0x30, 3}, {0x34, 5}}}},
      {kCameraLink, kCameraLinkGrabber, cameraLink, 0x22000000, PixelFormat::Raw12, S_OK, {{{0x30, 4}, {0x34, 5}}}},
      {kCameraLink, kCameraLinkGrabber, cameraLink, 0x12000000, PixelFormat::Raw8, S_OK, {{{0x30, 1}, {0x34, 6}}}},
  };
  for (const auto& c : kCases) {
    // This is the camera's DeviceTapGeometry register. The parsed description is shared by the
    // cases, so only the register tells them apart.
    std::memcpy(&cameraRegisters.bytes[0x400], &c.tap, 4);
    // Cleared for each case, so that an expected 0 means that no entry was written.
    grabberRegisters.bytes.assign(grabberRegisters.bytes.size(), 0);
    MemoryGrabber device(camera, cameraRegisters, grabberRegisters, c.producer, clock, c.grabberXml, c.types);
    SettingsHost host;
    // The sample width enters the configuration: 0x22000000 is 4 taps, so Raw8 picks MEDIUM_4T8,
    // value 3, and Raw12 picks MEDIUM_4T12, value 4. The area stays at 5 for both.
    host.settings.pixelFormat = c.format;
    device.AttachHost(host);
    EXPECT_EQ(device.WriteTapGeometry(), c.result) << c.producer << std::hex << " " << c.tap;
    for (const auto& [address, value] : c.written) {
      EXPECT_EQ(grabberRegisters.At(address), value) << c.producer << std::hex << " " << c.tap << " at " << address;
    }
  }
}

TEST(GrabberDevice, CorrelatedSamplingTakesEveryLevel) {
  Registers cameraRegisters, grabberRegisters;
  const auto camera = MemoryCamera(cameraRegisters);
  ASSERT_EQ(camera->status(), S_OK);
  VirtualClock clock;
  MemoryGrabber device(camera, cameraRegisters, grabberRegisters, "MvFGProducerCML.cti", clock);
  // The level itself must reach the register: 3 is not reduced to a plain on.
  ASSERT_EQ(device.bSetCDS(3), S_OK);
  EXPECT_EQ(cameraRegisters.At(0x500), 3u);
}

TEST(GrabberDevice, FlashTransfersGoInPiecesThatASixteenBitCountHolds) {
  // The first argument of bRwcFlash combines the zone, in its top byte, with the operation in its
  // low bits.
  constexpr uint32_t kUserZone = 2u << 24, kRead = 4, kWrite = 5;
  // The zone ends at 0x30000, within the 0x40000 bytes of Registers.
  constexpr uint32_t kZoneBase = 0x10000, kZoneSize = 0x20000, kStart = 0x100;
  Registers cameraRegisters, grabberRegisters;
  const auto camera = MemoryCamera(cameraRegisters);
  ASSERT_EQ(camera->status(), S_OK);
  cameraRegisters.Put(0x614, kZoneSize);  // the user zone is the second: its registers are one increment on
  cameraRegisters.Put(0x624, kZoneBase);
  VirtualClock clock;
  MemoryGrabber device(camera, cameraRegisters, grabberRegisters, "MvFGProducerCML.cti", clock);

  // 0x12345 is 74565 bytes, more than the 65535 that a 16-bit count can hold, so the transfer has
  // to be split.
  std::vector<uint8_t> data(0x12345);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  const auto size = static_cast<uint32_t>(data.size());
  ASSERT_EQ(device.bRwcFlash(kUserZone | kWrite, kStart, size, data.data()), static_cast<int>(size));
  EXPECT_LE(cameraRegisters.largest, 0xFFFFu);
  // Offsets are relative to the zone: the data lands at 0x10000 + 0x100 = 0x10100.
  EXPECT_TRUE(std::equal(data.begin(), data.end(), cameraRegisters.bytes.begin() + kZoneBase + kStart));
  std::vector<uint8_t> back(data.size());
  ASSERT_EQ(device.bRwcFlash(kUserZone | kRead, kStart, size, back.data()), static_cast<int>(size));
  EXPECT_EQ(back, data);
  // Two bytes from the zone's last byte would end one past it.
  EXPECT_EQ(device.bRwcFlash(kUserZone | kWrite, kZoneSize - 1, 2, data.data()), E_INVALIDARG) << "past the zone";
}

}  // namespace
}  // namespace orvex::grabber
