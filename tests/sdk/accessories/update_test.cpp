#include <gmock/gmock.h>

#include <fstream>

#include "include/orvex/helpers.h"

#include "sdk/usb/update/firmware_file.h"
#include "sdk/usb/update/fpga_engine.h"
#include "sdk/usb/update/md5.h"
#include "sim/accessories/accessories.h"
#include "sim/camera/usb_camera.h"
#include "tests/support/temp_dir.h"
#include "tests/support/usb/camera_test.h"

namespace orvex {
namespace {

Bytes Pattern(size_t length, uint8_t seed) {
  Bytes bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 9));
  return bytes;
}

/// A plain body: the manifest, then the images one after the other from byte 1024.
Bytes Body(const std::string& manifest, std::initializer_list<ByteSpan> images = {}) {
  Bytes body(FwPackage::kPayloadStart);
  std::ranges::copy(manifest, body.begin());
  for (const ByteSpan image : images) body.insert(body.end(), image.begin(), image.end());
  return body;
}

/// Writes a firmware file into the folder and gives its path.
std::filesystem::path StoreFwFile(const TempDir& folder, const Bytes& file) {
  std::filesystem::path path = folder / "fw.bin";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
  return path;
}

/// A progress callback that keeps each percentage in the std::vector<int> it is given.
void RecordPercent(int percent, void* context) { static_cast<std::vector<int>*>(context)->push_back(percent); }

/// Updates the device with this id from the file, as an application does.
HRESULT UpdateFrom(const std::string& id, const std::filesystem::path& file, OrvexProgressCallback progress,
                   void* context) {
  const std::string path = file.string();
  return Orvex_Update(std::basic_string<OrvexChar>(id.begin(), id.end()).c_str(),
                      std::basic_string<OrvexChar>(path.begin(), path.end()).c_str(), progress, context);
}

TEST(FirmwareFile, DigestCoversTheStoredBody) {
  EXPECT_EQ(Md5(AsBytes("")), (Md5Digest{0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04, 0xe9, 0x80, 0x09, 0x98, 0xec,
                                         0xf8, 0x42, 0x7e}));
  EXPECT_EQ(
      Md5(AsBytes("The quick brown fox jumps over the lazy dog")),
      (Md5Digest{0x9e, 0x10, 0x7d, 0x9d, 0x37, 0x2b, 0xb6, 0x82, 0x6b, 0xd8, 0x1d, 0x35, 0x42, 0xa4, 0x19, 0xd6}));

  TempDir folder;
  const auto write = [&](const Bytes& file) {
    FwPackage package;
    return ReadFwFile(StoreFwFile(folder, file), package);
  };
  const Bytes image = Pattern(1, 3);
  const Bytes good = MakeFwFile(Body("MODEL X\nFIRMWARE 1.2.3 0 1", {image}));
  ASSERT_EQ(good.size(), 1041U);
  EXPECT_TRUE(write(good));
  Bytes changed = good;
  changed[1040] ^= 1;
  EXPECT_FALSE(write(changed));
  EXPECT_FALSE(write(Bytes(good.begin(), good.end() - 1))) << "1040 bytes are too short";
  EXPECT_FALSE(write({}));
}

