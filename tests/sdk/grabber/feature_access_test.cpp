/*
 * Checks the reading and writing of camera features through a register description, with a
 * 256-byte array in place of a device. The register tests share the description that `Map()`
 * parses; each makes its own `Registers` and passes its `Read()` or `Write()` port to the
 * functions under test. Results are checked in the returned codes and values and, for writes, in
 * the bytes left in the array. The last two tests need no array: one unpacks zip archives held in
 * memory, the other fetches a description through a port that records the addresses it is asked
 * for.
 */
#include "sdk/grabber/feature_access.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "sdk/grabber/description_url.h"
#include "tests/sdk/grabber/zip_archive.h"

namespace orvex::grabber {
namespace {

/// A register space of 256 bytes whose ports can be told to move fewer bytes than asked.
struct Registers {
  uint8_t bytes[256] = {};
  // Bytes to hold back from a move, which still returns `S_OK`; the reduced `*size` is the only
  // sign of it.
  uint64_t shortBy = 0;
  // A failing code here is returned before the address is checked or a byte is moved, so it takes
  // precedence over `shortBy`.
  HRESULT failure = S_OK;

  // `size` goes both ways: the count asked for on entry, the count moved on return.
  HRESULT Move(uint64_t address, void* data, uint64_t* size, bool toDevice) {
    if (FAILED(failure)) return failure;
    // The bound is tested with the full size asked for, before `shortBy` reduces it, so a short
    // move cannot hide an access past the array.
    if (address + *size > sizeof bytes) return E_INVALIDARG;
    *size -= std::min(*size, shortBy);
    if (toDevice) {
      std::memcpy(bytes + address, data, *size);
    } else {
      std::memcpy(data, bytes + address, *size);
    }
    return S_OK;
  }
  // The port captures `this`, so it must not outlive the object, and it follows later changes to
  // `shortBy` and `failure`.
  TLPort Read() {
    return [this](uint64_t address, void* data, uint64_t* size) { return Move(address, data, size, false); };
  }
  TLPort Write() {
    return [this](uint64_t address, void* data, uint64_t* size) { return Move(address, data, size, true); };
  }
};

// The types come from this table, keyed by feature name, and not from the XML element alone.
// `TLWriteCommand` depends on them: it takes "Go" and refuses "Word".
const TLTypeMap kTypes = {{"Little2", TLType::Integer},
                          {"Big2", TLType::Integer},
                          {"Big8", TLType::Integer},
                          {"Word", TLType::Integer},
                          {"Byte", TLType::Integer},
                          {"DeviceUserID", TLType::String},
                          {"Go", TLType::Command},
                          {"FlashZoneSelector", TLType::Enumeration},
                          {"FlashZoneSize", TLType::Integer},
                          {"FlashZoneAddress", TLType::Integer},
                          {"FlashEraseAddress", TLType::Integer},
                          {"FlashEraseSize", TLType::Integer},
                          {"FlashErase", TLType::Command}};

// Parsed on the first call and then shared, so tests must only read it. Addresses overlap or touch
// on purpose: `Little2` and `Big2` cover the same two bytes, and `Go` at 48 directly follows the
// 16 bytes of `DeviceUserID` at 32.
const TLXml& Map() {
  static const TLXml map(R"(<RegisterDescription>
      <IntReg Name="Little2"><Address>0</Address><Length>2</Length></IntReg>
      <IntReg Name="Big2"><Address>0</Address><Length>2</Length><Endianess>BigEndian</Endianess></IntReg>
      <IntReg Name="Big8"><Address>8</Address><Length>8</Length><Endianess>BigEndian</Endianess></IntReg>
      <IntReg Name="Word"><Address>16</Address></IntReg>
      <IntReg Name="Byte"><Address>20</Address><Length>1</Length></IntReg>
      <StringReg Name="DeviceUserID"><Address>32</Address><Length>16</Length></StringReg>
      <Command Name="Go"><Address>48</Address><CommandValue>7</CommandValue></Command>
      <Enumeration Name="FlashZoneSelector"><EnumEntry Name="User"><Value>2</Value></EnumEntry></Enumeration>
      <IntReg Name="FlashZoneSize"><Address>64</Address></IntReg>
      <IntReg Name="FlashZoneAddress"><Address>96</Address></IntReg>
      <IntReg Name="FlashEraseAddress"><Address>128</Address></IntReg>
      <IntReg Name="FlashEraseSize"><Address>132</Address></IntReg>
      <Command Name="FlashErase"><Address>136</Address><CommandValue>1</CommandValue></Command>
      </RegisterDescription>)",
                         kTypes);
  return map;
}

TEST(FeatureAccess, ReadsInTheRegistersByteOrderAndWidth) {
  Registers registers;
  registers.bytes[0] = 0x12;
  registers.bytes[1] = 0x34;
  // Each byte holds its own index, so `Big8` is 0x08090A0B0C0D0E0F and a 32-bit read of it keeps
  // the low half, 0x0C0D0E0F.
  for (int i = 8; i < 16; ++i) registers.bytes[i] = static_cast<uint8_t>(i);
  // All ones show how a value is widened: read into 64 bits it must be 0xFFFFFFFF, with no sign
  // carried into the upper half.
  std::memset(registers.bytes + 16, 0xFF, 4);
  uint32_t u32 = 0;
  uint64_t u64 = 0;
  ASSERT_EQ(TLReadIntegral(registers.Read(), &Map(), "Big2", u32), S_OK);
  EXPECT_EQ(u32, 0x1234u);
  ASSERT_EQ(TLReadIntegral(registers.Read(), &Map(), "Little2", u32), S_OK);
  EXPECT_EQ(u32, 0x3412u);
  ASSERT_EQ(TLReadIntegral(registers.Read(), &Map(), "Word", u64), S_OK);
  EXPECT_EQ(u64, 0xFFFFFFFFu);
  ASSERT_EQ(TLReadIntegral(registers.Read(), &Map(), "Big8", u32), S_OK);
  EXPECT_EQ(u32, 0x0C0D0E0Fu);
  // A feature absent from the description and an absent description give different codes.
  EXPECT_EQ(TLReadIntegral(registers.Read(), &Map(), "Missing", u32), E_NOTIMPL);
  EXPECT_EQ(TLReadIntegral(registers.Read(), nullptr, "Word", u32), E_UNEXPECTED);
  registers.shortBy = 1;
  EXPECT_EQ(TLReadIntegral(registers.Read(), &Map(), "Word", u32), kWrongByteCount);
  // `shortBy` is still 1, but the port now fails outright, and its own code must come back
  // unchanged.
  registers.failure = E_GEN_FAILURE;
  EXPECT_EQ(TLReadIntegral(registers.Read(), &Map(), "Word", u32), E_GEN_FAILURE);
}

TEST(FeatureAccess, WritesCutAndExtendedToTheRegister) {
  Registers registers;
  const TLNode& big8 = *Map().findNode("Big8");
  // A signed -1 is sign-extended to the register's eight bytes, so all of them become 0xFF.
  ASSERT_EQ(WriteIntegral<int32_t>(registers.Write(), big8, -1), S_OK);
  for (int i = 8; i < 16; ++i) EXPECT_EQ(registers.bytes[i], 0xFF);
  // The same 32 bits as an unsigned value are zero-extended. In big-endian order the four zeros
  // come first, and they must replace the 0xFF bytes left by the previous write.
  ASSERT_EQ(WriteIntegral<uint32_t>(registers.Write(), big8, 0xFFFFFFFF), S_OK);
  const uint8_t expected[8] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(registers.bytes + 8, expected, 8), 0);
  // Only the low byte of 0x1234 fits the one-byte register; the neighbour at 21 must stay 0.
  ASSERT_EQ(TLWriteIntegral<uint32_t>(registers.Write(), &Map(), "Byte", 0x1234), S_OK);
  EXPECT_EQ(registers.bytes[20], 0x34);
  EXPECT_EQ(registers.bytes[21], 0);
  // No value is passed: the 7 comes from the `CommandValue` in the description.
  ASSERT_EQ(TLWriteCommand(registers.Write(), &Map(), "Go"), S_OK);
  EXPECT_EQ(registers.bytes[48], 7);
  EXPECT_EQ(TLWriteCommand(registers.Write(), &Map(), "Word"), E_INVALIDARG);
  EXPECT_EQ(TLWriteIntegral<uint32_t>(registers.Write(), &Map(), "Missing", 1), E_NOTIMPL);
  registers.shortBy = 3;
  EXPECT_EQ(TLWriteIntegral<uint32_t>(registers.Write(), &Map(), "Word", 1), kWrongByteCount);
}

