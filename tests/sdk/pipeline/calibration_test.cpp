/*
 * Checks the flat-field, dark-field and fixed-pattern corrections from capture to file and back. A
 * capture averages the set number of frames into a table, and the table changes pictures only
 * after status 1 switches it on. An export writes 25 bytes of head and then the entries; an import
 * must match in kind and layout, or the live table stays. The last test makes a flat-field file
 * from plain frames and loads it through the same import.
 */
#include "common/file_io.h"
#include "sdk/pipeline/calibration_file.h"
#include "tests/sdk/pipeline/rig.h"
#include "tests/support/temp_dir.h"

namespace orvex {
namespace {

using enum CalibrationKind;

// Drops a table when set. StatusOf also starts from it, so a query that fills nothing in stands
// out.
constexpr uint32_t kDiscard = 0xFFFFFFFF;
// Marks the low bits as a number of frames to average. Counts of 0 and 256 are refused in the
// tests below.
constexpr uint32_t kAverage = 0xFF000000;

// During a capture the status holds the wanted frames from bit 16 and those taken from bit 8.
// Afterwards 2 means that a table exists but is off, and 1 switches it on.
uint32_t StatusOf(Rig& rig, CalibrationKind kind) {
  uint32_t status = kDiscard;
  rig->GetCalibrationStatus(kind, status);
  return status;
}

Bytes Contents(const std::filesystem::path& path) {
  Bytes bytes;
  EXPECT_FALSE(ReadWholeFile(path, bytes));
  return bytes;
}

/// Stripes that every colour shares equally.
int Stripe(int y) { return y / 2 % 2 == 0 ? -1 : 1; }
// Stripes are two rows deep, so both rows of a colour mosaic fall into one. 40 rows hold ten pairs
// of stripes, which leaves each colour's mean at the middle value.
constexpr Size kEven{64, 40};
const VideoFrame kInRegion{.roi = Rect::FromSize(kEven)};

// Flat field: rows captured at 1000 and 3000, with a mean of 2000, get gains of 2 and 2/3, so 500
// becomes 1000 and 1501 becomes 1000.67, expected as 1000. Dark field subtracts the captured x.
// Fixed pattern takes off the 7 on either side of the mean of 300.
TEST(Calibration, EvensTheImageAndSurvivesExportAndImport) {
  const struct {
    CalibrationKind kind;
    uint32_t event;
    std::function<int(int, int)> captured;
    std::function<int(int, int)> scene;
    size_t entryBytes;
  } kCases[] = {
      {FlatField, ORVEX_EVENT_FFC, [](int, int y) { return 2000 + 1000 * Stripe(y); },
       [](int, int y) { return Stripe(y) < 0 ? 500 : 1501; }, 4},
      {DarkField, ORVEX_EVENT_DFC, [](int x, int) { return x; }, [](int x, int) { return 1000 + x; }, 2},
      {FixedPattern, ORVEX_EVENT_FPNC, [](int, int y) { return 300 + 7 * Stripe(y); },
       [](int, int y) { return 1000 + 7 * Stripe(y); }, 4},
  };
  const TempDir folder;
  for (const auto& [kind, event, captured, scene, entryBytes] : kCases) {
    SCOPED_TRACE(event);
    Rig rig;
    rig.Start(PixelFormat::Raw12, RgbMode::Rgb24).device.SetRoi(*kInRegion.roi, {});
    // Before a capture there is no table to switch on or to export.
    EXPECT_EQ(rig->SetCalibrationStatus(kind, 1), E_UNEXPECTED);
    EXPECT_EQ(rig->ExportCalibration(kind, folder / "table"), E_UNEXPECTED);
    EXPECT_EQ(rig->SetCalibrationStatus(kind, kAverage | 3), S_OK);
    rig->CalibrateOnce(kind);
    for (uint32_t frame = 0; frame < 3; ++frame) {
      EXPECT_EQ(StatusOf(rig, kind), 0x30000 | frame << 8);
      rig.Condition(Draw<uint16_t>(captured, kEven), kInRegion);
    }
    EXPECT_EQ(std::pair(StatusOf(rig, kind), rig.EventCount(event)), std::pair(2U, 3));
    const auto uneven = Draw<uint16_t>(scene, kEven);
    // The table is complete but still off, so the frame passes unchanged.
    EXPECT_EQ(rig.Condition(uneven, kInRegion), uneven);
    rig->SetCalibrationStatus(kind, 1);
    EXPECT_EQ(rig.Condition(uneven, kInRegion), Flat<uint16_t>(1000, kEven));
    EXPECT_EQ(rig.Condition(Flat<uint16_t>(900)), Flat<uint16_t>(900)) << "a frame of another size";

    ASSERT_EQ(rig->ExportCalibration(kind, folder / "table"), S_OK);
    // 2560 pixels of 2 bytes make a dark field of 5145 bytes; with 4 bytes the others take 10,265.
    EXPECT_EQ(Contents(folder / "table").size(), 25 + kEven.Area() * entryBytes);
    // S_FALSE reports that nothing changed: the live table already equals the file. A second
    // discard below gets the same answer.
    EXPECT_EQ(rig->ImportCalibration(kind, folder / "table"), S_FALSE);
    EXPECT_EQ(rig->SetCalibrationStatus(kind, kDiscard), S_OK);
    EXPECT_EQ(rig->SetCalibrationStatus(kind, kDiscard), S_FALSE);
    EXPECT_EQ(rig->ImportCalibration(kind, folder / "table"), S_OK);
    EXPECT_EQ(std::pair(StatusOf(rig, kind), rig.EventCount(event)), std::pair(2U, 5));
    rig->SetCalibrationStatus(kind, 1);
    EXPECT_EQ(rig.Condition(uneven, kInRegion), Flat<uint16_t>(1000, kEven));
  }
}

TEST(Calibration, ABadFileIsRefusedAndTheLiveTableStays) {
  const TempDir folder;
  Rig rig;
  rig.Start()->CalibrateOnce(DarkField);
  rig.Condition(Flat(10));
  rig->SetCalibrationStatus(DarkField, 1);
  rig->ExportCalibration(DarkField, folder / "good");
  Bytes other = Contents(folder / "good");
  // Keeps the head and raises the dark level from 10 to 30. A damaged file that got in would then
  // turn 50 into 20, where the live table gives 40.
  std::fill(other.begin() + 25, other.end(), 30);

  // One byte short, shorter than the head, and then one changed byte of the head at a time. Each
  // damage is done to a fresh copy, so each must be caught by itself.
  const std::function<void(Bytes&)> kDamage[] = {
      [](Bytes& file) { file.pop_back(); }, [](Bytes& file) { file.resize(20); }, [](Bytes& file) { ++file[0]; },
      [](Bytes& file) { --file[16]; },      [](Bytes& file) { --file[20]; },      [](Bytes& file) { file[24] = 12; }};
  for (const auto& damage : kDamage) {
    Bytes file = other;
    damage(file);
    ASSERT_FALSE(WriteFileAtomically(folder / "bad", file));
    EXPECT_EQ(rig->ImportCalibration(DarkField, folder / "bad"), E_INVALIDARG);
    EXPECT_EQ(rig.Condition(Flat(50)), Flat(40));
  }
  // An intact file is refused as well when it holds another kind of table.
  EXPECT_EQ(rig->ImportCalibration(FlatField, folder / "good"), E_INVALIDARG);
  EXPECT_EQ(rig->ImportCalibration(DarkField, folder / "missing"), E_INVALIDARG);
  EXPECT_EQ(rig->ExportCalibration(DarkField, folder / "missing" / "file"), E_INVALIDARG);
}

TEST(Calibration, DividesByTheFramesThatWereSummed) {
  // Either change comes after 4 of 8 frames. The table must still hold the mean of 12 and leave
  // 38: five frames divided by 2 would subtract 30, and the earlier table of level 1 would leave
  // 49.
  for (const uint32_t change : {kAverage | 2, kDiscard}) {
    Rig rig;
    rig.Start()->CalibrateOnce(DarkField);
    rig.Condition(Flat(1));
    rig->SetCalibrationStatus(DarkField, kAverage | 8);
    rig->CalibrateOnce(DarkField);
    for (int frame = 0; frame < 4; ++frame) rig.Condition(Flat(12));
    EXPECT_EQ(rig->SetCalibrationStatus(DarkField, change), S_OK);
    rig.Condition(Flat(12));
    rig->SetCalibrationStatus(DarkField, 1);
    EXPECT_EQ(rig.Condition(Flat(50)), Flat(38));
    EXPECT_EQ(rig->SetCalibrationStatus(DarkField, kAverage), E_INVALIDARG);
    EXPECT_EQ(rig->SetCalibrationStatus(DarkField, kAverage | 0x100), E_INVALIDARG);
  }
}

TEST(Calibration, ADarkFieldWaitsForTheShutterAndRemovesHotPixels) {
  Rig rig(TestModel(ModelFlag::Mono));
  rig.device.capabilities = {Capability::MechanicalShutter};
  rig.Start()->CalibrateOnce(DarkField);
  // With a mechanical shutter, a frame without the device's mark must not enter the table.
  rig.Condition(Flat(100));
  EXPECT_EQ(rig.EventCount(ORVEX_EVENT_DFC), 0);

  const auto withHotPixel = [](int level) {
    return Draw([=](int x, int y) { return x == 9 && y == 9 ? 255 : level; });
  };
  rig.Condition(withHotPixel(2), {.infoFlags = ORVEX_FRAMEINFO_DEVICE_MARK});
  rig->SetCalibrationStatus(DarkField, 1);
  // 102 less 2 is 100. The pixel that read 255 in the dark has no signal left and takes the level
  // around it; without defect correction, 255 - 255 leaves the 0 expected below.
  EXPECT_EQ(rig.Condition(withHotPixel(102)), Flat(100));
  rig->SetDefectSW(false);
  EXPECT_EQ(rig.Condition(withHotPixel(102)).At(9, 9), 0);
}

TEST(Calibration, ColourPixelsHaveAPlaneForEachOfRedGreenAndBlue) {
  const TempDir folder;
  Rig rig(TestModel(ModelFlag::Rgb888));
  Picture<uint8_t> pixels{kFrame, 3};
  for (size_t i = 0; i < pixels.samples.size(); ++i) pixels.samples[i] = static_cast<uint8_t>(10 + i % 3);
  rig.Start(PixelFormat::Rgb888, RgbMode::Rgb32)->CalibrateOnce(DarkField);
  rig.Process(pixels);
  rig->SetCalibrationStatus(DarkField, 1);
  EXPECT_EQ(rig.Process(pixels), rig.Blank<uint8_t>(kFrame));
  rig->ExportCalibration(DarkField, folder / "dark");
  const Bytes file = Contents(folder / "dark");
  ASSERT_EQ(file.size(), 25 + 3 * kFrame.Area());
  // Samples repeat 10, 11, 12 in memory, but the file stores whole planes and begins with the
  // third, so its first entry is 12 and its last 10. Adding 0 makes numbers of the bytes.
  EXPECT_EQ(std::pair(file[25] + 0, file.back() + 0), std::pair(12, 10));
}

TEST(FfcFile, MakesAFileThatACameraTakes) {
  const TempDir folder;
  const auto shaded = Draw([](int x, int) { return x < kFrame.width / 2 ? 50 : 150; });
  const void* frames[] = {shaded.samples.data(), shaded.samples.data()};
  const auto unlit = Flat(0);
  const void* black[] = {unlit.samples.data()};
  // A black frame has no level to work out a gain from. Below, 17 bits are too deep, and 65,536 x
  // 65,536 pixels would wrap to 0 in 32 bits.
  EXPECT_EQ(FfcFile(black, kFrame.width, kFrame.height, 0, 8, folder / "flat"), E_INVALIDARG);
  EXPECT_EQ(FfcFile(frames, kFrame.width, kFrame.height, 0, 17, folder / "flat"), E_INVALIDARG);
  EXPECT_EQ(FfcFile(frames, 0x10000, 0x10000, 0, 8, folder / "flat"), E_INVALIDARG);
  EXPECT_FALSE(std::filesystem::exists(folder / "flat"));

  ASSERT_EQ(FfcFile(frames, kFrame.width, kFrame.height, 0, 8, folder / "flat"), S_OK);
  Rig rig(TestModel(ModelFlag::Mono));
  ASSERT_EQ(rig.Start()->ImportCalibration(FlatField, folder / "flat"), S_OK);
  rig->SetCalibrationStatus(FlatField, 1);
  auto even = rig.Condition(shaded);
  // The mean is 100, so 50 is doubled exactly. The other half needs 2/3, which has no exact binary
  // form, and may be off by one.
  EXPECT_EQ(even.At(0, 0), 100);
  EXPECT_NEAR(even.At(kFrame.width - 1, 0), 100, 1);
}

}  // namespace
}  // namespace orvex
