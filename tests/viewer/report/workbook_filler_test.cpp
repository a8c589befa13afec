/*
 * Checks the filling of spreadsheet templates, above all what happens to the rest of the workbook
 * when a table of results needs more rows than the template has. Packages are built in memory,
 * filled from known data, and then either reopened by a Python script or compared as XML. Inserted
 * rows must move cells, merges, pictures and sheet tables, and adjust formulas and charts on other
 * sheets that name the rows. The helpers add the relationships, second sheet and charts that such
 * references need. The last test checks the shifting of formulas and the column names without a
 * package.
 */
#include "viewer/report/model/workbook_filler.h"

#include "tests/viewer/report/report_fixture.h"

namespace skylarq::report {
namespace {

class WorkbookFillerTest : public ReportTest {};

// A target is relative to the folder of the part that owns the relationship, or starts with a
// slash and counts from the package's root; the tests use both forms.
struct Relationship {
  const char* id;
  const char* type;  // the last word of the type's name ("table")
  const char* target;
};

// Writes the relationships of `part` ("xl/worksheets/sheet1.xml").
void PutRelationships(ooxml::Package& package, const std::string& part, std::initializer_list<Relationship> list) {
  // The list is written whole, so relationships the part had before are not kept. Give them all in
  // one call.
  std::string xml = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  for (const Relationship& relationship : list)
    xml += std::string(R"(<Relationship Id=")") + relationship.id +
           R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/)" + relationship.type +
           R"(" Target=")" + relationship.target + R"("/>)";
  package.Put(ooxml::RelationshipsName(part), xml + "</Relationships>");
}

// Puts `added` into the part `name` before the first `before`.
void InsertBefore(ooxml::Package& package, const std::string& name, const std::string& before,
                  const std::string& added) {
  // Works on a copy and puts it back under the same name. The part must exist and contain
  // `before`: with no match, the insertion throws.
  std::string text = *package.Find(name);
  text.insert(text.find(before), added);
  package.Put(name, text);
}

// Lists a second sheet in the workbook, of the relationship `type` ("worksheet", "chartsheet"), held in `target`.
void AddSecondSheet(ooxml::Package& package, const std::string& name, const std::string& type,
                    const std::string& target) {
  // A sheet needs an entry in the workbook and a relationship with the same id, here "rIdS2". The
  // part at `target` is not made here and has to be put by the caller. The fixed ids allow one
  // such call per package.
  InsertBefore(package, "xl/workbook.xml", "</sheets>", R"(<sheet name=")" + name + R"(" sheetId="2" r:id="rIdS2"/>)");
  InsertBefore(
      package, "xl/_rels/workbook.xml.rels", "</Relationships>",
      R"(<Relationship Id="rIdS2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/)" + type +
          R"(" Target=")" + target + R"("/>)");
}

// A chart of one series over `values`, in the chart's namespace with the prefix `c` ("c:"), or by default without.
std::string ChartXml(const std::string& values, const std::string& c = "c:") {
  // With "c:" the root declares "xmlns:c" and the names carry the prefix; with an empty `c` it
  // declares "xmlns" and the names stand bare. The tests build both the input and the expected
  // chart here, so the two differ in the range alone.
  return "<" + c + R"(chartSpace xmlns)" + (c.empty() ? "" : ":c") +
         R"(="http://schemas.openxmlformats.org/drawingml/2006/chart"><)" + c + "ser><" + c + "val><" + c + "numRef><" +
         c + "f>" + values + "</" + c + "f></" + c + "numRef></" + c + "val></" + c + "ser></" + c + "chartSpace>";
}

// Anchor rows count from zero, so `fromRow` 10 is the sheet's row 11. The picture's own size is a
// square of 2540000 units, the box an image is fitted into, and the placeholder sits in the
// description.
std::string TwoCellPicture(const std::string& title, int fromRow, int toRow) {
  return R"(<xdr:twoCellAnchor editAs="oneCell"><xdr:from><xdr:col>4</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>)" +
         std::to_string(fromRow) +
         R"(</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>8</xdr:col>)"
         R"(<xdr:colOff>0</xdr:colOff><xdr:row>)" +
         std::to_string(toRow) +
         R"(</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to><xdr:pic><xdr:nvPicPr><xdr:cNvPr id="2" name="p" descr=")" +
         title +
         R"("/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill><a:blip r:embed="old"/></xdr:blipFill>)"
         R"(<xdr:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="2540000" cy="2540000"/></a:xfrm></xdr:spPr></xdr:pic>)"
         R"(<xdr:clientData/></xdr:twoCellAnchor>)";
}

