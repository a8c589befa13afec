/*
 * Checks the byte writer and reader against hand-written bytes, including reads past the end, and
 * the checksum against its published check value.
 */
#include "common/byte_io.h"

#include <gtest/gtest.h>

#include "common/crc.h"

namespace orvex {
namespace {

TEST(ByteIo, WritesTheExactBytesAndReadsThemBack) {
  ByteWriter writer;
  // The leading zero is a placeholder patched below. Text keeps three letters and a terminator in
  // its four bytes.
  writer.Le<uint16_t>(0).Be<uint32_t>(0x0A0B0C0D).Text("abcdef", 4).Utf16Text(u"é", 2);
  writer.PatchLe<uint16_t>(0, 0x0102);
  const Bytes bytes = writer.Take();
  EXPECT_EQ(bytes, (Bytes{2, 1, 10, 11, 12, 13, 'a', 'b', 'c', 0, 0xE9, 0, 0, 0}));

  ByteReader reader(bytes);
  EXPECT_EQ(reader.Le<uint16_t>(), 0x0102);
  EXPECT_EQ(reader.Be<uint32_t>(), 0x0A0B0C0Du);
  EXPECT_EQ(reader.Text(4), "abc");
  EXPECT_EQ(reader.Utf16Text(2), u"é");
  EXPECT_TRUE(reader.Ok());
}

TEST(ByteReader, StaysFailedAfterAnOverrun) {
  const Bytes bytes{1, 2, 3};
  ByteReader reader(bytes);
  EXPECT_EQ(reader.Le<uint32_t>(), 0u);
  // Going back to a valid place does not clear the failure.
  reader.Seek(0);
  EXPECT_EQ(reader.U8(), 0);
  EXPECT_FALSE(reader.Ok());

  ByteReader wrapping(bytes);
  // Twice this count wraps around to 2 bytes, which would seem to fit in the three there are.
  EXPECT_EQ(wrapping.Utf16Text(SIZE_MAX / 2 + 2), u"");
  EXPECT_FALSE(wrapping.Ok());
}

TEST(Crc32, MatchesTheCheckValue) { EXPECT_EQ(Crc32(AsBytes("123456789")), 0xCBF43926u); }

}  // namespace
}  // namespace orvex
