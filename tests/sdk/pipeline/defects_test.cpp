/*
 * Checks defect correction from stored bytes to repaired samples: a packed area is decoded into
 * tables, a table becomes a plan, and the plan overwrites samples. AreaOf wraps a hand-written
 * payload and adds trailing records, while AreaWith goes through the encoder. The tests with a rig
 * put such an area into the device before Start, then grab pictures or rewrite the tables.
 */
#include "sdk/base/bzip2.h"
#include "sdk/pipeline/defects/defect_plan.h"
#include "tests/sdk/pipeline/rig.h"

namespace orvex {
namespace {

Bytes AreaOf(const Bytes& payload) {
  const Bytes packed = *Bzip2Compress(payload, 4096);
  ByteWriter area;
  // The stored length counts its own 4 bytes, the '2' and the 4-byte payload size besides the
  // packed data, hence the 9.
  area.Le<uint32_t>(static_cast<uint32_t>(packed.size() + 9))
      .U8('2')
      .Le<uint32_t>(static_cast<uint32_t>(payload.size()));
  // These records take 32 + 6 + 4 + 4 + 2 = 48 bytes, the figure that later tests subtract to find
  // them.
  area.Append(packed).Text("AB240115xyz", 32).Append(AsBytes("EEPROM")).Le<uint32_t>(512).Le<uint32_t>(4096).Zeros(2);
  return area.Take();
}

Bytes AreaWith(const std::vector<OrvexPoint>& large, const std::vector<OrvexPoint>& small = {}) {
  const std::span<const OrvexPoint> tables[] = {large, small};
  return *EncodeDefectTables(tables, 1 << 20);
}

// clang-format off
const Bytes kEveryKind{'4', 1, 0,
                       1, 0, 0, 0,  1, 2, 1, 0, 90, 45,                            // (300, 600)
                       1, 0, 0, 0,  7, 0, 8, 0, 0xFF, 1, 0, 0, 0, 2, 0, 0, 2,      // (7, 8) from two neighbours
                       1, 0, 0, 0,  5, 0, 10, 0, 20, 0, 1};                        // column 5, rows 10 to 20
// clang-format on

TEST(DefectArea, DecodesEveryKindOfEntry) {
  const DefectTable expected{{.x = 300, .y = 600},
                             {.x = 7, .y = 8, .dx = {-1, 1}, .dy = {0, 2}, .kind = 2},
                             {.x = 10, .y = 20, .dx = {5}, .kind = DefectPixel::kColumnSegment}};
  EXPECT_EQ(DecodeDefectTables(AreaOf(kEveryKind), 1), std::vector<DefectTable>(1, expected));
  const DefectAreaTail tail = DecodeDefectAreaTail(AreaOf(kEveryKind));
  EXPECT_EQ(std::tie(tail.serial, tail.reservedLength, tail.reservedAddress), std::tuple("AB240115xyz", 512U, 4096U));
}

TEST(DefectArea, RefusesWhatIsCutShortOrForAnotherModel) {
  EXPECT_FALSE(DecodeDefectTables(AreaOf(kEveryKind), 2));
  for (size_t length = 3; length < kEveryKind.size(); ++length) {
    EXPECT_FALSE(DecodeDefectTables(AreaOf({kEveryKind.data(), kEveryKind.data() + length}), 1)) << length;
  }
  const Bytes area = AreaOf(kEveryKind);
  for (size_t length = 0; length < area.size() - 48; ++length) {
    EXPECT_FALSE(DecodeDefectTables(std::span(area).first(length), 1)) << length;
  }
}

TEST(DefectArea, ARegularPatternCanBeReadBack) {
  // 70000 is more than 16 bits can count, and equal points pack into a very small block; neither
  // may make the decoder refuse.
  const std::vector<OrvexPoint> points(70000, {300, 600});
  EXPECT_EQ(DecodeDefectTables(AreaWith(points), 2).value().at(0), DefectTable(points.size(), {.x = 300, .y = 600}));
}

// A point takes the mean of the samples at the given spacing left, right, above and below, as far
// as they lie in the frame. At (0, 0) with spacing 2 these are 2 and 20, giving 11; at (9, 4) with
// spacing 1 they are 48, 39 and 59, and 146 / 3 is cut to 48. A segment uses the neighbours across
// it.
TEST(DefectPlan, ReplacesEachEntryFromItsNeighboursInsideTheFrame) {
  const auto ramp = [](int x, int y) { return x + 10 * y; };
  const struct {
    DefectPixel entry;
    int spacing;
    // Right and bottom are exclusive. Empty means that the entry is dropped: a point outside the
    // frame, or a segment whose two ends coincide.
    Rect changed;
    int firstValue;
  } kCases[] = {
      {{.x = 5, .y = 5}, 2, {5, 5, 6, 6}, 55},
      {{.x = 0, .y = 0}, 2, {0, 0, 1, 1}, 11},
      {{.x = 9, .y = 4}, 1, {9, 4, 10, 5}, 48},
      {{.x = 0, .y = 3, .dx = {-1, 1}, .kind = 2}, 1, {0, 3, 1, 4}, 31},
      {{.x = -4, .y = 40, .dx = {0}, .kind = DefectPixel::kRowSegment}, 2, {0, 0, 10, 1}, 20},
      {{.x = 2, .y = 6, .dx = {4}, .kind = DefectPixel::kColumnSegment}, 1, {4, 2, 5, 7}, 24},
      {{.x = 10, .y = 5}, 1, {}, 0},
      {{.x = 3, .y = 3, .dx = {4}, .kind = DefectPixel::kRowSegment}, 1, {}, 0},
  };
  for (const auto& [entry, spacing, changed, firstValue] : kCases) {
    auto frame = Draw<uint16_t>([&](int x, int y) { return changed.Contains(x, y) ? 4000 : ramp(x, y); }, {10, 10});
    const DefectPlan plan({entry}, {0, 0, 10, 10}, spacing);
    plan.Apply(reinterpret_cast<uint8_t*>(frame.samples.data()), PixelFormat::Raw12);
    const auto expected = Draw<uint16_t>(
        [&](int x, int y) {
          return changed.Contains(x, y) ? firstValue + ramp(x - changed.left, y - changed.top) : ramp(x, y);
        },
        {10, 10});
    EXPECT_EQ(frame, expected) << entry.x << ", " << entry.y;
    EXPECT_EQ(plan.Count(), changed.IsEmpty() ? 0U : 1U);
  }
}

Picture<uint8_t> HotAt(int column, int row, Size size = kFrame) {
  return Draw([=](int x, int y) { return x == column && y == row ? 250 : 20; }, size);
}

TEST(Defects, AreLocatedInTheAreaThatTheDeviceDelivered) {
  Rig rig;
  rig.device.defectArea = AreaWith({{30, 40}});
  rig.Start().device.SetRoi({20, 30, 40, 50}, {16, 24, 48, 56});
  // The table counts from the sensor's origin and the frame from the delivered corner (16, 24), so
  // the defect appears at 30 - 16 = 14 and 40 - 24 = 16.
  auto raw = HotAt(14, 16, {32, 32});
  rig->SetDefectSW(false);
  rig.Grab(raw);
  EXPECT_EQ(raw.At(14, 16), 250);
  rig->SetDefectSW(true);
  rig.Grab(raw);
  EXPECT_EQ(raw, Flat(20, raw.size));
}

TEST(Defects, AStillUsesTheTableOfItsResolutionMovedWhenItBypassesTheIsp) {
  Rig rig(TestModel(ModelFlag::Isp));
  rig.device.defectArea = AreaWith({}, {{10, 10}});
  rig.device.ispOffsets = {3, -2};
  rig.Start();
  Event stop;
  for (const bool isp : {true, false}) {
    // Without the ISP the device's offsets move the defect to 10 + 3 = 13 and 10 - 2 = 8. The
    // first resolution's table is empty, so using it would leave the hot sample.
    rig.device.nextFrame = (isp ? HotAt(10, 10, kSmallFrame) : HotAt(13, 8, kSmallFrame)).samples;
    Picture<uint8_t> raw{kSmallFrame};
    const StillResult still = rig->GrabStill(raw.samples.data(), nullptr, isp, 0, stop, 1);
    EXPECT_EQ(std::tuple(still.result, still.info.width, still.info.flag),
              std::tuple(kGrabFrame, 34U, ORVEX_FRAMEINFO_STILL));
    EXPECT_EQ(raw, Flat(20, kSmallFrame));
  }
}

TEST(Defects, RewritingKeepsTheRecordsBehindTheTables) {
  Rig rig;
  const Bytes original = rig.device.defectArea = AreaOf({'2', 2, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  rig.Start();
  DefectList one{1, {{69, 85}}};
  DefectList none{0, {}};
  // The count of 2 covers lists[0] and the pointer behind it, which serves as the second list, so
  // these two members must stay adjacent and in this order.
  struct {
    DefectTables tables;
    DefectList* second;
  } exchange{{2, {&none}}, &one};

  EXPECT_EQ(rig->WrDefect(&exchange.tables, 0), E_INVALIDARG) << "outside the second resolution";
  std::swap(exchange.tables.lists[0], exchange.second);
  EXPECT_EQ(rig->WrDefect(&exchange.tables, 0x400001), E_INVALIDARG);
  EXPECT_EQ(rig->WrDefect(&exchange.tables, 80), E_OUTOFMEMORY);
  EXPECT_EQ(rig.device.defectArea, original);

  EXPECT_EQ(rig->WrDefect(&exchange.tables, 0), S_OK);
  EXPECT_EQ(DecodeDefectAreaTail(rig.device.defectArea).bytes, Bytes(original.end() - 48, original.end()));
  // Dropping the loaded tables first means that the 85 found below has come back from the device.
  rig->DefectClear();
  EXPECT_FALSE(rig->DefectPositions());
  EXPECT_EQ(rig->InitDefect(), S_OK);
  EXPECT_EQ(rig->DefectPositions().value().at(0).at(0).y, 85);
  EXPECT_EQ(rig->SerialNumber(), "AB240115xyz");
}

}  // namespace
}  // namespace orvex