TEST(FirmwareFile, ManifestGrammar) {
  struct Case {
    const char* manifest;
    bool accepted;
    FwImage firmware{};
    FwImage sensor{};
  };
  const Case kCases[] = {
      {"MODEL X\nFIRMWARE 1.2.3.4 0 100", true, {0, 100}},
      {"MODEL X FIRMWARE 1.2.3.4 0 100", false},
      {"MODEL X\nFIRMWARE: 1.2.3.4 0 100", false},  // the colon and the space each end a field
      {"MODEL X\nFIRMWARE:1.2.3.4:0:100", true, {0, 100}},
      {"MODEL X\r\nFIRMWARE 1.2.3.4 0 100\r\n", false},
      {"model X\nfirmware\t1.2.3 0 100", true, {0, 100}},
      {"MODEL X\nFIRMWARE 1.2 0 100", false},
      {"MODEL X\nFIRMWARE 1.2.3.4  100", true, {0, 100}},
      {"FIRMWARE 1.2.3.4 0 10\nFIRMWARE 1.2.3.4 10 20", true, {10, 20}},
      {"MODEL X\nSENSOR 0 5000\nFIRMWARE 1.2.3.4 0 100", false},
      {"MODEL X\nFIRMWARE 1.2.3.4 0 100\nSENSOR 0 5000", true, {0, 100}, {0, 0}},
      {"MODEL X\nFIRMWARE 1.2.3.4 -300 1000", false},
      {"MODEL X\nFIRMWARE 1.2.3.4 2147483647 2147483647", false},
      {"MODEL X\nFIRMWARE 1.2.3.4 0 99999999999", false},
      {"MODEL X\n# a comment\n\nSENSOR 100 200", true, {}, {100, 200}},
      {"MODEL X\nSPI\nSENSOR 100 200", false},
      {"MODEL X\nHARDWARE 1.0\nSENSOR 100 200", false},
  };
  for (const Case& c : kCases) {
    const Bytes body = Body(c.manifest, {Pattern(4000, 1)});
    FwPackage package;
    EXPECT_EQ(ParseFwManifest(package, body), c.accepted) << c.manifest;
    if (!c.accepted) continue;
    EXPECT_EQ(package.firmware.offset, c.firmware.offset) << c.manifest;
    EXPECT_EQ(package.firmware.length, c.firmware.length) << c.manifest;
    EXPECT_EQ(package.sensor.offset, c.sensor.offset) << c.manifest;
    EXPECT_EQ(package.sensor.length, c.sensor.length) << c.manifest;
  }

  FwPackage package;
  ASSERT_TRUE(ParseFwManifest(package, Body("MODEL A B\nSPI 1\nGIGE 01\nIIC yes\nMPFSPI 1\nHARDWARE 1.0 2.9\n"
                                            "FPGA 3.7 0 10\nmodel C",
                                            {Pattern(10, 0)})));
  EXPECT_THAT(package.models, testing::ElementsAre("A", "B", "C"));
  EXPECT_TRUE(package.spi && package.mpfSpi);
  EXPECT_FALSE(package.gige || package.iic);
  EXPECT_EQ(std::tie(package.hwMinMajor, package.hwMinMinor, package.hwMaxMajor, package.hwMaxMinor),
            std::make_tuple(1U, 0U, 2U, 9U));
  EXPECT_EQ(std::tie(package.fpgaVersionMajor, package.fpgaVersionMinor), std::make_tuple(3U, 7U));
  EXPECT_FALSE(ParseFwManifest(package, Body("MODEL X\nFPGA 3 0 10", {Pattern(10, 0)})));
}

class Update : public testing::Test {
 protected:
  Update() : updater_(std::make_shared<sim::SimUpdater>()), device(*updater_) { bus.Attach(updater_); }

  HRESULT Run(const Bytes& body, std::vector<int>* reports = nullptr) { return RunFile(MakeFwFile(body), reports); }

  HRESULT RunFile(const Bytes& file, std::vector<int>* reports = nullptr) {
    return UpdateFrom(bus.IdOf(device), StoreFwFile(folder, file), reports ? RecordPercent : nullptr, reports);
  }

  bool HoldsImages() const {
    return device.ControllerFlash(0, firmware.size()) == firmware && device.FpgaFlash(0, fpga.size()) == fpga;
  }

  Bytes firmware = Pattern(3 * 4096 + 1, 11);
  Bytes fpga = Pattern(70000, 5);
  const Bytes body =
      Body("MODEL FwUpdater\nHARDWARE 1.0 2.9\nFPGA 1.2 0 70000\nFIRMWARE 3.1.0 70000 12289", {fpga, firmware});

  SimulatedBus bus;
  TempDir folder;
  std::shared_ptr<sim::SimUpdater> updater_;
  sim::SimUpdater& device;
};

TEST_F(Update, DirectUpdateReachesAHundredPercentAndTheFlashHoldsTheImages) {
  std::vector<int> reports;
  ASSERT_EQ(Run(body, &reports), S_OK);
  EXPECT_TRUE(HoldsImages());
  EXPECT_EQ(device.Reloads(), 1);
  EXPECT_EQ(device.Resets(), 1);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), 100);
  EXPECT_TRUE(std::ranges::is_sorted(reports));
  EXPECT_EQ(reports.front(), 10) << "no sensor image";

  // The last block holds one byte of the image and is padded with erased bytes.
  EXPECT_EQ(device.ControllerFlash(firmware.size(), 4095), Bytes(4095, 0xFF));
}

