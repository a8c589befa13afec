/*
 * Feeds small XML descriptions to TLXml and checks the nodes it builds. A type map says which
 * features are wanted and of which type; the parser follows pointers between elements to find each
 * one's address, limits and default. Three outcomes are kept apart: a feature is accepted, it is
 * refused while the map stays valid, or the whole map fails with E_FAIL. Further tests cover the
 * nesting limit, external entities, the built-in feature lists and number parsing.
 */
#include "sdk/grabber/register_map.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace orvex::grabber {
namespace {

// The features wanted by these tests. Elements outside the list, such as ExposureReg and Base,
// still serve as targets of pointers.
const TLTypeMap kTypes = {{"Exposure", TLType::Integer}, {"Start", TLType::Command},       {"Name", TLType::String},
                          {"Mode", TLType::Enumeration}, {"Cooler", TLType::Boolean},      {"Pixel", TLType::Float},
                          {"Late", TLType::Integer},     {"ExposureTime", TLType::Integer}};

// Adds the root element that the parser insists on; a document with another root fails.
std::string Doc(const std::string& body) {
  return "<?xml version=\"1.0\"?><RegisterDescription>" + body + "</RegisterDescription>";
}

TEST(RegisterMap, FollowsValueAndAddressPointers) {
  const TLXml map(Doc(R"(<Category Name="Root"><Group>
      <Integer Name="Exposure"><pValue>ExposureReg</pValue><Max>100</Max><Min>0x10</Min><Inc>2</Inc></Integer>
      </Group></Category>
      <IntReg Name="ExposureReg"><Address>0x1000</Address><Length>2</Length><Endianess>BigEndian</Endianess></IntReg>
      <IntReg Name="ExposureTime"><Address>0x100</Address><Address>0x20</Address><pAddress>Base</pAddress></IntReg>
      <Integer Name="Base"><Value>0x3000</Value></Integer>
      <Integer Name="ExposureTimeDef"><Value>077</Value></Integer>
      <Integer Name="Late"><Address>010</Address></Integer>)"),
                  kTypes);
  ASSERT_EQ(map.status(), S_OK);
  const TLNode* exposure = map.findNode("Exposure");
  ASSERT_NE(exposure, nullptr);
  // The feature has no address of its own: pValue leads to ExposureReg, which supplies address,
  // length and byte order, while the limits come from the Integer itself.
  EXPECT_EQ(exposure->address, 0x1000u);
  EXPECT_EQ(exposure->length, 2u);
  EXPECT_FALSE(exposure->littleEndian);
  EXPECT_TRUE(exposure->isUnsigned);
  EXPECT_EQ(exposure->max, 100u);
  EXPECT_EQ(exposure->min, 16u);
  EXPECT_EQ(exposure->inc, 2u);
  const TLNode* time = map.findNode("ExposureTime");
  ASSERT_NE(time, nullptr);
  // All addresses are summed, the pointed-to one included: 0x100 + 0x20 + 0x3000 = 0x3120.
  EXPECT_EQ(time->address, 0x3120u);
  // Four bytes is the length when none is given.
  EXPECT_EQ(time->length, 4u);
  // The default comes from the separate element named ExposureTimeDef. A leading zero means octal,
  // so 077 is 63.
  EXPECT_EQ(time->def, 077u);
  EXPECT_EQ(map.findNode("Late")->address, 8u);
}

TEST(RegisterMap, KeepsTypesAndStaticValues) {
  const TLXml map(Doc(R"(
      <Command Name="Start"><Address>4</Address><CommandValue>0x5</CommandValue></Command>
      <Enumeration Name="Mode"><Address>8</Address><Sign> Signed</Sign><Endianess>BigEndian </Endianess>
        <EnumEntry Name="A"><Value>3</Value></EnumEntry><EnumEntry Name="NoValue"/>
        <EnumEntry><Value>9</Value></EnumEntry><EnumEntry Name="B"><Value>-1</Value></EnumEntry></Enumeration>
      <Integer Name="Cooler"><Address>12</Address></Integer>
      <Float Name="Pixel"><Value> 2.5 </Value><Max>7.25xyz</Max></Float>
      <StringReg Name="Name"><Address>0x20</Address><Length>16</Length></StringReg>)"),
                  kTypes);
  ASSERT_EQ(map.status(), S_OK);
  EXPECT_EQ(map.findNode("Start")->commandValue, 5u);
  EXPECT_EQ(map.findNode("Start")->length, 4u);
  const TLNode* mode = map.findNode("Mode");
  // Of the four entries two remain: one without a value and one without a name are dropped.
  ASSERT_EQ(mode->entries.size(), 2u);
  // The value -1 is kept as its 32-bit pattern.
  EXPECT_EQ(mode->entries[1].value, 0xFFFFFFFFu);
  EXPECT_EQ(mode->def, 3u) << "the first entry without a Def feature";
  // The blanks in " Signed" and "BigEndian " keep them from matching, so both settings stay at
  // their defaults, unsigned and little-endian.
  EXPECT_TRUE(mode->isUnsigned) << "texts compare exactly";
  EXPECT_TRUE(mode->littleEndian);
  const TLNode* cooler = map.findNode("Cooler");
  ASSERT_NE(cooler, nullptr) << "a Boolean may be written as an Integer";
  EXPECT_EQ(cooler->onValue, 1);
  EXPECT_EQ(cooler->offValue, 0);
  EXPECT_FLOAT_EQ(map.findNode("Pixel")->fvalue, 2.5f);
  EXPECT_FLOAT_EQ(map.findNode("Pixel")->fmax, 7.25f);
  EXPECT_EQ(map.findNode("Name")->length, 16u);
}

TEST(RegisterMap, RefusesFeaturesThatCannotBeRead) {
  // Each of these drops one feature and leaves the status at S_OK: a Boolean of three bytes, a
  // string without a length, an enumeration without a usable entry, and a Float where the map
  // wants an Integer.
  const struct {
    const char* xml;
    const char* refused;
  } cases[] = {
      {R"(<Boolean Name="Cooler"><Length>3</Length></Boolean>)", "Cooler"},
      {R"(<StringReg Name="Name"><Address>1</Address></StringReg>)", "Name"},
      {R"(<Enumeration Name="Mode"><EnumEntry Name="A"/></Enumeration>)", "Mode"},
      {R"(<Float Name="Exposure"><Value>1</Value></Float>)", "Exposure"},
  };
  for (const auto& c : cases) {
    const TLXml map(Doc(c.xml), kTypes);
    EXPECT_EQ(map.status(), S_OK) << c.xml;
    EXPECT_FALSE(map.hasNode(c.refused)) << c.xml;
  }
  // A refused element does not block a later one of the same name; the first accepted one wins.
  const TLXml map(Doc(R"(<Boolean Name="Cooler"><Length>3</Length></Boolean>
      <Boolean Name="Cooler"><Address>1</Address></Boolean><Boolean Name="Cooler"><Address>2</Address></Boolean>)"),
                  kTypes);
  EXPECT_EQ(map.findNode("Cooler")->address, 1u);
}

TEST(RegisterMap, FailsWholeButKeepsWhatCameBefore) {
  // An unreadable number fails the map from that point on, so the Exposure before it survives. A
  // document that is cut off, has the wrong root or is empty fails before any element is taken,
  // even when Exposure comes first.
  const struct {
    std::string xml;
    bool keepsExposure;
  } cases[] = {
      {Doc(R"(<Integer Name="Exposure"/><IntReg Name="Late"><Address>zz</Address></IntReg>)"), true},
      {Doc(R"(<Integer Name="Exposure"/><Float Name="Pixel"><Value>1,5</Value></Float>)"), true},
      {Doc(R"(<IntReg Name="Late"><Address>0x1FFFFFFFFFFFFFFFF</Address></IntReg>)"), false},
      {"<RegisterDescription><Integer Name=\"Exposure\">", false},
      {"<Other><Integer Name=\"Exposure\"/></Other>", false},
      {"", false},
  };
  for (const auto& c : cases) {
    const TLXml map(c.xml, kTypes);
    EXPECT_EQ(map.status(), E_FAIL) << c.xml;
    EXPECT_EQ(map.hasNode("Exposure"), c.keepsExposure) << c.xml;
  }
}

TEST(RegisterMap, MatchesNamesByContainment) {
  const TLXml map(Doc(R"(<Integer Name="ExposureTime"/><Integer Name="Late"/>)"), kTypes);
  EXPECT_EQ(map.matchName("Late"), "Late");
  // The text asked for may be just a part of the feature's name.
  EXPECT_EQ(map.matchName("Time"), "ExposureTime");
  EXPECT_EQ(map.matchName("Gain"), std::nullopt);
}

TEST(RegisterMap, RefusesDeepDocumentsBeforeReading) {
  std::string deep;
  // The tags are never closed. A parser that recurses for each level could run out of stack here,
  // so the depth is checked first.
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  const TLXml map(Doc(deep + "<Integer Name=\"Exposure\"/>"), kTypes);
  EXPECT_EQ(map.status(), E_FAIL);

  std::string nested = "<Integer Name=\"Late\"/>";
  // The groups number kMaxXmlDepth - 2; the root and the Integer bring the nesting to exactly the
  // limit, which must still be accepted.
  for (size_t i = 0; i + 2 < kMaxXmlDepth; ++i) {
    // Each group holds text that looks like tags, in quotes, a comment and a CDATA section.
    // Counting any of it as a level would push the document over the limit.
    nested.insert(0, "<g x='a>b' y=\"/>\"><!--<b>--><![CDATA[<c>]]>");
    nested += "</g>";
  }
  EXPECT_EQ(TLXml(Doc(nested), kTypes).status(), S_OK) << "markup inside comments and quotes does not nest";
  EXPECT_FALSE(XmlDepthWithin("<a><b/>", 1) && XmlDepthWithin("<a><b>", 1));
  EXPECT_FALSE(XmlDepthWithin("<a x='>", 10)) << "an unterminated tag";
}

TEST(RegisterMap, ResolvesNoEntities) {
  const TempDir folder;
  const auto file = folder / "entity.txt";
  std::ofstream(file) << "0x10";
  const TLXml map("<!DOCTYPE RegisterDescription [<!ENTITY e SYSTEM \"" + file.string() + "\">]>" +
                      Doc("<Integer Name=\"Exposure\"><Address>&e;</Address></Integer>"),
                  kTypes);
  const TLNode* exposure = map.findNode("Exposure");
  // Failing the document and leaving the entity unexpanded are both accepted. An address of 0x10
  // would mean that the outside file had been read.
  EXPECT_TRUE(map.status() == E_FAIL || (exposure && exposure->address != 0x10));
}

TEST(RegisterMap, CameraMapKnowsItsFeatures) {
  // Pins the number of features, so adding or removing one means changing this line too.
  EXPECT_EQ(CamFeatureTypes().size(), 190u);
  // Names that the device operations use, beyond what older descriptions carry.
  EXPECT_EQ(CamFeatureTypes().at("EEPROMLength"), TLType::Integer);
  EXPECT_EQ(CamFeatureTypes().at("UART"), TLType::Integer);
  EXPECT_EQ(CamFeatureTypes().at("Flush"), TLType::Command);
  EXPECT_EQ(CamFeatureTypes().at("PixelFormat"), TLType::Enumeration);
  EXPECT_EQ(CamFeatureTypes().at("BlacklevelAutoadjust"), TLType::Boolean);
  EXPECT_EQ(LinkFeatureTypes().at("CxpPoCxpAuto"), TLType::Command);
}

TEST(RegisterMap, ReadsNumbersWithAutomaticBase) {
  // The prefix sets the base, so 017 is 15. Reading stops at the first character that does not
  // fit: "12ab" gives 12 and "x" gives 0. Negative numbers wrap, -5 to 2^32 - 5, while values
  // above 32 bits are held at 0xFFFFFFFF.
  const struct {
    const char* text;
    uint32_t value;
  } cases[] = {{"12", 12},
               {" 0x1F", 31},
               {"017", 15},
               {"", 0},
               {"x", 0},
               {"-1", 0xFFFFFFFF},
               {"-5", 0xFFFFFFFB},
               {"0x100000000", 0xFFFFFFFF},
               {"99999999999999999999999", 0xFFFFFFFF},
               {"12ab", 12}};
  for (const auto& c : cases) EXPECT_EQ(detail::ToU32(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace orvex::grabber
