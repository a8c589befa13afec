/*
 * Builds camera descriptions as XML text, backs them with registers held in a map, and checks the
 * model record, formats and status that TLCamXml derives from the two. Standard supplies the
 * contents of the registers that Description refers to, so a test changes the text or a register
 * to reach its case. The parser gets at the registers through the port that Camera::Read returns.
 */
#include "sdk/grabber/camera_description.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace orvex::grabber {
namespace {

/// A camera's registers: the strings and sizes that a description names, at the addresses it gives.
struct Camera {
  std::map<uint64_t, std::string> registers;
  // The returned port refers to this Camera, which must outlive it; a later change to the
  // registers shows in later reads.
  TLPort Read() {
    return [this](uint64_t address, void* data, uint64_t* size) {
      const auto found = registers.find(address);
      if (found == registers.end()) return E_GEN_FAILURE;
      // A value shorter than the register is padded with zeros: "CLS1" read as 16 bytes ends in
      // twelve of them.
      std::memset(data, 0, *size);
      std::memcpy(data, found->second.data(), std::min<uint64_t>(*size, found->second.size()));
      return S_OK;
    };
  }
};

// Entries are numbered from 0 in list order, so {"Mono8", "Other"} gives Mono8 the value 0 and
// Other the value 1.
std::string Entries(std::initializer_list<const char*> names) {
  std::string xml;
  unsigned value = 0;
  for (const char* name : names) {
    xml += "<EnumEntry Name=\"" + std::string(name) + "\"><Value>" + std::to_string(value++) + "</Value></EnumEntry>";
  }
  return xml;
}

// SensorType holds 1, the number of ProgressiveCCD, the second of its entries. The text in extra
// is placed beside the standard features.
std::string Description(const std::string& formats, const std::string& extra = "") {
  return R"(<RegisterDescription>
      <StringReg Name="ClsName"><Address>0x100</Address><Length>16</Length></StringReg>
      <StringReg Name="DeviceModelName"><Address>0x200</Address><Length>32</Length></StringReg>
      <StringReg Name="FPGAVersion"><Address>0x300</Address><Length>16</Length></StringReg>
      <IntReg Name="SensorWidth"><Address>0x400</Address></IntReg>
      <IntReg Name="SensorHeight"><Address>0x404</Address></IntReg>
      <Enumeration Name="SensorType"><Value>1</Value>)" +
         Entries({"GlobalShutterCMOS", "ProgressiveCCD"}) + R"(</Enumeration>
      <Enumeration Name="PixelFormat">)" +
         formats + "</Enumeration>" + extra + "</RegisterDescription>";
}

Camera Standard() {
  Camera camera;
  // The sizes are little-endian: 80 07 00 00 is 0x780, or 1920, and 38 04 00 00 is 0x438, or 1080.
  // The explicit length of 4 keeps the zero bytes, at which a string made from the bare literal
  // would end.
  camera.registers = {{0x100, "CLS1"},
                      {0x200, "Model One"},
                      {0x300, "010203040506"},
                      {0x400, std::string("\x80\x07\0\0", 4)},
                      {0x404, std::string("\x38\x04\0\0", 4)}};
  return camera;
}

