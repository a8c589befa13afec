#pragma once

#include <string>
#include <string_view>

#include "viewer/report/model/ooxml.h"
#include "viewer/report/model/report_data.h"

namespace skylarq::report {

// Fills a workbook package in place: the fields and cells in the string cells of the active sheet, then the pictures
// and the result tables of the first sheet. False when the package has no workbook or sheet.
bool FillWorkbook(ooxml::Package& package, const ReportData& data);

// Moves every reference to a row from `row` on down by `count` rows in a formula or a list of ranges. References
// qualified by a sheet move only when `sheet` names theirs; with `qualifiedOnly` unqualified ones stay.
std::string ShiftRows(std::string_view formula, int row, int count, std::string_view sheet, bool qualifiedOnly = false);

// "A" for 0, "Z" for 25, "AA" for 26.
std::string ColumnName(int column);

}  // namespace skylarq::report
