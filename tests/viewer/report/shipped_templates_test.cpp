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
            "Length unit: Millimetre (mm)   Area unit: mm²   Angle unit: Degree (°)\n" +
                table + table +
                "{{IP1}} /word/media/report1.png 340 255\n"
                "{{IP2}} /word/media/report2.png 191 255\n");
}

TEST_F(ShippedTemplatesTest, TheSpreadsheetReportFillsEveryField) {
  ooxml::Package package = Shipped("Report.xlsx");
  ASSERT_TRUE(FillWorkbook(package, Data()));
  EXPECT_EQ(Reopen(package, "xlsx", R"py(
import sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).active
for row in sheet.iter_rows(min_row=2, max_row=11, max_col=5, values_only=True): print(row)
)py"),
            "('Date', '2026-03-07 09:05:01', None, None, None)\n"
            "('Length unit', 'Millimetre (mm)', None, None, None)\n"
            "('Angle unit', 'Degree (°)', None, None, None)\n"
            "(None, None, None, None, None)\n"
            "('No.', 'Length', 'Area', 'Angle', 'Note')\n"
            "(1, 12, 13, 14, 15)\n(2, 22, 23, 24, 25)\n(1, 12, 13, 14, 15)\n(2, 22, 23, 24, 25)\n"
            "(None, None, None, None, None)\n");
}

}  // namespace
}  // namespace skylarq::report
