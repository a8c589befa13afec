#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "viewer/report/model/ooxml.h"
#include "viewer/report/model/report_data.h"

namespace skylarq::report {

// A PNG of one colour, enough for a reader to take it as an image.
std::string SolidPng(int width, int height, unsigned char red, unsigned char green, unsigned char blue);

// A word-processing package whose body is `body` (the children of "w:body").
ooxml::Package WordPackage(const std::string& body);
// A workbook of one sheet whose "sheetData" is `rows`, with `extra` after it (merges and the like), and a drawing
// when `drawing` (the children of "xdr:wsDr") is not empty.
ooxml::Package WorkbookPackage(const std::string& rows, const std::string& extra = "", const std::string& drawing = "");

// Five report columns, a first table of `rows` rows whose cells read "<row><column>" and whose first cell is the row's
// number, and a second table without rows.
ReportData FiveColumnData(int rows);

class ReportTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Saves the package and gives what the Python script `script` prints about it (the file is `sys.argv[1]`).
  std::string Reopen(const ooxml::Package& package, const std::string& extension, const std::string& script);

  std::filesystem::path folder;
};

}  // namespace skylarq::report
