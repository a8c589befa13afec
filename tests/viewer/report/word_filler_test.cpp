/*
 * Checks the filling of Word templates by building small packages in memory, filling them with
 * known data and looking at the result. Most checks save the package and let a Python script read
 * it back, so the output must also open in an independent reader; the picture tests that need
 * exact markup read the parts straight from the package. The cases cover text, tables that grow by
 * rows and columns, column widths, and pictures fitted into their placeholders' boxes.
 */
#include "viewer/report/model/word_filler.h"

#include "tests/viewer/report/report_fixture.h"

namespace skylarq::report {
namespace {

// Prints the paragraphs first and then the tables, whatever their order in the body. The reader
// repeats a merged cell's text for each grid column it covers, which matters when reading the
// expected rows.
constexpr const char* kReadTables = R"(
import sys, docx
d = docx.Document(sys.argv[1])
for p in d.paragraphs: print("P", p.text)
for t in d.tables:
    print("T", len(t.columns))
    for r in t.rows: print("R", "|".join(c.text for c in r.cells))
)";

// The text goes into the XML as it stands, so it must not hold characters that need escaping.
std::string Cell(const std::string& text) {
  return "<w:tc><w:tcPr><w:tcW w:w=\"5000\" w:type=\"dxa\"/></w:tcPr><w:p><w:r><w:rPr><w:i/></w:rPr><w:t>" + text +
         "</w:t></w:r></w:p></w:tc>";
}

// Gives a table of one column, with one cell per row. A grid of a single column is what lets a
// placeholder add the report's columns.
std::string Table(std::initializer_list<std::string> rows) {
  std::string xml = "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"5000\"/></w:tblGrid>";
  for (const std::string& row : rows) xml += "<w:tr>" + Cell(row) + "</w:tr>";
  return xml + "</w:tbl>";
}

class WordFillerTest : public ReportTest {};

// The paragraph's placeholder is split over three runs and reads "{{MT.1.-1.1}}" when joined:
// first table, last row, first column, which is 3 with three rows. The second table of the data
// has no rows, so "{{MT.2}}" stays as text, though its table still grows to five columns.
TEST_F(WordFillerTest, FillsCellsAndGrowsTablesByRowsAndColumns) {
  ooxml::Package package = WordPackage(
      "<w:p><w:r><w:t>Last: {{MT.1</w:t></w:r><w:r><w:t>.-1.</w:t></w:r><w:r><w:t>1}}, {{LU}}</w:t></w:r></w:p>" +
      Table({"{{MT}}"}) + Table({"{{MH}}", "{{MT.1}}"}) + Table({"{{MT.2}}"}));
  ReportData data = FiveColumnData(3);
  data.fields = {{"{{LU}}", "Millimetre"}};
  ASSERT_TRUE(FillWordDocument(package, data));
  EXPECT_EQ(Reopen(package, "docx", kReadTables),
            "P Last: 3, Millimetre\n"
            "T 5\nR 1|12|13|14|15\nR 2|22|23|24|25\nR 3|32|33|34|35\n"
            "T 5\nR No.|Length|Area|Angle|Note\nR 1|12|13|14|15\nR 2|22|23|24|25\nR 3|32|33|34|35\n"
            "T 5\nR {{MT.2}}||||\n");
}

// This table already has three columns, so none are added: the values go from the placeholder's
// cell to the right and the fourth and fifth are dropped. They also replace "x" and "{{MH}}",
// which stand in their way.
TEST_F(WordFillerTest, WritesOnlyTheColumnsATableHas) {
  ooxml::Package package = WordPackage(
      "<w:tbl><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>"
      "<w:tr>" +
      Cell("{{MT}}") + Cell("x") + Cell("{{MH}}") + "</w:tr></w:tbl>");
  ASSERT_TRUE(FillWordDocument(package, FiveColumnData(2)));
  EXPECT_EQ(Reopen(package, "docx", kReadTables), "T 3\nR 1|12|13\nR 2|22|23\n");
}

// Filling three rows copies the template row twice, along with its picture and bookmark. Drawing
// ids must differ within a document, so the copies of id 7 get 8 and 9. The bookmark stays in one
// row alone, as its name may occur once.
TEST_F(WordFillerTest, AddedRowsGetDrawingIdsOfTheirOwn) {
  ooxml::Package package = WordPackage(
      "<w:tbl><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr>"
      "<w:tc><w:p><w:bookmarkStart w:id=\"0\" w:name=\"logo\"/><w:r><w:drawing><wp:inline><wp:extent cx=\"9\" "
      "cy=\"9\"/><wp:docPr id=\"7\" name=\"logo\"/></wp:inline></w:drawing></w:r><w:bookmarkEnd "
      "w:id=\"0\"/></w:p></w:tc>" +
      Cell("{{MT}}") + "</w:tr></w:tbl>");
  ASSERT_TRUE(FillWordDocument(package, FiveColumnData(3)));
  EXPECT_EQ(Reopen(package, "docx", R"(
import sys, docx
body = docx.Document(sys.argv[1]).element.body
print(sorted(body.xpath(".//wp:docPr/@id")), len(body.xpath(".//w:bookmarkStart")), len(body.xpath(".//w:tr")))
)"),
            "['7', '8', '9'] 1 3\n");
}

// Both rows span the whole grid of two columns. The five values need five cells, and the last one
// keeps the span of two, so the grid grows from two columns to six and the reader shows 15 twice.
// The "Results" row above must widen to six as well, or the rows would no longer line up.
TEST_F(WordFillerTest, APlaceholderSpanningColumnsGivesACellToEveryReportColumn) {
  const std::string spanned = "<w:tc><w:tcPr><w:tcW w:w=\"6000\" w:type=\"dxa\"/><w:gridSpan w:val=\"2\"/></w:tcPr>";
  ooxml::Package package =
      WordPackage("<w:tbl><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr>" + spanned +
                  "<w:p><w:r><w:t>Results</w:t></w:r></w:p></w:tc></w:tr><w:tr>" + spanned +
                  "<w:p><w:r><w:t>{{MT}}</w:t></w:r></w:p></w:tc></w:tr></w:tbl>");
  ASSERT_TRUE(FillWordDocument(package, FiveColumnData(2)));
  EXPECT_EQ(Reopen(package, "docx", kReadTables),
            "T 6\nR Results|Results|Results|Results|Results|Results\nR 1|12|13|14|15|15\nR 2|22|23|24|25|25\n");
}

TEST_F(WordFillerTest, ColumnsShareTheWidthEquallyUnlessAWordWouldBreak) {
  // The grid's widths, and whether every row's cells take the same widths.
  constexpr const char* kWidths = R"(
import sys, docx
t = docx.Document(sys.argv[1]).tables[0]._tbl
grid = [int(w) for w in t.xpath("./w:tblGrid/w:gridCol/@w:w")]
print(grid, all([int(w) for w in r.xpath("./w:tc/w:tcPr/w:tcW/@w:w")] == grid for r in t.tr_lst))
)";
  // The widths add up to the table's width in each case. At 3000 an equal share is 1000, too
  // little for "Eccentricity", which takes 1535 and leaves 663 + 802 for the others. At 1500 even
  // the needs do not fit, and 304 + 811 + 385 divides what there is.
  const struct {
    int width;
    std::string title;
    const char* widths;
  } kCases[] = {
      // Room for every word: equal shares.
      {9000, "Area", "[3000, 3000, 3000] True\n"},
      // A long word gets what it needs and the others share the rest.
      {3000, "Eccentricity", "[663, 1535, 802] True\n"},
      // Too narrow even so: shares in proportion to the needs, never wider than the table.
      {1500, "Eccentricity", "[304, 811, 385] True\n"},
  };
  for (const auto& [width, title, widths] : kCases) {
    std::string body = "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"";
    body += std::to_string(width);
    body += "\"/></w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW w:w=\"";
    body += std::to_string(width);
    // The size is in half points, so 16 is 8 point type. It belongs to the case, as the space a
    // word needs depends on it.
    body +=
        "\" w:type=\"dxa\"/></w:tcPr><w:p><w:r><w:rPr><w:sz w:val=\"16\"/></w:rPr><w:t>{{MH}}</w:t></w:r></w:p></w:tc>"
        "</w:tr></w:tbl>";
    ooxml::Package package = WordPackage(body);
    ReportData data = FiveColumnData(1);
    data.columnTitles = {"No.", title, "Note"};
    // Cuts the rows of five cells down to the three titles, so that the data agrees with itself.
    for (ReportTable& table : data.tables)
      for (std::vector<std::string>& row : table.rows) row.resize(3);
    ASSERT_TRUE(FillWordDocument(package, data));
    EXPECT_EQ(Reopen(package, "docx", kWidths), widths) << width << " " << title;
  }
}