TEST_F(Update, CorruptTruncatedOrForeignFilesWriteNothing) {
  const Bytes old = Pattern(4096, 99);
  device.Poke(sim::Store::Flash, 0, old);
  Bytes corrupt = MakeFwFile(body);
  corrupt[2000] ^= 0x40;
  const Bytes whole = MakeFwFile(body);
  const Bytes truncated(whole.begin(), whole.end() - 100);
  const Bytes foreign = MakeFwFile(Body("MODEL Mdl37\nFIRMWARE 3.1.0 0 12289", {firmware}));
  const Bytes tooNew = MakeFwFile(Body("MODEL *\nHARDWARE 2.10 3.0\nFIRMWARE 3.1.0 0 12289", {firmware}));
  for (const Bytes* file : std::initializer_list<const Bytes*>{&corrupt, &truncated, &foreign, &tooNew}) {
    EXPECT_EQ(RunFile(*file), E_INVALIDARG);
    EXPECT_EQ(device.ControllerFlash(0, old.size()), old);
  }
  EXPECT_EQ(device.Resets(), 0);
}

TEST_F(Update, EraseFailuresAndUnaddressableImagesStopTheUpdate) {
  // The second sector of the FPGA image.
  device.FailRequests([](const sim::Request& request) {
    return request.code == 0x33 && request.index == 1 ? sim::RequestFault::Stall : sim::RequestFault::None;
  });
  EXPECT_LT(Run(body), 0);
  EXPECT_EQ(device.Resets(), 0);
  device.FailRequests(nullptr);

  // Past 16 MiB the sector and page numbers would wrap onto the start of the flash.
  const Bytes old = Pattern(4096, 99);
  device.Poke(sim::Store::Flash, 0, old);
  const Bytes huge(16 * 1024 * 1024 + 1, 0x5A);
  bus.Trace().Clear();
  EXPECT_EQ(Run(Body("MODEL *\nFIRMWARE 1.0.0 0 16777217", {huge})), E_INVALIDARG);
  EXPECT_EQ(device.ControllerFlash(0, old.size()), old);
  for (const sim::Request& request : bus.Trace().Requests()) EXPECT_NE(request.code, 0x33) << "nothing is erased";
}

TEST_F(Update, OneBlockWithReadBackThroughTheExport) {
  OpenCamera camera(bus.IdOf(device));
  const Bytes data = Pattern(100, 4);
  bus.Trace().Clear();
  EXPECT_EQ(DllWriteFlashBlock(camera, 0, 255, data.data(), 100, 16, 4096), S_OK);
  EXPECT_EQ(device.ControllerFlash(16 * 256, 100), data);
  EXPECT_EQ(device.ControllerFlash(16 * 256 + 100, 3996), Bytes(3996, 0xFF));
  const auto readBacks = [&] {
    return std::ranges::count_if(bus.Trace().Requests(), [](const sim::Request& r) { return r.code == 0x32; });
  };
  EXPECT_EQ(readBacks(), 1);
  // Any non-zero noVerify skips the read-back.
  EXPECT_EQ(DllWriteFlashBlock(camera, 2, 255, data.data(), 100, 32, 4096), S_OK);
  EXPECT_EQ(readBacks(), 1);
  EXPECT_EQ(DllWriteFlashBlock(camera, 0, 255, data.data(), 100, 48, 64), E_INVALIDARG);
  EXPECT_EQ(device.ControllerFlash(48 * 256, 100), Bytes(100, 0xFF));
}

TEST_F(Update, ControllerImageThroughTheFirmwareRequests) {
  const Bytes small = Pattern(300, 17);
  ASSERT_EQ(Run(Body("MODEL *\nIIC 1\nFIRMWARE 1.0.0 0 300", {small})), S_OK);
  EXPECT_EQ(device.BootEeprom(300), small);
  // Offsets past 64 KiB do not fit the requests, so nothing is sent.
  const Bytes large = Pattern(65537, 1);
  EXPECT_EQ(Run(Body("MODEL *\nIIC 1\nFIRMWARE 1.0.0 0 65537", {large})), E_INVALIDARG);
  EXPECT_EQ(device.BootEeprom(300), small);
}

TEST_F(Update, AFailureAtAnyRequestNeverReportsSuccessAndARerunCompletes) {
  // Small images, for few requests: one block of each.
  firmware = Pattern(4000, 11);
  fpga = Pattern(3000, 5);
  const Bytes body = Body("MODEL FwUpdater\nFPGA 1.2 0 3000\nFIRMWARE 3.1.0 3000 4000", {fpga, firmware});
  bus.Trace().Clear();
  ASSERT_EQ(Run(body), S_OK);
  const size_t requests = bus.Trace().Requests().size();

  ASSERT_GT(requests, 20U);

  for (size_t nth = 1; nth <= requests; ++nth) {
    // Start from a flash that holds nothing of the images.
    device.Spoil(firmware.size());
    device.FailRequest(static_cast<int>(nth));
    const HRESULT result = Run(body);
    // Only a request that is polled or read again, or that only shows the LED, may fail without failing the update.
    if (SUCCEEDED(result)) {
      EXPECT_TRUE(HoldsImages()) << "request " << nth << " failed, yet the update succeeded";
    }
    device.FailRequests(nullptr);
    ASSERT_EQ(Run(body), S_OK) << "after a failure at request " << nth;
    EXPECT_TRUE(HoldsImages()) << nth;
  }
}

