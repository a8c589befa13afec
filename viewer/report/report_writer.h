#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "viewer/calibration/units.h"
#include "viewer/document/image_document.h"
#include "viewer/report/model/report_data.h"

namespace skylarq {

/// What a report of these documents is filled with, at this time: one picture and one table for each.
report::ReportData MakeReportData(const QList<DocumentPtr>& documents, const UnitTable& units, const QDateTime& now);

/// Fills a copy of the template named `templateName` (empty: the stored one) from the documents, in the temporary
/// folder, where it stays for the office program that opens it. The copy's path, or empty when the user was told why
/// there is none.
QString WriteReport(const QList<DocumentPtr>& documents, const QString& templateName, const UnitTable& units,
                    const QDateTime& now);

}  // namespace skylarq
