#pragma once

#include "viewer/report/model/ooxml.h"
#include "viewer/report/model/report_data.h"

namespace skylarq::report {

// Fills a word-processing package in place: the fields and cells in the body, headers and footers, then the pictures
// and the result tables of the body. False when the package has no document part.
bool FillWordDocument(ooxml::Package& package, const ReportData& data);

}  // namespace skylarq::report
