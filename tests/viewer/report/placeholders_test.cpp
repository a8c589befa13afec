/*
 * Checks how placeholders in WordprocessingML paragraphs are replaced from a ReportData, and how
 * picture placeholders are matched to pictures. The paragraph tests parse a small XML fragment and
 * resolve it in place through the lookup that TextLookup makes, then check the text, the markup or
 * the returned result. The picture tests pass plain values.
 */
#include <gtest/gtest.h>

#include "viewer/report/model/placeholders.h"

namespace skylarq::report {
namespace {

constexpr const char* kNamespaces = R"( xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";

// A placeholder may be split over several runs. With the data below, {{MT.1.-1.1}} names table 1,
// its last row and column 1, so it gives 3. Row 4, row -4 and column 6 do not exist and 01 has a
// leading zero, so those stay as written. {{SELF}} shows that a replaced value is not searched
// again.
TEST(Placeholders, JoinTheRunsOfAParagraphAndKeepTheirFormatting) {
  struct Case {
    const char* runs;
    const char* text;  // the paragraph's text afterwards
    const char* xml;   // a piece of the paragraph afterwards
  } cases[] = {
      {"<w:r><w:t>{{MT.1.</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>-1</w:t></w:r><w:r><w:t>.1}} mm</w:t></w:r>",
       "3 mm", R"(<w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve"></w:t></w:r>)"},
      {"<w:hyperlink><w:r><w:t>{{L</w:t></w:r></w:hyperlink><w:sdt><w:sdtContent><w:r><w:t>U}}</w:t></w:r>"
       "</w:sdtContent></w:sdt>",
       "Millimetre", R"(<w:t xml:space="preserve">Millimetre</w:t>)"},
      {"<w:ins><w:r><w:t>{{L</w:t></w:r></w:ins><w:del><w:r><w:delText>x</w:delText></w:r></w:del><w:r><w:t>U}}</w:t>"
       "</w:r>",
       "Millimetre", "<w:delText>x</w:delText>"},
      {"<w:r><w:instrText>{{LU}}</w:instrText></w:r><w:r><w:t>{{lu}}{{lu}</w:t></w:r>", "mm{{lu}",
       "<w:instrText>{{LU}}</w:instrText>"},
      {"<w:r><w:t>{{SELF}} {{MT.1.4.1}} {{MT.1.-4.1}} {{MT.01.1.1}} {{MT.1.1.6}}</w:t></w:r>",
       "{{lu}} {{MT.1.4.1}} {{MT.1.-4.1}} {{MT.01.1.1}} {{MT.1.1.6}}", ""},
  };
  ReportData data;
  data.fields = {{"{{LU}}", "Millimetre"}, {"{{lu}}", "mm"}, {"{{SELF}}", "{{lu}}"}};
  data.tables = {{.rows = {{"1", "a", "b", "c", "d"}, {"2", "e", "f", "g", "h"}, {"3", "i", "j", "k", "l"}}}};
  const PlaceholderLookup lookup = TextLookup(data);
  for (const Case& c : cases) {
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_string((std::string("<w:p") + kNamespaces + ">" + c.runs + "</w:p>").c_str()));
    ResolvePlaceholders(xml.first_child(), kWordText, lookup);
    EXPECT_EQ(ParagraphText(xml.first_child(), kWordText), c.text) << c.runs;
    std::ostringstream out;
    xml.save(out, "", pugi::format_raw);
    EXPECT_NE(out.str().find(c.xml), std::string::npos) << out.str();
  }
}

TEST(Placeholders, CellsAreFilledOnlyWhileTheTablesHoldRows) {
  ReportData data;
  // One table without rows: the placeholder names a table that exists but a cell that does not.
  data.tables.resize(1);
  pugi::xml_document xml;
  xml.load_string((std::string("<w:p") + kNamespaces + "><w:r><w:t>{{MT.1.1.1}}</w:t></w:r></w:p>").c_str());
  EXPECT_FALSE(ResolvePlaceholders(xml.first_child(), kWordText, TextLookup(data)));
}

TEST(Placeholders, PicturesGoByNumberOnlyWhenAllAreNumbered) {
  // Picture numbers count from 1 and may repeat, while results count from 0. An unnumbered entry,
  // given as 0, makes the whole list go by position.
  EXPECT_EQ(AssignPictures({1, 1, 2}), (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(AssignPictures({0, 2}), (std::vector<int>{0, 1}));
  EXPECT_EQ(PictureNumber("{{IP3}}"), 3);
  EXPECT_EQ(PictureNumber("{{IP}}"), 0);
  EXPECT_EQ(PictureNumber("{{IPx}}"), std::nullopt);
  EXPECT_EQ(PictureNumber("photo"), std::nullopt);
}

}  // namespace
}  // namespace skylarq::report