TEST_F(WordFillerTest, PutsPicturesByNumberOrPositionFittedIntoTheirBoxes) {
  // Builds a paragraph with one inline picture in a square box of 2540000 units, which is 200
  // points at 12700 units to the point. The size stands both in the extent and in the picture's
  // own transform. `title` is a piece of attribute text, so a case can give a title, a description
  // or both.
  const auto inline_picture = [](int id, const std::string& title) {
    return "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"2540000\" cy=\"2540000\"/><wp:docPr id=\"" +
           std::to_string(id) + "\" name=\"p\" " + title +
           "/><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"old\"/></pic:blipFill>"
           "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"2540000\" cy=\"2540000\"/></a:xfrm></pic:spPr>"
           "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
  };
  // A PNG keeps its width in bytes 16 to 19, high byte first, so byte 19 tells the pictures apart:
  // 400 is 0x190 and gives 144, 100 gives 100. A picture that was not filled has no part to look
  // up and prints "-".
  const char* script = R"(
import sys, docx
d = docx.Document(sys.argv[1])
for s in d.inline_shapes:
    rid = s._inline.graphic.graphicData.pic.blipFill.blip.embed
    part = d.part.related_parts.get(rid)
    print(s._inline.docPr.get("title") or s._inline.docPr.get("descr"), part.blob[19] if part else "-",
          s.width.pt, s.height.pt)
)";
  ReportData data;
  // In the box of 200 by 200 points the first picture is limited by its width and becomes 200 by
  // 150, and the second by its height and becomes 100 by 200.
  data.pictures = {{SolidPng(400, 300, 255, 0, 0), 400, 300}, {SolidPng(100, 200, 0, 0, 255), 100, 200}};
  // The cases cover one picture used twice, a description read when the title is empty, "{{IP}}"
  // in the first drawing taking the first picture, a number beyond the two pictures, and a title
  // that is no placeholder. The last two keep their box of 200 by 200.
  struct Case {
    std::vector<std::string> titles;
    const char* shown;  // title, width's low byte of the shown picture, points
  } cases[] = {
      {{"title=\"{{IP1}}\"", "title=\"{{IP1}}\"", "title=\"\" descr=\"{{IP2}}\""},
       "{{IP1}} 144 200.0 150.0\n{{IP1}} 144 200.0 150.0\n{{IP2}} 100 100.0 200.0\n"},
      {{"title=\"{{IP}}\"", "title=\"{{IP2}}\"", "title=\"{{IP3}}\""},
       "{{IP}} 144 200.0 150.0\n{{IP2}} 100 100.0 200.0\n{{IP3}} - 200.0 200.0\n"},
      {{"title=\"{{IP2}}\"", "title=\"{{IP3}}\"", "title=\"logo\""},
       "{{IP2}} 100 100.0 200.0\n{{IP3}} - 200.0 200.0\nlogo - 200.0 200.0\n"},
  };
  for (const Case& c : cases) {
    std::string body;
    for (size_t i = 0; i < c.titles.size(); ++i) body += inline_picture(int(i + 1), c.titles[i]);
    ooxml::Package package = WordPackage(body);
    ASSERT_TRUE(FillWordDocument(package, data));
    EXPECT_EQ(Reopen(package, "docx", script), c.shown) << c.titles[0];
  }
}