/// A programming image of two components, of one frame and of three.
Bytes ProgrammingImage(const Bytes& frames) {
  constexpr size_t kHeader = 64;
  constexpr size_t kSizes = 100;
  constexpr size_t kFrames = 112;
  const size_t imageSize = kFrames + frames.size() + 2;
  Bytes image(imageSize);
  std::ranges::copy(std::string_view("G5M-"), image.begin());
  image[24] = kHeader;
  StoreLe<uint32_t>(&image[25], static_cast<uint32_t>(imageSize));
  StoreLe<uint32_t>(&image[37], 0x0F8101CF);
  StoreLe<uint32_t>(&image[41], 0xFFFFFFFF);
  StoreLe<uint16_t>(&image[55], 2);
  image[kHeader - 1] = 2;
  image[kHeader] = 5;
  StoreLe<uint32_t>(&image[kHeader + 1], kSizes);
  image[kHeader + 9] = 8;
  StoreLe<uint32_t>(&image[kHeader + 10], kFrames);
  StoreLe<uint64_t>(&image[kSizes], uint64_t{1} | uint64_t{3} << 22);
  std::ranges::copy(frames, image.begin() + kFrames);
  StoreLe<uint16_t>(&image[imageSize - 2], Crc16Kermit(ByteSpan(image).first(imageSize - 2)));
  return image;
}

TEST(FpgaUpdate, ProgramsTheFpgaFrameByFrameAndRefusesABrokenImage) {
  EXPECT_EQ(Crc16Kermit(AsBytes("123456789")), 0x2189);

  SimulatedBus bus;
  TempDir folder;
  const auto device = std::make_shared<sim::SimUpdater>(sim::UnitOptions{}, true);
  bus.Attach(device);
  const Bytes frames = Pattern(64, 9);
  const auto run = [&](const Bytes& image, std::vector<int>& reports) {
    const std::string manifest = "MODEL *\nMPFSPI 1\nFPGA 1.0 0 " + std::to_string(image.size());
    const Bytes file = MakeFwFile(Body(manifest, {image}));
    return UpdateFrom(bus.IdOf(*device), StoreFwFile(folder, file), RecordPercent, &reports);
  };

  std::vector<int> reports;
  ASSERT_EQ(run(ProgrammingImage(frames), reports), S_OK);
  EXPECT_EQ(device->Programmed(), frames);
  // Each component counts to 99 by itself; then the other stages go on from the total, to 100.
  EXPECT_THAT(reports, testing::ElementsAre(10, 99, 33, 66, 99, 30, 100));

  // A request that fails, a frame that is lost included, never ends in success with other frames in the FPGA.
  const Bytes other = Pattern(64, 40);
  for (int nth = 1; nth <= 60; ++nth) {
    device->FailRequest(nth);
    if (SUCCEEDED(run(ProgrammingImage(other), reports))) {
      EXPECT_EQ(device->Programmed(), other) << nth;
    }
    device->FailRequests(nullptr);
    ASSERT_EQ(run(ProgrammingImage(frames), reports), S_OK) << nth;
  }

  Bytes broken = ProgrammingImage(Pattern(64, 1));
  broken[120] ^= 1;
  EXPECT_EQ(run(broken, reports), E_FAIL);
  EXPECT_EQ(device->Programmed(), frames);
  const std::vector<uint8_t> commands = device->SpiCommands();
  // The run ends with the release alone: programming mode was never entered.
  ASSERT_GE(commands.size(), 3U);
  EXPECT_THAT(std::vector(commands.end() - 3, commands.end()), testing::ElementsAre(0x0F, 0x23, 0x23));
}

HRESULT UpdateBootloader(SimulatedBus& bus, sim::SimBootloader& bootloader, const std::filesystem::path& path,
                         bool leaves, std::vector<int>& reports) {
  struct Watch {
    sim::SimBootloader& device;
    bool leaves;
    std::vector<int>& reports;
  } watch{bootloader, leaves, reports};
  const auto record = [](int percent, void* context) {
    auto& self = *static_cast<Watch*>(context);
    self.reports.push_back(percent);
    // The boot loader restarts the camera's firmware, which enumerates under its own id.
    if (self.leaves && self.device.AskedToLeave() && self.device.IsPlugged()) self.device.Unplug();
  };
  return UpdateFrom(bus.IdOf(bootloader), path, record, &watch);
}