// Four rows of results at row 5 mean three inserted rows. The template row itself ends up last, so
// its label "Results" moves to row 8, while the rows put in above it take over its style and
// height but not the label. What stood in row 10 moves to 13, and the merge with it. In the
// formula C4:C9 becomes C4:C12, but the reference to Sheet2 and the quoted "C9" are left as they
// are.
TEST_F(WorkbookFillerTest, InsertsTemplateRowsAndMovesWhatLiesBelow) {
  ooxml::Package package = WorkbookPackage(
      R"(<row r="1"><c r="A1" t="s"><s>{{LU}} ({{lu}})</s></c><c r="B1" t="s"><s>{{MT.1.-1.2}}</s></c></row>)"
      R"(<row r="5" ht="30" customHeight="1"><c r="A5" t="s"><s>Results</s></c><c r="C5" s="1" t="s"><s>{{MT}}</s></c></row>)"
      R"(<row r="10"><c r="A10"><f>SUM(C4:C9)+Sheet2!C9+"C9"</f><v>0</v></c></row>)",
      R"(<mergeCells count="1"><mergeCell ref="A10:B10"/></mergeCells>)", TwoCellPicture("{{IP1}}", 10, 20));
  ReportData data = FiveColumnData(4);
  data.tables[0].rows[1][4] = "=1+1";
  data.fields = {{"{{LU}}", "Millimetre"}, {"{{lu}}", "mm"}};
  // The image is 4 to 3, so in the square box it keeps the width of 2540000 and gets a height of
  // 1905000. The anchor comes out with one cell and a fixed size, and its zero-based row goes from
  // 10 to 13.
  data.pictures = {{SolidPng(400, 300, 0, 255, 0), 400, 300}};
  ASSERT_TRUE(FillWorkbook(package, data));
  EXPECT_EQ(Reopen(package, "xlsx", R"py(
import sys, zipfile, re, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheet = book.active
print(sheet["A1"].value, repr(sheet["B1"].value))
for r in range(5, 10):
    print(r, [sheet.cell(r, c).value for c in range(1, 8)], sheet.cell(r, 3).font.b, sheet.row_dimensions[r].height)
print(sheet["A13"].value, [str(m) for m in sheet.merged_cells.ranges], book.defined_names["Results"].attr_text)
drawing = zipfile.ZipFile(sys.argv[1]).read("xl/drawings/drawing1.xml").decode()
print(re.findall(r"<xdr:(\w+Anchor)", drawing), re.findall(r"<xdr:row>(\d+)<", drawing), re.findall(r'<xdr:ext cx="(\d+)" cy="(\d+)"', drawing))
)py"),
            "Millimetre (mm) 42\n"
            "5 [None, None, 1, 12, 13, 14, 15] True 30.0\n"
            "6 [None, None, 2, 22, 23, 24, '=1+1'] True 30.0\n"
            "7 [None, None, 3, 32, 33, 34, 35] True 30.0\n"
            "8 ['Results', None, 4, 42, 43, 44, 45] True 30.0\n"
            "9 [None, None, None, None, None, None, None] False None\n"
            "=SUM(C4:C12)+Sheet2!C9+\"C9\" ['A13:B13'] 'Sheet1'!$C$4:$C$12\n"
            "['oneCellAnchor'] ['13'] [('2540000', '1905000')]\n");
}