TEST(FeatureAccess, StringsStopAtTheirEndOrFirstNul) {
  Registers registers;
  // The length is given outright because the literal has a NUL inside: two letters, the NUL and
  // seven more letters make 10 bytes.
  std::memcpy(registers.bytes + 32, "AB\0garbage", 10);
  std::string text;
  ASSERT_EQ(TLReadString(registers.Read(), &Map(), "DeviceUserID", text), S_OK);
  EXPECT_EQ(text, "AB");
  const std::string full(16, 'x');
  ASSERT_EQ(TLWriteString(registers.Write(), &Map(), full), S_OK);
  EXPECT_EQ(registers.bytes[48], 0) << "no terminating NUL beyond the register";
  // With all 16 bytes used there is no NUL to stop at, so the register's length ends the string.
  ASSERT_EQ(TLReadString(registers.Read(), &Map(), "DeviceUserID", text), S_OK);
  EXPECT_EQ(text, full);
  EXPECT_EQ(TLWriteString(registers.Write(), &Map(), full + "y"), E_INVALIDARG);
  // Unlike the integer reads above, a string write does not pass on the port's code: `E_FAIL`
  // comes out as `E_INVALIDARG`.
  registers.failure = E_FAIL;
  EXPECT_EQ(TLWriteString(registers.Write(), &Map(), "a"), E_INVALIDARG);

  const TLXml huge(R"(<RegisterDescription><StringReg Name="DeviceUserID"><Address>0</Address>
                      <Length>0xFFFFFFFF</Length></StringReg></RegisterDescription>)",
                   kTypes);
  // Cleared because a failing port alone would make the write below give `E_INVALIDARG`.
  registers.failure = S_OK;
  EXPECT_EQ(TLReadString(registers.Read(), &huge, "DeviceUserID", text), E_INVALIDARG) << "nothing is allocated";
  EXPECT_EQ(TLWriteString(registers.Write(), &huge, "a"), E_INVALIDARG);
}

