#include "tests/viewer/report/report_fixture.h"
#include "viewer/report/model/word_filler.h"
#include "viewer/report/model/workbook_filler.h"

namespace skylarq::report {
namespace {

class ShippedTemplatesTest : public ReportTest {
 protected:
  static ooxml::Package Shipped(const std::string& name) {
    auto package = ooxml::Package::Open(std::string(SHIPPED_TEMPLATES) + "/" + name);
    EXPECT_TRUE(package) << name;
    return package ? *package : ooxml::Package();
  }
  static ReportData Data() {
    ReportData data = FiveColumnData(2);
    data.tables[1] = data.tables[0];
    data.fields = {{"{{YYYY}}", "2026"}, {"{{mm}}", "03"},     {"{{DD}}", "07"},         {"{{HH}}", "09"},
                   {"{{MM}}", "05"},     {"{{SS}}", "01"},     {"{{LU}}", "Millimetre"}, {"{{lu}}", "mm"},
                   {"{{su}}", "mm²"},    {"{{AU}}", "Degree"}, {"{{au}}", "°"}};
    data.pictures = {{SolidPng(40, 30, 255, 0, 0), 40, 30}, {SolidPng(30, 40, 0, 0, 255), 30, 40}};
    return data;
  }
};

constexpr const char* kReadWord = R"py(
import sys, docx
d = docx.Document(sys.argv[1])
for p in d.paragraphs:
    if "{{" in p.text or ":" in p.text: print(p.text)
for t in d.tables: print([[c.text for c in r.cells] for r in t.rows])
for s in d.inline_shapes:
    part = d.part.related_parts[s._inline.graphic.graphicData.pic.blipFill.blip.embed]
    print(s._inline.docPr.get("title"), part.partname, round(s.width.pt), round(s.height.pt))
)py";

TEST_F(ShippedTemplatesTest, TheWordReportFillsEveryField) {
  ooxml::Package package = Shipped("Report.docx");
  ASSERT_TRUE(FillWordDocument(package, Data()));
  EXPECT_EQ(
      Reopen(package, "docx", kReadWord),
      "Date: 2026-03-07   Time: 09:05:01\n"
      "Length unit: Millimetre (mm)   Area unit: mm²   Angle unit: Degree (°)\n"
      "[['No.', 'Length', 'Area', 'Angle', 'Note'], ['1', '12', '13', '14', '15'], ['2', '22', '23', '24', '25'], "
      "['1', '12', '13', '14', '15'], ['2', '22', '23', '24', '25']]\n"
      "{{IP1}} /word/media/report1.png 454 340\n");
}

TEST_F(ShippedTemplatesTest, TheComparisonShowsEachImageWithItsTable) {
  ooxml::Package package = Shipped("Side by side.docx");
  ASSERT_TRUE(FillWordDocument(package, Data()));
  const std::string table =
      "[['No.', 'Length', 'Area', 'Angle', 'Note'], ['1', '12', '13', '14', '15'], ['2', '22', '23', '24', '25']]\n";
  EXPECT_EQ(Reopen(package, "docx", kReadWord),
            "Date: 2026-03-07   Time: 09:05:01\n"
            "Length unit: Millimetre (mm)   Area unit: mm²   Angle unit: Degree (°)\n"
            "[['First image', 'Second image'], ['', '']]\n" +
                table + table +
                "{{IP1}} /word/media/report1.png 232 174\n"
                "{{IP2}} /word/media/report2.png 131 174\n");
  // The two pictures stand side by side, each in its half of the text area.
  EXPECT_EQ(Reopen(package, "docx", R"py(
import sys, docx
d = docx.Document(sys.argv[1])
for s in d.inline_shapes:
    cell = next(a for a in s._inline.iterancestors() if a.tag.endswith("}tc"))
    row = cell.getparent()
    print(s._inline.docPr.get("title"), "row", row.getparent().tr_lst.index(row), "cell", row.tc_lst.index(cell), "of", int(cell.tcPr.tcW.w), "twips", s.width <= int(cell.tcPr.tcW.w) * 635)
)py"),
            "{{IP1}} row 1 cell 0 of 4819 twips True\n{{IP2}} row 1 cell 1 of 4819 twips True\n");
}

TEST_F(ShippedTemplatesTest, WordTablesOfManyColumnsFillTheTextAreaInSmallType) {
  ReportData data = Data();
  data.columnTitles = {"No.",   "Name",     "Centre", "Diameter", "Area",        "Length",
                       "Angle", "Distance", "Width",  "Height",   "Eccentricity"};
  for (ReportTable& table : data.tables)
    for (std::vector<std::string>& row : table.rows) row.resize(data.columnTitles.size(), "3840.00");
  // Where each table's borders fall from the left margin, in twips. The indent is where the first cell's text starts,
  // so the left border lies a cell margin before it; the right border may fall short of the text width only by what
  // splitting it into equal columns rounds away.
  constexpr const char* kGeometry = R"py(
import sys, docx
d = docx.Document(sys.argv[1])
section = d.sections[0]
text = (section.page_width - section.left_margin - section.right_margin) // 635
def twips(element, path, default):
    found = element.xpath(path)
    return int(found[0]) if found else default
for t in d.tables:
    left = twips(t._tbl, "./w:tblPr/w:tblInd/@w:w", 0) - twips(t._tbl, "./w:tblPr/w:tblCellMar/w:left/@w:w", 108)
    grid = sum(int(w) for w in t._tbl.xpath("./w:tblGrid/w:gridCol/@w:w"))
    rows = {sum(int(w) for w in r.xpath("./w:tc/w:tcPr/w:tcW/@w:w")) for r in t._tbl.tr_lst}
    sizes = {r.font.size and r.font.size.pt for row in t.rows for c in row.cells for p in c.paragraphs for r in p.runs}
    print(len(t.columns), "columns from", left, "to", left + grid, "of", text, "width", twips(t._tbl, "./w:tblPr/w:tblW/@w:w", 0), "rows", sorted(rows), "type", sorted(sizes, key=str))
    widths = [int(w) for w in t._tbl.xpath("./w:tblGrid/w:gridCol/@w:w")]
    titles = [c.text for c in t.rows[0].cells]
    print("widest", titles[widths.index(max(widths))], "narrowest", titles[widths.index(min(widths))])
)py";
  for (const char* name : {"Report.docx", "Side by side.docx"}) {
    ooxml::Package package = Shipped(name);
    ASSERT_TRUE(FillWordDocument(package, data));
    // Each column is as wide as its longest word needs, so that none is broken, and shares the rest.
    const std::string table =
        "11 columns from 0 to 9638 of 9638 width 9638 rows [9638] type [8.0]\nwidest Eccentricity narrowest No.\n";
    // The comparison lays its two pictures out in a table of two halves, without type of its own.
    std::string expected = table;
    if (std::string(name) != "Report.docx") {
      expected.insert(0,
                      "2 columns from 0 to 9638 of 9638 width 9638 rows [9638] type [None]\n"
                      "widest First image narrowest First image\n");
      expected += table;
    }
    EXPECT_EQ(Reopen(package, "docx", kGeometry), expected) << name;
  }
}