TEST_F(WorkbookFillerTest, TablesOfTheSheetGrowWithTheRowsInsertedInThemAndMoveWithThoseAbove) {
  ooxml::Package package =
      WorkbookPackage(R"(<row r="1"><c r="A1" t="s"><s>{{MH}}</s></c></row>)"
                      R"(<row r="2"><c r="A2" t="s"><s>{{MT}}</s></c></row>)"
                      R"(<row r="6"><c r="A6" t="s"><s>Below</s></c></row>)",
                      R"(<tableParts count="2"><tablePart r:id="rIdT1"/><tablePart r:id="rIdT2"/></tableParts>)");
  // One target is relative and one starts at the package's root, so both ways of naming a part
  // have to be followed.
  PutRelationships(package, "xl/worksheets/sheet1.xml",
                   {{"rIdT1", "table", "../tables/table1.xml"}, {"rIdT2", "table", "/xl/tables/table2.xml"}});
  // Builds the table both before and after filling. The range appears twice, in the table and in
  // its filter, and the two have to move together.
  const auto table = [](int id, const char* range, const char* name) {
    return std::string(R"(<table xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" id=")") +
           std::to_string(id) + R"(" name="T)" + std::to_string(id) + R"(" ref=")" + range + R"("><autoFilter ref=")" +
           range + R"("/><tableColumns count="1"><tableColumn id="1" name=")" + name + R"("/></tableColumns></table>)";
  };
  package.Put("xl/tables/table1.xml", table(1, "A1:E2", "{{MH}}"));
  package.Put("xl/tables/table2.xml", table(2, "A6:B7", "Below"));
  ASSERT_TRUE(FillWorkbook(package, FiveColumnData(3)));
  // Two rows were inserted at row 2: the results' table takes them, the one below moves down.
  EXPECT_EQ(*package.Find("xl/tables/table1.xml"), R"(<?xml version="1.0"?>)" + table(1, "A1:E4", "No."));
  // The tables are compared as whole text, so a change to anything but range and name would fail
  // too. The declaration in front comes from writing the part anew.
  EXPECT_EQ(*package.Find("xl/tables/table2.xml"), R"(<?xml version="1.0"?>)" + table(2, "A8:B9", "Below"));
}

// The report's five titles fill A1 to E1 and leave F1 empty, while the table has six columns. The
// first four take their cells' titles. The fifth would become "Note", but the sixth already has
// that name and a table's column names must differ, so it stays "Column5". Two rows of results
// insert one, which takes the range from F2 to F3.
TEST_F(WorkbookFillerTest, ATableWhoseHeaderIsFilledIsNamedByItsCells) {
  ooxml::Package package = WorkbookPackage(R"(<row r="1"><c r="A1" t="s"><s>{{MH}}</s></c></row>)"
                                           R"(<row r="2"><c r="A2" t="s"><s>{{MT}}</s></c></row>)",
                                           R"(<tableParts count="1"><tablePart r:id="rIdT1"/></tableParts>)");
  PutRelationships(package, "xl/worksheets/sheet1.xml", {{"rIdT1", "table", "../tables/table1.xml"}});
  // Its last column is named as a title of the report is, which its cell takes: that name cannot be taken twice.
  package.Put(
      "xl/tables/table1.xml",
      R"(<table xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" id="1" name="T" displayName="T" ref="A1:F2">)"
      R"(<tableColumns count="6"><tableColumn id="1" name="{{MH}}"/><tableColumn id="2" name="Column2"/>)"
      R"(<tableColumn id="3" name="Column3"/><tableColumn id="4" name="Column4"/>)"
      R"(<tableColumn id="5" name="Column5"/><tableColumn id="6" name="Note"/></tableColumns></table>)");
  ASSERT_TRUE(FillWorkbook(package, FiveColumnData(2)));
  EXPECT_EQ(Reopen(package, "xlsx", R"py(
import sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).active
table = sheet.tables["T"]
print(table.ref, [column.name for column in table.tableColumns], [sheet.cell(1, c).value for c in range(1, 7)])
)py"),
            "A1:F3 ['No.', 'Length', 'Area', 'Angle', 'Column5', 'Note'] "
            "['No.', 'Length', 'Area', 'Angle', 'Note', None]\n");
}

