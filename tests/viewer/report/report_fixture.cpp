/*
 * Builds the inputs for report tests in memory and reads filled reports back with an outside
 * program. WordPackage and WorkbookPackage wrap XML supplied by the caller in the parts that a
 * small document or workbook needs, SolidPng makes a picture from raw bytes, and FiveColumnData
 * makes table contents. ReportTest gives each test a folder of its own, in which Reopen saves a
 * package and runs a Python script on it. The XML passed in is pasted unescaped, so callers must
 * supply well-formed fragments.
 */
#include "tests/viewer/report/report_fixture.h"

#include <zlib.h>

#include <array>
#include <cstdio>
#include <fstream>

namespace skylarq::report {
namespace {

/// A number as PNG stores it, the high byte first.
std::string Word(uint32_t value) { return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)}; }

// Appends one PNG chunk: length, type, data, checksum. The length counts the data alone, while the
// CRC covers the type as well, so the two are taken from different strings. An IEND without data
// comes to 12 bytes: a length of 0, four for the type and four for the CRC.
void Chunk(std::string& png, const char* type, const std::string& data) {
  constexpr size_t kTypeSize = 4;
  const std::string body = std::string(type, kTypeSize) + data;
  png += Word(uint32_t(data.size())) + body;
  png += Word(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

/// The content types of a package whose parts are XML but for those `overrides` name.
std::string ContentTypes(const std::string& overrides) {
  return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
         R"(<Default Extension="xml" ContentType="application/xml"/>)" +
         overrides + "</Types>";
}

}  // namespace

std::string SolidPng(int width, int height, unsigned char red, unsigned char green, unsigned char blue) {
  // Raw scanlines, each a filter byte followed by three bytes a pixel: a picture 2 wide and 3 high
  // takes 3 * (1 + 6) = 21 bytes.
  std::string raw;
  for (int y = 0; y < height; ++y) {
    // Filter type 0 stores the row as it is. It is appended as a char, because a string literal
    // would end at the zero and add nothing.
    raw += '\0';
    for (int x = 0; x < width; ++x) raw += {char(red), char(green), char(blue)};
  }
  // Room for the worst case. compress() then sets size to the bytes it really wrote, and the
  // string is cut to that, so no padding ends up in the IDAT chunk.
  uLongf size = compressBound(uLong(raw.size()));
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
           uLong(raw.size()));
  packed.resize(size);
  std::string png = "\x89PNG\r\n\x1a\n";
  // The five last bytes are 8 bits a sample, colour type 2 (RGB), then compression, filter and
  // interlace methods of 0. Their length is given explicitly, since the zeros would otherwise end
  // the string early.
  Chunk(png, "IHDR", Word(width) + Word(height) + std::string("\x08\x02\x00\x00\x00", 5));
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", "");
  return png;
}

// The body goes in front of the closing section properties and may use the prefixes w, r, wp, a
// and pic. No relationships part is written for the document itself, so a body that refers to a
// picture by r:id needs one put in by the caller.
ooxml::Package WordPackage(const std::string& body) {
  ooxml::Package package;
  package.Put(
      "[Content_Types].xml",
      ContentTypes(
          R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"));
  package.Put(
      "_rels/.rels",
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
      R"(</Relationships>)");
  package.Put("word/document.xml",
              R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
              R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")"
              R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")"
              R"( xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing")"
              R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")"
              R"( xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><w:body>)" +
                  body + "<w:sectPr/></w:body></w:document>");
  return package;
}

// Only the first of the two tables gets rows; the second stays empty. Column 1 holds the row
// number and each later cell the row number followed by the column number, so row 2 reads 2, 22,
// 23, 24, 25 and a misplaced cell can be recognised by its text.
ReportData FiveColumnData(int rows) {
  ReportData data;
  data.columnTitles = {"No.", "Length", "Area", "Angle", "Note"};
  data.tables.resize(2);
  for (int r = 1; r <= rows; ++r) {
    std::vector<std::string> cells{std::to_string(r)};
    for (int c = 2; c <= 5; ++c) cells.push_back(std::to_string(r) + std::to_string(c));
    data.tables[0].rows.push_back(cells);
  }
  return data;
}

void ReportTest::SetUp() {
  // The process id and the test's name keep tests that run at the same time in separate processes
  // out of each other's files.
  folder = std::filesystem::temp_directory_path() / ("report_test_" + std::to_string(::getpid()) + "_" +
                                                     testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::create_directories(folder);
}

void ReportTest::TearDown() { std::filesystem::remove_all(folder); }

// Returns what the script prints, with errors mixed in. The exit status is not looked at, so a
// failing script shows only through its output, and callers have to compare the text. File names
// are fixed, so a second call in the same test with the same extension overwrites the first one's
// files.
std::string ReportTest::Reopen(const ooxml::Package& package, const std::string& extension, const std::string& script) {
  const std::filesystem::path file = folder / ("filled." + extension);
  const std::filesystem::path code = folder / "reopen.py";
  // Save returns an error code, so false means success. EXPECT is used because googletest's ASSERT
  // macros cannot stand in a function that returns a value.
  EXPECT_FALSE(package.Save(file.string()));
  // The stream is a temporary, closed at the end of this statement, so the script is completely on
  // disk before the interpreter starts.
  std::ofstream(code) << script;
  // The system's interpreter, which has the readers that the test packages install. The paths are quoted for the
  // shell: a temporary folder may hold blanks or quotes.
  const auto quoted = [](const std::filesystem::path& path) {
    std::string text = "'";
    // A quote cannot be escaped inside single quotes, so each one closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    for (const char c : path.string()) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
  };
  const std::string command = "/usr/bin/python3 " + quoted(code) + " " + quoted(file) + " 2>&1";
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer;
    while (size_t read = fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), read);
    pclose(pipe);
  }
  return output;
}

