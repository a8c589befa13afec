/*
 * Checks that presets survive export and import, that damaged or foreign files are refused, and
 * that files in older layouts are converted to the current record. Blobs in the current layout
 * come from the codec itself; older ones are put together byte by byte with a recognisable pattern
 * and a valid checksum. Converted records are then viewed as raw bytes to see where each part
 * ended up.
 */
#include "common/preset_codec.h"

#include <gtest/gtest.h>

#include "common/byte_io.h"
#include "common/crc.h"
#include "tests/support/temp_dir.h"

namespace orvex {
namespace {

using Records = std::vector<PresetRecord>;
using RecordBytes = std::array<uint8_t, 520>;

constexpr std::u16string_view kOwner = u"Orvex M38";

// Each record differs from the defaults in its name and one value, so swapped or dropped records
// show.
Records TwoRecords() {
  Records records(2);
  records[0].SetName(u"Moon");
  records[0].settings.hue = -5;
  records[1].SetName(u"Sun");
  records[1].heat = 4;
  return records;
}

TEST(PresetCodec, AFileGivesBackWhatWasExported) {
  const TempDir dir;
  Records records;
  EXPECT_EQ(PresetImportFile(dir / "a.pgt", kOwner, records), PresetStatus::CannotOpen);
  ASSERT_EQ(PresetExportFile(dir / "a.pgt", kOwner, TwoRecords()), PresetStatus::Ok);
  // 16 bytes of layout id, 64 UTF-16 units of owner, two records of 520 bytes and a 4-byte
  // checksum: 16 + 128 + 1040 + 4 = 1188.
  EXPECT_EQ(std::filesystem::file_size(dir / "a.pgt"), 1188U);
  ASSERT_EQ(PresetImportFile(dir / "a.pgt", kOwner, records), PresetStatus::Ok);
  EXPECT_EQ(records, TwoRecords());
}

TEST(PresetCodec, EveryTruncationAndEveryChangedByteIsRefused) {
  const Bytes sound = make_preset_blob(TwoRecords(), kOwner);
  // Seven records serve as a marker: no refused blob may touch the caller's list.
  Records records(7);
  for (size_t i = 0; i < sound.size(); ++i) {
    // A shortened blob, down to an empty one, is BadFormat. For a changed byte any refusal will
    // do, as the status may depend on where the byte lies.
    ASSERT_EQ(ParsePresetBlob(Bytes(sound.begin(), sound.begin() + i), kOwner, records), PresetStatus::BadFormat) << i;
    Bytes changed = sound;
    changed[i] ^= 0x10;
    ASSERT_NE(ParsePresetBlob(changed, kOwner, records), PresetStatus::Ok) << i;
  }
  EXPECT_EQ(records.size(), 7U);
}

TEST(PresetCodec, TellsHowAnotherOwnerDiffers) {
  const Bytes blob = make_preset_blob(TwoRecords(), kOwner);
  // The owner names are those of the reading camera. The third differs in both USB variant and
  // white balance, and the USB variant is the one reported.
  const std::pair<std::u16string_view, PresetStatus> cases[] = {
      {u"Orvex M38@WBRGB", PresetStatus::OtherWhiteBalance},
      {u"Orvex M38(USB3.0)", PresetStatus::OtherUsbVariant},
      {u"Orvex M38(USB2.0)@WBRGB", PresetStatus::OtherUsbVariant},
      {u"Orvex M39", PresetStatus::OtherModel},
  };
  Records records;
  for (const auto& [owner, expected] : cases) EXPECT_EQ(ParsePresetBlob(blob, owner, records), expected);
}

TEST(PresetCodec, MendsDampingAndUnterminatedNames) {
  Records records(1);
  // Fills the whole field and leaves no terminator; parsing has to put one in the last unit.
  records[0].name.fill(u'n');
  // A value above the limit becomes 0 instead of being clamped, while 1000 itself is kept.
  records[0].settings.expoTimeDamp = 1500;
  records[0].settings.expoGainDamp = 1000;
  ASSERT_EQ(ParsePresetBlob(make_preset_blob(records, kOwner), kOwner, records), PresetStatus::Ok);
  EXPECT_EQ(records[0].name.back(), 0);
  EXPECT_EQ(records[0].settings.expoTimeDamp, 0);
  EXPECT_EQ(records[0].settings.expoGainDamp, 1000);
}

/// Never 0, 1 or 5, so that a copied byte cannot pass for a default.
uint8_t Pattern(size_t offset) { return static_cast<uint8_t>(offset % 241 + 10); }

// Builds a blob of two records in an older layout, which the id at its head identifies.
Bytes OldBlob(std::string_view guid, size_t headUnits, size_t recordSize) {
  const auto group = [guid](size_t at, size_t digits) {
    return std::stoull(std::string(guid.substr(at, digits)), {}, 16);
  };
  ByteWriter blob;
  // A GUID in memory has three little-endian fields followed by eight plain bytes. The final
  // groups A8DB and 3D6EDC00742D are therefore joined into one big-endian number and come out as
  // A8 DB 3D 6E DC 00 74 2D.
  blob.Le<uint32_t>(group(0, 8)).Le<uint16_t>(group(9, 4)).Le<uint16_t>(group(14, 4));
  blob.Be<uint64_t>(group(19, 4) << 48 | group(24, 12)).Utf16Text(kOwner, headUnits);
  // The pattern restarts with each record, so a byte's value tells its offset within the record.
  for (size_t i = 0; i < 2 * recordSize; ++i) blob.U8(Pattern(i % recordSize));
  // Covers everything written so far, so it has to come last.
  blob.Le<uint32_t>(Crc32(blob.View()));
  return blob.Take();
}

TEST(PresetCodec, ConvertsEveryOlderLayout) {
  struct Case {
    const char* guid;
    size_t headUnits;
    size_t recordSize;
    // Up to this offset the old and the current record agree.
    size_t lastUnmoved;
    size_t speedFrom;  ///< Where the camera's own settings began.
    size_t lastTo;     ///< The last byte that the layout has, at its new place and its old one.
    size_t lastFrom;
    // The layout has no such values, so the conversion must supply the defaults.
    bool lacksAeTuning;
  };
  const Case cases[] = {
      {"46DF005E-5A10-496D-A8DB-3D6EDC00742D", 32, 376, 367, 368, 450, 370, true},
      {"B510FC6A-D235-45E2-85E4-E5E5EB397F15", 32, 384, 375, 376, 450, 378, true},
      {"F3EA2626-2CA5-4100-88B4-05339ACA7D57", 32, 392, 375, 376, 459, 387, true},
      {"DAA4FF31-F63F-4BD8-803F-0ADDB3091416", 32, 400, 375, 376, 467, 395, true},
      {"33A78603-4F01-4753-8CFF-7982B793B1AF", 32, 400, 375, 376, 467, 395, true},
      {"7B7DF5C5-D0F3-4E55-BB74-B8AD97EEB288", 32, 416, 391, 392, 467, 411, true},
      {"AE84A8CD-517A-4012-8512-80E7CAA43225", 32, 432, 399, 400, 475, 427, true},
      {"958DEC2A-2D7C-4D85-B4B5-B701CBC1455D", 32, 440, 407, 408, 475, 435, true},
      {"FFADEB38-63A4-4D38-8914-1DBD469D32CB", 32, 456, 423, 424, 475, 451, true},
      {"E921124D-DB59-4BF4-8073-3B8345AF0156", 32, 464, 423, 424, 481, 457, true},
      {"475E4FBF-291B-451C-8AF3-BC4F26ADAFA8", 32, 464, 463, 448, 463, 463, false},
      {"C64206B8-1DE1-4B4E-9A24-28D5F735C04B", 32, 472, 471, 448, 471, 471, false},
      {"E62EB917-504C-4A6F-B923-C1226CCD0658", 32, 472, 471, 448, 471, 471, false},
      {"261CEAF3-0D57-4E15-ABA1-838B13719CD1", 64, 488, 423, 424, 498, 474, false},
      {"9288A062-4C7B-4307-AEC1-5056488AEA8C", 64, 520, 519, 448, 519, 519, false},
  };
  for (const Case& layout : cases) {
    SCOPED_TRACE(layout.guid);
    Records records;
    ASSERT_EQ(ParsePresetBlob(OldBlob(layout.guid, layout.headUnits, layout.recordSize), kOwner, records),
              PresetStatus::Ok);
    ASSERT_EQ(records.size(), 2U);
    // The second record is examined because a wrong head or record size would shift it.
    const PresetRecord& record = records[1];
    // Compiles only while a record is exactly 520 bytes and trivially copyable.
    const auto bytes = std::bit_cast<RecordBytes>(record);
    EXPECT_EQ(bytes[layout.lastUnmoved], Pattern(layout.lastUnmoved));
    EXPECT_EQ(record.speed, Pattern(layout.speedFrom));
    // In the first layout, old byte 370 holds 370 % 241 + 10 = 139 and must turn up at offset 450.
    EXPECT_EQ(bytes[layout.lastTo], Pattern(layout.lastFrom));
    EXPECT_EQ(record.settings.aeThreshold == 5, layout.lacksAeTuning);
    // Relies on the order of the table: the first six layouts lack these limits, so a new entry
    // must not disturb that boundary.
    const bool lacksAeLimits = &layout < &cases[6];
    EXPECT_EQ(record.aeMaxTime == 350'000 && record.aeMaxGain == 500 && record.binning == 1, lacksAeLimits);
  }
}

}  // namespace
}  // namespace orvex