// The formula on the second sheet has both kinds of reference: Sheet1!C2:C3 names the sheet that
// grew and must follow it, while the bare A3 means its own sheet and must stay.
TEST_F(WorkbookFillerTest, OtherSheetsAndChartsFollowTheRowsTheyName) {
  ooxml::Package package =
      WorkbookPackage(R"(<row r="3"><c r="A3" t="s"><s>{{MT}}</s></c></row>)", "",
                      R"(<xdr:oneCellAnchor><xdr:from><xdr:col>8</xdr:col><xdr:colOff>0</xdr:colOff>)"
                      R"(<xdr:row>0</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>)"
                      R"(<xdr:ext cx="100" cy="100"/><xdr:graphicFrame/><xdr:clientData/></xdr:oneCellAnchor>)");
  AddSecondSheet(package, "Summary", "worksheet", "worksheets/sheet2.xml");
  package.Put("xl/worksheets/sheet2.xml",
              R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
              R"(<row r="1"><c r="A1"><f>AVERAGE(Sheet1!C2:C3)+A3</f></c></row></sheetData></worksheet>)");
  // These relationships alone tie the charts to the drawing, since the graphicFrame above is
  // empty.
  PutRelationships(package, "xl/drawings/drawing1.xml",
                   {{"rIdC1", "chart", "../charts/chart1.xml"}, {"rIdC2", "chart", "../charts/chart2.xml"}});
  // As the spreadsheet program writes a chart, and as other programs do, in the chart's namespace by default.
  package.Put("xl/charts/chart1.xml", ChartXml("Sheet1!$C$2:$C$3"));
  package.Put("xl/charts/chart2.xml", ChartXml("'Sheet1'!$C$2:$C$3", ""));
  ASSERT_TRUE(FillWorkbook(package, FiveColumnData(4)));
  // Three rows were inserted at row 3, so a range from the row above it to it now ends at row 6.
  EXPECT_NE(package.Find("xl/worksheets/sheet2.xml")->find("<f>AVERAGE(Sheet1!C2:C6)+A3</f>"), std::string::npos)
      << *package.Find("xl/worksheets/sheet2.xml");
  EXPECT_EQ(*package.Find("xl/charts/chart1.xml"), R"(<?xml version="1.0"?>)" + ChartXml("Sheet1!$C$2:$C$6"));
  // The quoted sheet name and the missing prefix must both survive, and the range must grow as in
  // the first chart.
  EXPECT_EQ(*package.Find("xl/charts/chart2.xml"), R"(<?xml version="1.0"?>)" + ChartXml("'Sheet1'!$C$2:$C$6", ""));
}

TEST_F(WorkbookFillerTest, AChartOnASheetOfItsOwnFollowsTheRowsItNames) {
  // The chart is reached in steps: the workbook lists the chart sheet, the chart sheet names
  // drawing9 and the drawing names chart9. The worksheet that grows has no link to it, so
  // following that sheet's own drawing would not find this chart.
  ooxml::Package package = WorkbookPackage(R"(<row r="3"><c r="A3" t="s"><s>{{MT}}</s></c></row>)");
  // A chart moved onto a sheet of its own: the workbook lists that sheet beside the worksheets.
  AddSecondSheet(package, "Chart1", "chartsheet", "chartsheets/sheet1.xml");
  package.Put("xl/chartsheets/sheet1.xml",
              R"(<chartsheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
              R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
              R"(<drawing r:id="rIdD1"/></chartsheet>)");
  PutRelationships(package, "xl/chartsheets/sheet1.xml", {{"rIdD1", "drawing", "../drawings/drawing9.xml"}});
  package.Put("xl/drawings/drawing9.xml",
              R"(<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing"/>)");
  PutRelationships(package, "xl/drawings/drawing9.xml", {{"rIdC1", "chart", "../charts/chart9.xml"}});
  package.Put("xl/charts/chart9.xml", ChartXml("Sheet1!$C$2:$C$3"));
  // Four rows of results over one template row insert three, which takes the end of the chart's
  // range from row 3 to 6.
  ASSERT_TRUE(FillWorkbook(package, FiveColumnData(4)));
  // Three rows were inserted at row 3.
  EXPECT_EQ(*package.Find("xl/charts/chart9.xml"), R"(<?xml version="1.0"?>)" + ChartXml("Sheet1!$C$2:$C$6"));
}