// Makes a workbook with one sheet, Sheet1, and a defined name Results over C4 to C9, whatever the
// rows hold. Cell style 1 is bold, style 0 plain. The extra XML lands after the sheet data and
// before the drawing, so it must be elements that the format allows there.
ooxml::Package WorkbookPackage(const std::string& rows, const std::string& extra, const std::string& drawing) {
  const std::string relationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  ooxml::Package package;
  package.Put(
      "[Content_Types].xml",
      ContentTypes(
          R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
          R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
          R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
          R"(<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>)"
          R"(<Override PartName="/xl/drawings/drawing1.xml" ContentType="application/vnd.openxmlformats-officedocument.drawing+xml"/>)"));
  package.Put("_rels/.rels", R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                             R"(<Relationship Id="rId1" Type=")" +
                                 relationships + R"(/officeDocument" Target="xl/workbook.xml"/></Relationships>)");
  package.Put(
      "xl/workbook.xml",
      R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r=")" + relationships +
          R"("><bookViews><workbookView activeTab="0"/></bookViews><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets>)"
          R"(<definedNames><definedName name="Results">'Sheet1'!$C$4:$C$9</definedName></definedNames></workbook>)");
  package.Put("xl/_rels/workbook.xml.rels",
              R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
              R"(<Relationship Id="rId1" Type=")" +
                  relationships + R"(/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type=")" +
                  relationships + R"(/styles" Target="styles.xml"/><Relationship Id="rId3" Type=")" + relationships +
                  R"(/sharedStrings" Target="sharedStrings.xml"/></Relationships>)");
  package.Put(
      "xl/styles.xml",
      R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
      R"(<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font><font><b/><sz val="11"/><name val="Calibri"/></font></fonts>)"
      R"(<fills count="1"><fill><patternFill patternType="none"/></fill></fills>)"
      R"(<borders count="1"><border/></borders><cellStyleXfs count="1"><xf/></cellStyleXfs>)"
      R"(<cellXfs count="2"><xf fontId="0"/><xf fontId="1" applyFont="1"/></cellXfs>)"
      R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>)");
  // Shared strings are written by the cells that use them: "s:text" in `rows` stands for a shared string.
  std::string sheetRows = rows;
  std::string strings;
  int count = 0;
  // Each pass takes the first s element left, moves its text to the shared list and puts its index
  // in a v element in its place, so the search ends when none remain. The first text becomes 0,
  // the next 1. Equal texts get separate entries, which is why both counts written below are the
  // same. The cell must carry its own t="s" attribute.
  for (size_t at; (at = sheetRows.find("<s>")) != std::string::npos; ++count) {
    const size_t end = sheetRows.find("</s>", at);
    strings += "<si><t>" + sheetRows.substr(at + 3, end - at - 3) + "</t></si>";
    // The 4 is the length of the closing tag, so the whole element is replaced, as the 3 above
    // skips the opening one.
    sheetRows.replace(at, end + 4 - at, "<v>" + std::to_string(count) + "</v>");
  }
  package.Put("xl/sharedStrings.xml",
              R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count=")" +
                  std::to_string(count) + "\" uniqueCount=\"" + std::to_string(count) + "\">" + strings + "</sst>");
  package.Put("xl/worksheets/sheet1.xml",
              R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r=")" +
                  relationships + R"("><dimension ref="A1:C12"/><sheetData>)" + sheetRows + "</sheetData>" + extra +
                  (drawing.empty() ? "" : R"(<drawing r:id="rId1"/>)") + "</worksheet>");
  // Written under the same condition as the drawing element in the sheet, whose rId1 is resolved
  // by this relationships part; one without the other would leave a dangling reference.
  if (!drawing.empty()) {
    package.Put("xl/worksheets/_rels/sheet1.xml.rels",
                R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                R"(<Relationship Id="rId1" Type=")" +
                    relationships + R"(/drawing" Target="../drawings/drawing1.xml"/></Relationships>)");
    package.Put("xl/drawings/drawing1.xml",
                R"(<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing")"
                R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:r=")" +
                    relationships + "\">" + drawing + "</xdr:wsDr>");
  }
  return package;
}

}  // namespace skylarq::report
