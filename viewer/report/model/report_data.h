#pragma once

#include <string>
#include <vector>

// What a report is filled with: the texts of its fields, its result tables and its pictures, all already formatted.
namespace skylarq::report {

// One source's results: each row holds one text per report column, in the columns' order.
struct ReportTable {
  std::vector<std::vector<std::string>> rows;
};

struct ReportPicture {
  std::string png;  // the encoded file
  int width = 0;    // pixels
  int height = 0;
};

struct ReportData {
  // The date, time and unit fields by their placeholder ("{{YYYY}}" -> "2026").
  std::vector<std::pair<std::string, std::string>> fields;
  std::vector<std::string> columnTitles;  // the report columns
  std::vector<ReportTable> tables;        // one per source, in the order of `pictures`
  std::vector<ReportPicture> pictures;

  size_t TotalRows() const {
    size_t total = 0;
    for (const ReportTable& table : tables) total += table.rows.size();
    return total;
  }
};

}  // namespace skylarq::report