// "{{MT.1.2.3}}" asks for the second row's third column, one of those emptied below, so B1 gets
// nothing just as A1 does. B1 holds its text inline while A1 has another string form, so both
// kinds of cell are covered.
TEST_F(WorkbookFillerTest, AnEmptyValueLeavesItsCellEmpty) {
  // A field and a cell that give nothing, and rows whose middle columns are empty, over a styled template row.
  ooxml::Package package = WorkbookPackage(
      R"(<row r="1"><c r="A1" s="1" t="s"><s>{{AU}}</s></c><c r="B1" t="inlineStr"><is><t>{{MT.1.2.3}}</t></is></c></row>)"
      R"(<row r="3"><c r="A3" t="s"><s>{{MT}}</s></c><c r="B3" s="1"/><c r="C3" s="1"/></row>)");
  ReportData data = FiveColumnData(2);
  data.fields = {{"{{AU}}", ""}};
  // Empties the second and third columns, which land in B and C, the styled cells of the template
  // row.
  for (std::vector<std::string>& row : data.tables[0].rows) row[1] = row[2] = "";
  ASSERT_TRUE(FillWorkbook(package, data));
  // Row 4 is the added one: it must have the bold style in B and C although nothing is written
  // there, and 14 and 15 must stay in D and E and not close the gap.
  EXPECT_EQ(Reopen(package, "xlsx", R"py(
import sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).active
for r in (1, 3, 4):
    print(r, [sheet.cell(r, c).value for c in range(1, 6)], [sheet.cell(r, c).font.b for c in range(1, 4)])
)py"),
            // Counted by no formula as filled, and still in the template's style.
            "1 [None, None, None, None, None] [True, False, False]\n"
            "3 [1, None, None, 14, 15] [False, True, True]\n"
            "4 [2, None, None, 24, 25] [False, True, True]\n");
}

// A single placeholder with a table and a row, "{{MT.1.1}}", fills that row's values into the
// cells to its right, so the four cases land in A1 to D1.
TEST_F(WorkbookFillerTest, ATextTooLargeForANumberStaysText) {
  ooxml::Package package = WorkbookPackage(R"(<row r="1"><c r="A1" t="s"><s>{{MT.1.1}}</s></c></row>)");
  ReportData data;
  data.columnTitles = {"a", "b", "c", "d"};
  // The first two lie beyond the largest double, about 1.8e308: one by its exponent, the other as
  // a 1 with 400 zeros. As numbers they would turn into infinity, which a cell cannot hold. The
  // others are ordinary numbers, one with an exponent and one with a plus sign and a trailing
  // zero.
  data.tables = {{.rows = {{"1e999", "1" + std::string(400, '0'), "1e5", "+2.50"}}}};
  ASSERT_TRUE(FillWorkbook(package, data));
  // The reader gives a float for these number cells and a str for text, so the type names show how
  // each cell was stored.
  EXPECT_EQ(Reopen(package, "xlsx", R"py(
import sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).active
print([type(sheet.cell(1, c).value).__name__ for c in range(1, 5)], sheet["C1"].value, sheet["D1"].value)
)py"),
            "['str', 'str', 'float', 'float'] 100000.0 2.5\n");
}

// Twenty-seven columns from A reach one past Z, the first name of two letters. Column 26 gives T26
// and 260 in Z, and column 27 gives T27 and 270 in AA.
TEST_F(WorkbookFillerTest, ColumnsGoOnPastZ) {
  ooxml::Package package = WorkbookPackage(R"(<row r="2"><c r="A2" t="s"><s>{{MH}}</s></c></row>)"
                                           R"(<row r="3"><c r="A3" t="s"><s>{{MT.1.1}}</s></c></row>)");
  ReportData data;
  // Starts with one empty row, which the loop fills in step with the titles.
  data.tables = {{.rows = {{}}}};
  for (int c = 1; c <= 27; ++c) {
    data.columnTitles.push_back("T" + std::to_string(c));
    data.tables[0].rows[0].push_back(std::to_string(c * 10));
  }
  ASSERT_TRUE(FillWorkbook(package, data));
  EXPECT_EQ(Reopen(package, "xlsx", R"py(
import sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).active
print(sheet["Z2"].value, sheet["AA2"].value, sheet["Z3"].value, sheet["AA3"].value)
)py"),
            "T26 T27 260 270\n");
}

