/*
 * Feeds short XML texts to ParseOemConfig and checks the fields it fills, or that it gives no
 * result at all.
 */
#include "tests/viewer/support/viewer_test.h"

namespace skylarq {
namespace {

TEST(OemConfig, ReadsIdentitySwitchesAndDefaults) {
  // "TRUE" and "1" both switch on, while the empty uvc element switches nothing. The oem inside
  // unit is passed over, the 9 for videointerp becomes -1, and uvcsam is read as hexadecimal in
  // either case.
  const auto oem = ParseOemConfig(R"(
    <config ascom="TRUE" gige="1">
      <oem company="Acme" ver="2.0" url="https://acme.example" uistyle="black" videointerp="9" imageinterp="2"
           uvcsam="1a2B" showcompanyonmainwindow="1"/>
      <title lang="de" text="Sternwarte"/>
      <unit><oem app="ignored"/></unit>
      <camerapane><group e="flip"/><group e="roi"/></camerapane>
      <uvc/>
    </config>)");
  ASSERT_TRUE(oem);
  EXPECT_TRUE(oem->astronomy && oem->gige && !oem->uvc);
  EXPECT_EQ(oem->version, "2.0.30594.20260120");
  EXPECT_EQ(oem->urlDisplay, "https://acme.example");
  EXPECT_EQ(std::tuple(oem->uiStyle, oem->videoInterpolation, oem->imageInterpolation), std::tuple(4, -1, 2));
  EXPECT_EQ(oem->uvcSampleId, 0x1A2B);
  EXPECT_EQ(oem->hiddenCameraGroups, (QStringList{"flip", "roi"}));
  EXPECT_EQ(oem->WindowTitle("de"), "Sternwarte");
  // No title is given for "en", so one is built from the company.
  EXPECT_EQ(oem->WindowTitle("en"), "Acme Astrelle");
}

TEST(OemConfig, RefusesBrokenFilesAndNamesThatLeaveTheirFolder) {
  // XML allows one root element, so a second is an error.
  for (const char* xml : {"", "not xml", "<config><oem app='A'>", "<config/><more/>", "<c><oem app='..'/></c>",
                          "<c><oem app='../home'/></c>", "<c><oem company='/etc'/></c>"}) {
    EXPECT_FALSE(ParseOemConfig(xml)) << xml;
  }
}

}  // namespace
}  // namespace skylarq