TEST_F(WordFillerTest, APictureShowsTheWholeImageWhateverWasDoneToThePlaceholder) {
  // A placeholder cropped by half, recoloured, with a drawing of its own beside its bitmap, stretched into part of its
  // box, turned and mirrored.
  ooxml::Package package = WordPackage(
      R"(<w:p><w:r><w:drawing><wp:inline><wp:extent cx="2540000" cy="2540000"/><wp:docPr id="1" name="p" )"
      R"(title="{{IP1}}"/><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed="old"><a:grayscl/>)"
      R"(<a:extLst><a:ext uri="{96DAC541-7B7A-43D3-8B79-37D633B846F1}"><asvg:svgBlip )"
      R"(xmlns:asvg="http://schemas.microsoft.com/office/drawing/2016/SVG/main" r:embed="svg"/></a:ext></a:extLst>)"
      R"(</a:blip><a:srcRect l="50000"/><a:stretch><a:fillRect r="50000"/></a:stretch></pic:blipFill><pic:spPr>)"
      R"(<a:xfrm rot="5400000" flipH="1"><a:off x="0" y="0"/><a:ext cx="2540000" cy="2540000"/></a:xfrm></pic:spPr>)"
      R"(</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>)");
  ReportData data;
  data.pictures = {{SolidPng(100, 50, 0, 255, 0), 100, 50}};
  ASSERT_TRUE(FillWordDocument(package, data));
  // Reads the markup itself, because a reader would not report leftovers of the crop, the
  // recolouring or the second drawing.
  const std::string& body = *package.Find("word/document.xml");
  const size_t fill = body.find("<pic:blipFill>");
  ASSERT_NE(fill, std::string::npos) << body;
  // Nine is the length of the text searched for, so this takes the five characters of the id
  // behind it. Searching from `fill` keeps it to this picture's bitmap.
  const std::string id = body.substr(body.find("r:embed=\"", fill) + 9, 5);
  // The crop, effects, rotation and mirroring are gone and the stretch covers the whole box. The
  // image is twice as wide as high, so the height falls from 2540000 to 1270000 while the width
  // stays.
  EXPECT_EQ(body.substr(fill, body.find("</pic:spPr>") - fill),
            "<pic:blipFill><a:blip r:embed=\"" + id +
                "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
                "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"2540000\" cy=\"1270000\"/></a:xfrm>");
}