// In the first two cases the old selection at C5 is replaced, including a range such as C5:D6, and
// an extension list behind it is kept in its place. With a frozen pane the selection belongs to
// that pane and is left as it was.
TEST_F(WorkbookFillerTest, TheFirstSheetEndsWithA1Selected) {
  const struct {
    const char* view;
    const char* selections;  // after the report
  } kCases[] = {
      {R"(<sheetView workbookViewId="0"><selection activeCell="C5" sqref="C5"/></sheetView>)",
       R"(<selection activeCell="A1" sqref="A1"/>)"},
      {R"(<sheetView workbookViewId="0"><selection activeCell="C5" sqref="C5:D6"/><extLst/></sheetView>)",
       R"(<selection activeCell="A1" sqref="A1"/><extLst/>)"},
      // Frozen panes keep a selection each.
      {R"(<sheetView workbookViewId="0"><pane ySplit="1" topLeftCell="A2" state="frozen"/>)"
       R"(<selection pane="bottomLeft" activeCell="C5" sqref="C5"/></sheetView>)",
       R"(<selection pane="bottomLeft" activeCell="C5" sqref="C5"/>)"},
  };
  // The views go in as the package's extra sheet content. The placeholder is at C5, where the old
  // selection points, so a selection left there would be seen.
  for (const auto& [view, selections] : kCases) {
    ooxml::Package package = WorkbookPackage(R"(<row r="5"><c r="C5" t="s"><s>{{MT}}</s></c></row>)",
                                             std::string("<sheetViews>") + view + "</sheetViews>");
    ASSERT_TRUE(FillWorkbook(package, FiveColumnData(1)));
    const std::string& sheet = *package.Find("xl/worksheets/sheet1.xml");
    // Takes the text from the first selection to the end of the view, so a second selection or a
    // lost extension list would fail the comparison.
    const size_t begin = sheet.find("<selection");
    ASSERT_NE(begin, std::string::npos) << sheet;
    EXPECT_EQ(sheet.substr(begin, sheet.find("</sheetView>") - begin), selections) << view;
  }
}

// The call means that three rows go in at row 5 of "My sheet", and a reference without a sheet
// counts as being on it. Rows 1 to 4 stay and 5 and below move by three, with or without dollar
// signs. A range grows if just its end lies at or below row 5: A1:A10 becomes A1:A13, while A1:B4
// stays.
TEST(ShiftRows, MovesReferencesFromTheRowOn) {
  // The cases also hold what merely looks like a reference: the function name LOG10, text in
  // quotes and plain numbers such as 0.5. A sheet's name covers both ends of its range, so in
  // "Other!A1:A9+A9" the last A9 alone moves. Whole rows such as 4:6 follow the same rule as
  // cells.
  struct Case {
    const char* formula;
    const char* shifted;
  } cases[] = {
      {"A4+A5+$B$6", "A4+A8+$B$9"},
      {"SUM(A1:A10)", "SUM(A1:A13)"},
      {"LOG10(A5)&\"A5\"", "LOG10(A8)&\"A5\""},
      {"'My sheet'!A5+Other!A5", "'My sheet'!A8+Other!A5"},
      {"A1:B4 C5:D6", "A1:B4 C8:D9"},
      {"Other!A1:A9+A9", "Other!A1:A9+A12"},
      {"SUM(4:6)+SUM($5:$5)+'My sheet'!$1:$2", "SUM(4:9)+SUM($8:$8)+'My sheet'!$1:$2"},
      {"Other!5:6+ROUND(A5,2)+0.5", "Other!5:6+ROUND(A8,2)+0.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShiftRows(c.formula, 5, 3, "My sheet"), c.shifted) << c.formula;
  // Columns count from zero, so 25 is the last with one letter and 26 starts the names of two.
  EXPECT_EQ(ColumnName(25), "Z");
  EXPECT_EQ(ColumnName(26), "AA");
  EXPECT_EQ(ColumnName(27), "AB");
}

}  // namespace
}  // namespace skylarq::report
