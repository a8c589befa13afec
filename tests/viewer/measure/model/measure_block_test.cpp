/*
 * Writes measure blocks to bytes, alters chosen bytes and reads them back, to pin down which
 * blocks are accepted, which are accepted with a value replaced or a group dropped, and which are
 * refused. Cases start from a two-layer sample, a calibration-only block or a block of an older
 * version laid out field by field. Changes go straight into the bytes by offset. The block is then
 * sealed again whenever the reader has to get past the seal and judge the changed value itself,
 * because a stale seal alone already gives Damaged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "viewer/measure/model/measure_block.h"

namespace skylarq {
namespace {

/// An object record as the block frames it: its size, a kind, and a body.
QByteArray Record(int32_t kind, const QByteArray& body) {
  // The stored size counts its own 8-byte head, so the body "line" gives 8 + 4 = 12. Only the head
  // goes through the writer; the body is appended unchanged.
  orvex::ByteWriter out;
  out.Le<uint32_t>(static_cast<uint32_t>(8 + body.size())).Le<int32_t>(kind);
  QByteArray record(reinterpret_cast<const char*>(out.View().data()), 8);
  return record + body;
}

MeasureBlock TwoLayers() {
  // Group members are positions in the records of their own layer, so {0, 2} names "line" and
  // "text". The second layer is hidden and has no groups, which lets one round trip cover both
  // forms of layer.
  return {.currentIndex = 1,
          .reserved = 7,
          .resolution = 1e6,
          .magnificationName = "40X",
          .layers = {{.visible = true,
                      .name = "A",
                      .records = {Record(2, "line"), Record(0, "pt"), Record(7, "text")},
                      .groups = {{.members = {0, 2},
                                  .typeName = "abc",
                                  .name = "G",
                                  .labelOffset = {3, -4},
                                  .labelKeys = {"name"},
                                  .textColour = 0xff00}}},
                     {.visible = false, .name = "B", .records = {Record(3, "rect")}}}};
}

// Overwrites four bytes in place and leaves the seal as it was. The caller must keep `at` at least
// four bytes before the end, and must seal the block again if the new value is to be reached.
void PatchInt32(QByteArray& block, qsizetype at, int32_t value) { orvex::StoreLe<int32_t>(block.data() + at, value); }

TEST(MeasureBlock, WritesReadsAndWritesTheSameBytes) {
  const QByteArray written = WriteMeasureBlock(TwoLayers());
  const BlockReadResult read = ReadMeasureBlock(written);
  ASSERT_EQ(read.error, BlockError::None);
  EXPECT_EQ(read.block, TwoLayers());
  EXPECT_EQ(WriteMeasureBlock(read.block), written);
  EXPECT_EQ(ReadMeasureBlock(written + "trailing").block, TwoLayers()) << "bytes after the size are not the block's";
}

TEST(MeasureBlock, TheShortFormKeepsOnlyTheCalibration) {
  const QByteArray written = WriteMeasureBlock({.resolution = 2.5e5, .magnificationName = "10X"});
  // The fixed part counts 16 + 16 + 4 + 4 + 4 + 4 + 8 + 1 = 57 bytes up to the name length, and 2
  // more for a closing NUL. "10X" adds two bytes per character, which makes 65 and leaves no room
  // for layer data.
  EXPECT_EQ(written.size(), 59 + 2 * 3);
  const BlockReadResult read = ReadMeasureBlock(written);
  EXPECT_EQ(read.block.resolution, 2.5e5);
  EXPECT_EQ(read.block.magnificationName, "10X");
  EXPECT_TRUE(read.block.layers.empty());
  EXPECT_EQ(read.block.currentIndex, -1);
}

TEST(MeasureBlock, AGroupRecordOfTheNewestVersionHasItsSize) {
  orvex::ByteWriter out;
  WriteGroupRecord(out, {.members = {0, 1}, .typeName = "abc", .name = "G", .labelKeys = {"name"}});
  // After the fixed 20 bytes come two members of 4 bytes each, 3 bytes for "abc", 2 for "G" and 5
  // for "name"; the last two take one byte more than their letters.
  EXPECT_EQ(out.Size(), 20u + 8 + 3 + 2 + 5);
}

TEST(MeasureBlock, RefusesDamagedBlocksWithTheirReason) {
  const QByteArray good = WriteMeasureBlock(TwoLayers());
  // The first layer's record starts after the 59-byte header and the two units of "40X".
  constexpr qsizetype kFirstLayer = 59 + 6;
  // The object count and the visible flag take 8 bytes and the 64 two-byte units of the name take
  // 128, so the first record starts at 65 + 136 = 201. Both offsets are constexpr so that the
  // lambdas below can use them without a capture.
  constexpr qsizetype kFirstRecord = kFirstLayer + 8 + 128;
  struct Case {
    const char* what;
    std::function<void(QByteArray&)> damage;
    bool seal;
    BlockError error;
  };
  // The first row turns the current index 1 into 0, which is a valid index, so only the stale seal
  // can refuse it. The size that cuts a layer ends 4 bytes into the 8-byte head of the first
  // record. Index -2 is refused, while -1 is the legal value for no current layer.
  const Case cases[] = {
      {"a byte after the size", [](QByteArray& b) { b[40] = char(b[40] ^ 1); }, false, BlockError::Damaged},
      {"another GUID", [](QByteArray& b) { b[0] = char(b[0] ^ 1); }, true, BlockError::UnknownVersion},
      {"nothing at all", [](QByteArray& b) { b.clear(); }, false, BlockError::Damaged},
      {"cut inside its GUID", [](QByteArray& b) { b.truncate(10); }, false, BlockError::Damaged},
      {"a size beyond the buffer", [](QByteArray& b) { PatchInt32(b, 32, int32_t(b.size() + 1)); }, false,
       BlockError::Damaged},
      {"a size below the fixed part", [](QByteArray& b) { PatchInt32(b, 32, 20); }, false, BlockError::Damaged},
      {"a size that cuts a layer", [](QByteArray& b) { PatchInt32(b, 32, kFirstRecord + 4); }, true,
       BlockError::Damaged},
      {"a huge layer count", [](QByteArray& b) { PatchInt32(b, 36, 0x7fffffff); }, true, BlockError::Damaged},
      {"a negative object count", [](QByteArray& b) { PatchInt32(b, kFirstLayer, -1); }, true, BlockError::Damaged},
      {"a record larger than what is left", [](QByteArray& b) { PatchInt32(b, kFirstRecord, 1 << 20); }, true,
       BlockError::Damaged},
      {"a record smaller than its head", [](QByteArray& b) { PatchInt32(b, kFirstRecord, 3); }, true,
       BlockError::Damaged},
      {"a current index below -1", [](QByteArray& b) { PatchInt32(b, 40, -2); }, true, BlockError::Damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QByteArray block = good;
    c.damage(block);
    // Sealing has to follow the damage; otherwise these rows would fail on the seal and never
    // reach the check they are named after.
    if (c.seal) SealMeasureBlock(block);
    const BlockReadResult read = ReadMeasureBlock(block);
    EXPECT_EQ(read.error, c.error);
    EXPECT_EQ(read.block, MeasureBlock{}) << "nothing of a refused block is kept";
  }
  EXPECT_STREQ(BlockErrorText(BlockError::Damaged), "ids_errordata");
}

TEST(MeasureBlock, AResolutionThatIsNoNumberReadsAsUncalibrated) {
  QByteArray block = WriteMeasureBlock(TwoLayers());
  for (double stored : {std::nan(""), -5.0, HUGE_VAL}) {
    // The resolution is the double at offset 48. Not a number, negative and infinite values all
    // become 0, the same value an uncalibrated block has.
    std::memcpy(block.data() + 48, &stored, sizeof stored);
    SealMeasureBlock(block);
    EXPECT_EQ(ReadMeasureBlock(block).block.resolution, 0) << stored;
  }
}

TEST(MeasureBlock, ACurrentIndexBeyondTheLayersLeavesNoneCurrent) {
  QByteArray block = WriteMeasureBlock(TwoLayers());
  // Index 5 is too high for two layers and is replaced by -1, unlike an index below -1, which
  // refuses the whole block.
  PatchInt32(block, 40, 5);
  SealMeasureBlock(block);
  const BlockReadResult read = ReadMeasureBlock(block);
  EXPECT_EQ(read.block.layers.size(), 2u);
  EXPECT_EQ(read.block.currentIndex, -1);
}

TEST(MeasureBlock, AGroupNamingNoObjectIsDroppedAndTheLayerKept) {
  MeasureBlock stored = TwoLayers();
  // The layer has records 0 to 2, so member 7 names nothing. The second group is valid by itself
  // but is dropped too, while the next layer is still read correctly.
  stored.layers[0].groups = {{.members = {7}}, {.members = {0}}};
  const BlockReadResult read = ReadMeasureBlock(WriteMeasureBlock(stored));
  ASSERT_EQ(read.error, BlockError::None);
  EXPECT_TRUE(read.droppedGroups);
  EXPECT_TRUE(read.block.layers[0].groups.empty()) << "and the groups after it";
  EXPECT_EQ(read.block.layers[0].records.size(), 3u);
  EXPECT_EQ(read.block.layers[1], TwoLayers().layers[1]);
}

/// A block of an older version, built field by field.
QByteArray OldBlock(int version, const std::function<void(orvex::ByteWriter&)>& body) {
  orvex::ByteWriter out;
  const QByteArray guid = BlockVersionGuid(version);
  // The 16 zero bytes and the size of 0 only hold their places, so that `body` starts at offset
  // 36.
  out.Append({reinterpret_cast<const uint8_t*>(guid.data()), 16}).Zeros(16).Le<uint32_t>(0);
  body(out);
  QByteArray block(reinterpret_cast<const char*>(out.View().data()), qsizetype(out.Size()));
  // The size is known only after `body` has run, and sealing comes last so that it sees the
  // finished bytes.
  PatchInt32(block, 32, int32_t(block.size()));
  SealMeasureBlock(block);
  return block;
}

TEST(MeasureBlock, OlderVersionsLackTheFieldsThatCameLater) {
  // Version 4: no resolution, so the layer follows the reserved value at offset 48; no groups yet.
  const QByteArray v4 = OldBlock(4, [](orvex::ByteWriter& out) {
    // These are the layer count, the current index and the reserved value, at offsets 36, 40 and
    // 44.
    out.Le<int32_t>(1).Le<int32_t>(0).Le<int32_t>(0);
    out.Le<int32_t>(1).Le<int32_t>(1).Utf16Text(u"old", 64);
    const QByteArray record = Record(0, "pt");
    out.Append({reinterpret_cast<const uint8_t*>(record.data()), size_t(record.size())});
  });
  const BlockReadResult four = ReadMeasureBlock(v4);
  ASSERT_EQ(four.error, BlockError::None);
  EXPECT_EQ(four.block.version, 4);
  EXPECT_EQ(four.block.resolution, 0);
  EXPECT_EQ(four.block.layers[0].name, "old");
  EXPECT_EQ(four.block.layers[0].records, (std::vector{Record(0, "pt")}));

  // Version 22 with a name length of 1: only a NUL, and the layers follow it.
  const QByteArray v22 = OldBlock(22, [](orvex::ByteWriter& out) {
    // The name length counts the NUL, so 1 means an empty name followed by a single two-byte unit.
    out.Le<int32_t>(1).Le<int32_t>(0).Le<int32_t>(0).Le<double>(3).U8(1).Le<uint16_t>(0);
    // A layer without objects: count 0, visible, an empty name in its 64 units, and a last 0 for
    // its groups, which version 4 does not have.
    out.Le<int32_t>(0).Le<int32_t>(1).Utf16Text(u"", 64).Le<int32_t>(0);
  });
  const BlockReadResult named = ReadMeasureBlock(v22);
  ASSERT_EQ(named.error, BlockError::None);
  EXPECT_EQ(named.block.magnificationName, "");
  EXPECT_EQ(named.block.layers.size(), 1u);

  // Version 1: a narrow name and 212 reserved bytes.
  const QByteArray v1 = OldBlock(1, [](orvex::ByteWriter& out) {
    out.Le<int32_t>(1).Le<int32_t>(-1).Le<int32_t>(0);
    out.Le<int32_t>(0).Le<int32_t>(1).Text("caf\xe9", 64).Zeros(212);
  });
  // The single byte 0xe9 must come back as é. Using at() makes a refused block throw here instead
  // of indexing an empty list.
  EXPECT_EQ(ReadMeasureBlock(v1).block.layers.at(0).name, QString::fromUtf8("café"));
}

}  // namespace
}  // namespace skylarq
