#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "viewer/base/export_options.h"
#include "viewer/base/settings.h"
#include "viewer/document/image_document.h"
#include "viewer/report/model/report_data.h"
#include "viewer/report/model/template_store.h"

namespace skylarq {

class DefinitionStore;
class OptionsStore;
class ToolDefaults;

/// The file name of the template that "report.current" fills.
inline const Setting<QString> kReportTemplate{"Settings/Report"};

/// The templates shipped with the program and the user's own, which reports are filled from.
report::TemplateStore ReportTemplates();

/// What a report of these documents is filled with, at this time: for each, its picture with its measurements drawn
/// in (their texts as `textOptions` say, else as stored for the picture's height) and a table of their results in
/// the user's columns, closed as the results are by the statistic rows that `defaults` switch on (none without them)
/// and the user's own rows.
report::ReportData MakeReportData(const QList<DocumentPtr>& documents, const OptionsStore& store, const QDateTime& now,
                                  const DefinitionStore* definitions = nullptr,
                                  const std::optional<ExportOptions>& textOptions = {},
                                  const ToolDefaults* defaults = nullptr);

/// Fills a copy of the template named `templateName` (empty: the stored one) from the documents, in the temporary
/// folder, where it stays for the office program that opens it. The copy's path, or empty when the user was told why
/// there is none.
QString WriteReport(const QList<DocumentPtr>& documents, const QString& templateName, const OptionsStore& options,
                    const QDateTime& now, const DefinitionStore* definitions = nullptr,
                    const std::optional<ExportOptions>& textOptions = {}, const ToolDefaults* defaults = nullptr);

}  // namespace skylarq