// A zone's number is the value of its selector entry, 2 for `User`, or -1 when there is no such
// entry. It indexes the per-zone registers: with a step of 4, the size of zone 2 is at 64 + 8 and
// its address at 96 + 8.
TEST(FeatureAccess, FlashZonesBoundTheirRanges) {
  Registers registers;
  const uint32_t increment = 4;
  const int zone = FlashZone(&Map(), FlashZoneKind::User);
  ASSERT_EQ(zone, 2);
  EXPECT_EQ(FlashZone(&Map(), FlashZoneKind::Gold), -1);
  registers.bytes[64 + 2 * increment] = 100;
  registers.bytes[96 + 2 * increment] = 0x40;
  EXPECT_EQ(FlashCheckSize(zone, 0, 100, &Map(), registers.Read(), increment), S_OK);
  // An offset equal to the zone's size is refused even for a length of 0, while 0 + 100 above just
  // fits. Next, 50 + 51 is one byte too many.
  EXPECT_EQ(FlashCheckSize(zone, 100, 0, &Map(), registers.Read(), increment), E_INVALIDARG);
  EXPECT_EQ(FlashCheckSize(zone, 50, 51, &Map(), registers.Read(), increment), E_INVALIDARG);
  // The offset is relative to the zone, so 0x40 + 8 = 0x48 goes to the erase address and 16 to the
  // erase size; the command then writes its 1.
  ASSERT_EQ(FlashZoneErase(registers.Read(), registers.Write(), &Map(), zone, 8, 16, increment), S_OK);
  EXPECT_EQ(registers.bytes[128], 0x48);
  EXPECT_EQ(registers.bytes[132], 16);
  EXPECT_EQ(registers.bytes[136], 1);
}