TEST_F(WordFillerTest, FillsHeadersAndAnchoredPicturesKeepingTheirPlace) {
  ooxml::Package package = WordPackage(
      "<w:p><w:r><w:drawing><wp:anchor><wp:simplePos x=\"0\" y=\"0\"/><wp:positionH relativeFrom=\"page\">"
      "<wp:posOffset>914400</wp:posOffset></wp:positionH><wp:extent cx=\"1270000\" cy=\"1270000\"/>"
      "<wp:docPr id=\"1\" name=\"p\" descr=\"{{IP}}\"/><a:graphic><a:graphicData><pic:pic><pic:blipFill>"
      "<a:blip "
      "r:embed=\"old\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r></w:p>");
  package.Put("word/header1.xml",
              R"(<w:hdr xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:p><w:r><w:t>)"
              R"({{LU}}</w:t></w:r></w:p></w:hdr>)");
  // The header is a part of its own, and this relationship is what ties it to the document.
  ooxml::AddRelationship(package, "word/document.xml",
                         "http://schemas.openxmlformats.org/officeDocument/2006/relationships/header", "header1.xml");
  ReportData data;
  data.fields = {{"{{LU}}", "Millimetre"}};
  data.pictures = {{SolidPng(100, 50, 0, 255, 0), 100, 50}};
  ASSERT_TRUE(FillWordDocument(package, data));
  // Filled text is marked to keep its spaces, which XML readers of this format may otherwise trim
  // at the ends.
  EXPECT_NE(package.Find("word/header1.xml")->find("<w:t xml:space=\"preserve\">Millimetre</w:t>"), std::string::npos);
  const std::string& body = *package.Find("word/document.xml");
  EXPECT_NE(body.find(R"(<wp:posOffset>914400</wp:posOffset>)"), std::string::npos);
  EXPECT_NE(body.find(R"(<wp:extent cx="1270000" cy="635000"/>)"), std::string::npos) << body;
  const std::string id = body.substr(body.find("r:embed=\"") + 9, 5);
  // Follows the new id through the relationships to the stored part, which must hold the picture's
  // bytes unchanged.
  EXPECT_EQ(*package.Find(ooxml::RelationshipTarget(package, "word/document.xml", id)), data.pictures[0].png);
}

}  // namespace
}  // namespace skylarq::report