TEST_F(ShippedTemplatesTest, TheSpreadsheetReportFillsEveryFieldAndItsTableLiesClearOfThePicture) {
  ooxml::Package package = Shipped("Report.xlsx");
  ASSERT_TRUE(FillWorkbook(package, Data()));
  // The rows that hold anything, by number, and the rows the picture covers at the sheet's row height.
  EXPECT_EQ(Reopen(package, "xlsx", R"py(
import sys, math, re, zipfile, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).active
for number, row in enumerate(sheet.iter_rows(min_row=2, max_row=30, max_col=5, values_only=True), start=2):
    if any(v is not None for v in row): print(number, row)
drawing = zipfile.ZipFile(sys.argv[1]).read("xl/drawings/drawing1.xml").decode()
first = int(re.search(r"<xdr:from>.*?<xdr:row>(\d+)</xdr:row>", drawing).group(1)) + 1
height = int(re.search(r'<xdr:ext cx="\d+" cy="(\d+)"', drawing).group(1)) / 12700
print("picture", first, first + math.ceil(height / sheet.sheet_format.defaultRowHeight) - 1)
print("one page wide", bool(sheet.sheet_properties.pageSetUpPr and sheet.sheet_properties.pageSetUpPr.fitToPage),
      sheet.page_setup.fitToWidth, sheet.page_setup.fitToHeight)
)py"),
            "2 ('Date', '2026-03-07 09:05:01', None, None, None)\n"
            "3 ('Length unit', 'Millimetre (mm)', None, None, None)\n"
            "4 ('Angle unit', 'Degree (°)', None, None, None)\n"
            "16 ('No.', 'Length', 'Area', 'Angle', 'Note')\n"
            "17 (1, 12, 13, 14, 15)\n18 (2, 22, 23, 24, 25)\n19 (1, 12, 13, 14, 15)\n20 (2, 22, 23, 24, 25)\n"
            "picture 1 13\n"
            // Printed, the picture and the table are not cut at the edge of the page.
            "one page wide True 1 0\n");
}

}  // namespace
}  // namespace skylarq::report