TEST(CameraDescription, MakesTheModelRecord) {
  Camera camera = Standard();
  const TLCamXml xml(Description(Entries({"BayerRG8", "BayerRG12", "BayerRG12Packed", "BayerRG8"}),
                                 R"(<Integer Name="ExposureTime"><Min>10</Min><Max>1000000</Max></Integer>
                                    <Integer Name="ExposureTimeDef"><Value>5</Value></Integer>
                                    <Integer Name="Gain"><Min>100</Min><Max>500</Max></Integer>
                                    <Integer Name="GainDef"><Value>200</Value></Integer>
                                    <Integer Name="AcquisitionFrameRate"/>
                                    <Integer Name="AcquisitionFrameRateDef"><Value>150</Value></Integer>
                                    <Boolean Name="TECEnable"/><IntReg Name="DynamicDefectT1"/>
                                    <Enumeration Name="Binning">)" +
                                     Entries({"1x1"}) + "</Enumeration>"),
                     camera.Read());
  ASSERT_EQ(xml.status(), S_OK);
  EXPECT_EQ(xml.clsName(), "CLS1");
  // The first two pairs of digits become numbers without their leading zero; the other eight
  // digits stay as they are.
  EXPECT_EQ(xml.fpgaVersion(), "1.2.03040506");
  // BayerRG8 is listed twice in the description but appears once here.
  EXPECT_EQ(xml.pixelFormats(), (std::vector{PixelFormat::Raw8, PixelFormat::Raw12, PixelFormat::Raw12Pack}));
  const Model& model = xml.model();
  EXPECT_EQ(model.flags, Bits(ModelFlag::CcdProgressive | ModelFlag::Cmos | ModelFlag::Raw8 | ModelFlag::Raw12 |
                              ModelFlag::Raw12Pack | ModelFlag::Tec | ModelFlag::TecOnOff | ModelFlag::Grabber |
                              ModelFlag::PreciseFrameRate | ModelFlag::Ddr | ModelFlag::Buffer));
  EXPECT_EQ(model.bayer, kBayerRggb);
  EXPECT_STREQ(model.modelCode, "CLS1");
  EXPECT_EQ(model.resolutionTable[0].width, 1920u);
  EXPECT_EQ(model.resolutionTable[0].height, 1080u);
  // ExposureTimeDef is 5, below the minimum of 10, so it is not used, whereas the gain default of
  // 200 lies within 100 to 500 and is kept.
  EXPECT_EQ(model.expoDefault, 10000u) << "a default outside the range";
  EXPECT_EQ(model.gainDefault, 200);
  EXPECT_EQ(model.precisePercent, 90);
  EXPECT_TRUE(xml.binningNames().empty());
  EXPECT_EQ(xml.queryCaps(), 0u) << "one of the two defect thresholds is not enough";
}

TEST(CameraDescription, ReadsMonoFormats) {
  Camera camera = Standard();
  const TLCamXml xml(Description(Entries({"Mono8", "Mono10Packed", "Other"})), camera.Read());
  ASSERT_EQ(xml.status(), S_OK);
  // The unknown name Other is skipped without failing the description.
  EXPECT_EQ(xml.pixelFormats(), (std::vector{PixelFormat::Raw8, PixelFormat::Raw10Pack}));
  EXPECT_EQ(xml.model().bayer, kBayerNone);
  EXPECT_TRUE(xml.model().HasAll(ModelFlag::Mono | ModelFlag::Raw8 | ModelFlag::Raw10Pack));
}

TEST(CameraDescription, RefusesIncompleteCameras) {
  const struct {
    std::string xml;
    std::map<uint64_t, std::string> changes;
    HRESULT status;
  } cases[] = {
      {"<RegisterDescription><IntReg Name=\"SensorWidth\"/></RegisterDescription>", {}, E_NOTIMPL},
      {Description(Entries({"Mono8"})), {{0x200, ""}}, E_INVALIDARG},
      {Description(Entries({"Mono8"})), {{0x400, std::string(4, '\0')}}, E_INVALIDARG},
      {Description(Entries({"YUV422"})), {}, E_INVALIDARG},
      {"<RegisterDescription", {}, E_FAIL},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh camera, so that its register changes do not reach the next
    // one.
    Camera camera = Standard();
    for (const auto& [address, value] : c.changes) camera.registers[address] = value;
    EXPECT_EQ(TLCamXml(c.xml, camera.Read()).status(), c.status) << c.xml;
  }
  Camera silent = Standard();
  silent.registers.erase(0x404);
  // The error of the port itself comes through as the status.
  EXPECT_EQ(TLCamXml(Description(Entries({"Mono8"})), silent.Read()).status(), E_GEN_FAILURE);
}

TEST(CameraDescription, FormatsFpgaVersions) {
  EXPECT_EQ(FormatFpgaVersion("010212345678"), "1.2.12345678");
  EXPECT_EQ(FormatFpgaVersion("101212345678"), "10.12.12345678");
  // With eleven digits instead of twelve the text is returned unchanged.
  EXPECT_EQ(FormatFpgaVersion("01021234567"), "01021234567");
}

}  // namespace
}  // namespace orvex::grabber