TEST(BootloaderUpdate, WritesThroughTheBootloaderAndWaitsUntilItHasLeft) {
  SimulatedBus bus;
  TempDir folder;
  const auto bootloader = std::make_shared<sim::SimBootloader>();
  bus.Attach(bootloader);
  const Bytes firmware = Pattern(2 * 512 + 100, 3);
  // The hardware range does not apply to a boot loader, which cannot tell its version.
  const Bytes file = MakeFwFile(
      Body("MODEL FwUpdater\nHARDWARE 9.0 9.9\nSENSOR 0 100\nFPGA 1.0 0 100\nFIRMWARE 1.0.0 0 1124", {firmware}));
  const std::filesystem::path path = StoreFwFile(folder, file);

  std::vector<int> reports;
  bus.Trace().Clear();
  ASSERT_EQ(UpdateBootloader(bus, *bootloader, path, true, reports), S_OK);
  EXPECT_EQ(bootloader->Flash(0, firmware.size()), firmware);
  EXPECT_FALSE(bootloader->IsPlugged()) << "it was told to leave";
  ASSERT_GE(reports.size(), 3U);
  EXPECT_EQ(reports[0], 10);
  EXPECT_EQ(reports[1], 78);
  EXPECT_EQ(reports.back(), 100);

  std::vector<size_t> blocks;
  for (const sim::Request& request : bus.Trace().Requests()) {
    if (request.code == 0xA0) blocks.push_back(request.length);
    EXPECT_NE(request.code, 0x32) << "a boot loader is not read back";
  }
  EXPECT_EQ(blocks, (std::vector<size_t>{512, 512, 512}));

  // A boot loader that stays is a failure, even though the image is in place.
  bootloader->Plug();
  bootloader->Poke(sim::Store::Flash, 0, Bytes(firmware.size()));
  EXPECT_EQ(UpdateBootloader(bus, *bootloader, path, false, reports), RPC_E_TIMEOUT);
  EXPECT_EQ(bootloader->Flash(0, firmware.size()), firmware);
}

TEST(BootloaderUpdate, CameraThatCannotRewriteItsRunningFirmwareIsSwitchedIntoItsBootloader) {
  SimulatedBus bus;
  TempDir folder;
  // A boot loader of another camera, listed before the switch, is left alone.
  const auto stranger = std::make_shared<sim::SimBootloader>();
  bus.Attach(stranger);
  const auto camera = std::make_shared<sim::UsbCamera>(0x15ED);
  bus.Attach(camera);
  const auto bootloader = std::make_shared<sim::SimBootloader>();

  const Bytes firmware = Pattern(3 * 512 + 7, 9);
  const Bytes untouched = stranger->Flash(0, firmware.size());
  const Bytes file = MakeFwFile(Body("MODEL OrvexM59\nFIRMWARE 2.0.0 0 1543", {firmware}));
  const std::filesystem::path path = StoreFwFile(folder, file);

  struct Watch {
    SimulatedBus& bus;
    sim::UsbCamera& camera;
    std::shared_ptr<sim::SimBootloader> bootloader;
    std::vector<int> reports;
  } watch{bus, *camera, bootloader, {}};
  const auto record = [](int percent, void* context) {
    auto& self = *static_cast<Watch*>(context);
    self.reports.push_back(percent);
    // The camera restarts into its boot loader, and the boot loader back into the camera's firmware.
    if (self.camera.AskedToEnterBootLoader() && self.camera.IsPlugged()) {
      self.camera.Unplug();
      self.bus.Attach(self.bootloader);
    }
    if (self.bootloader->AskedToLeave() && self.bootloader->IsPlugged()) self.bootloader->Unplug();
  };
  ASSERT_EQ(UpdateFrom(bus.IdOf(*camera), path, record, &watch), S_OK);
  EXPECT_FALSE(camera->IsPlugged());
  EXPECT_FALSE(bootloader->IsPlugged()) << "it was told to leave";
  EXPECT_EQ(bootloader->Flash(0, firmware.size()), firmware);
  EXPECT_EQ(stranger->Flash(0, firmware.size()), untouched);
  EXPECT_FALSE(stranger->AskedToLeave());
  ASSERT_FALSE(watch.reports.empty());
  EXPECT_EQ(watch.reports.back(), 100);
  EXPECT_TRUE(std::ranges::is_sorted(watch.reports));
}

}  // namespace
}  // namespace orvex
