#include "tests/viewer/report/report_fixture.h"

#include <zlib.h>

#include <array>
#include <cstdio>
#include <fstream>

namespace skylarq::report {
namespace {

void Chunk(std::string& png, const char* type, const std::string& data) {
  const auto put32 = [&png](uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) png += char((value >> shift) & 0xFF);
  };
  put32(uint32_t(data.size()));
  const std::string body = std::string(type, 4) + data;
  png += body;
  put32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

std::string Word(uint32_t value) { return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)}; }

}  // namespace

std::string SolidPng(int width, int height, unsigned char red, unsigned char green, unsigned char blue) {
  std::string raw;
  for (int y = 0; y < height; ++y) {
    raw += '\0';
    for (int x = 0; x < width; ++x) raw += {char(red), char(green), char(blue)};
  }
  uLongf size = compressBound(uLong(raw.size()));
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
           uLong(raw.size()));
  packed.resize(size);
  std::string png = "\x89PNG\r\n\x1a\n";
  Chunk(png, "IHDR", Word(width) + Word(height) + std::string("\x08\x02\x00\x00\x00", 5));
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", "");
  return png;
}

ooxml::Package WordPackage(const std::string& body) {
  ooxml::Package package;
  package.Put(
      "[Content_Types].xml",
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
      R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
      R"(<Default Extension="xml" ContentType="application/xml"/>)"
      R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
      R"(</Types>)");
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
  folder = std::filesystem::temp_directory_path() / ("report_test_" + std::to_string(::getpid()) + "_" +
                                                     testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::create_directories(folder);
}

void ReportTest::TearDown() { std::filesystem::remove_all(folder); }

std::string ReportTest::Reopen(const ooxml::Package& package, const std::string& extension, const std::string& script) {
  const std::filesystem::path file = folder / ("filled." + extension);
  const std::filesystem::path code = folder / "reopen.py";
  EXPECT_TRUE(package.Save(file.string()));
  std::ofstream(code) << script;
  // The system's interpreter, which has the readers that the test packages install.
  const std::string command = "/usr/bin/python3 " + code.string() + " " + file.string() + " 2>&1";
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer;
    while (size_t read = fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), read);
    pclose(pipe);
  }
  return output;
}

}  // namespace skylarq::report