TEST(Unzip, TakesTheFirstFileOnly) {
  std::string text = "old";
  ASSERT_TRUE(unzip(Zip({{"a.xml", "first"}, {"b.xml", "second"}}), text));
  EXPECT_EQ(text, "first");
  // An empty first file is a failure that clears `text`; the search does not go on to the second
  // file.
  EXPECT_FALSE(unzip(Zip({{"a.xml", ""}, {"b.xml", "second"}}), text));
  EXPECT_EQ(text, "");
  text = "kept";
  EXPECT_FALSE(unzip(AsBytes("not a zip"), text));
  EXPECT_EQ(text, "kept");
  // Cutting the archive in half removes its end, where a zip file keeps its central directory.
  Bytes damaged = Zip({{"a.xml", std::string(1000, 'q')}});
  damaged.resize(damaged.size() / 2);
  EXPECT_FALSE(unzip(damaged, text));
}

TEST(DescriptionUrl, ReadsLocalRegisters) {
  const Bytes zipped = Zip({{"cam.xml", "<z/>"}});
  std::vector<uint64_t> reads;
  // The size asked for picks the answer: a read of exactly the archive's size gets the archive,
  // any other gets the letter p throughout.
  const TLPort read = [&](uint64_t address, void* data, uint64_t* size) {
    reads.push_back(address);
    std::memset(data, 'p', *size);
    if (*size == zipped.size()) std::memcpy(data, zipped.data(), zipped.size());
    return S_OK;
  };
  char length[32];
  // The numbers in these URLs are hexadecimal, so the length is printed as such and "8000" is
  // expected as address 0x8000.
  std::snprintf(length, sizeof length, "%zX", zipped.size());
  EXPECT_EQ(DescriptionFromUrl(std::string("local:cam.zip;8000;") + length, read), "<z/>");
  EXPECT_EQ(DescriptionFromUrl(std::string("local:///cam.zip;8000;") + length + "?SchemaVersion=1.0.0", read), "<z/>");
  EXPECT_EQ(DescriptionFromUrl("local:cam.xml;8000;4?SchemaVersion=1.1.0", read), "pppp");
  // The view's 25 characters include the NUL and the junk after it, and the URL must end at the
  // NUL.
  EXPECT_EQ(DescriptionFromUrl(std::string_view("local:cam.ZIP;8000;4\0junk", 25), read), "pppp");
  EXPECT_EQ(reads, (std::vector<uint64_t>{0x8000, 0x8000, 0x8000, 0x8000}));
  // In turn: a zero length, no length, an address that is not hexadecimal, a length beyond 64
  // bits, a length too large to accept, another scheme and an empty URL.
  for (const char* url :
       {"local:cam.xml;8000;0", "local:cam.xml;8000", "local:cam.xml;zz;4", "local:cam.xml;8000;FFFFFFFFFFFFFFFFFF",
        "local:cam.xml;0;FFFFFFFFFFFF", "http://host/cam.xml", ""}) {
    EXPECT_EQ(DescriptionFromUrl(url, read), "") << url;
  }
  EXPECT_EQ(reads.size(), 4u) << "no port read for a URL that names no usable block";
}

}  // namespace
}  // namespace orvex::grabber
