#include "viewer/report/report_writer.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QTemporaryFile>
#include <limits>
#include <new>

#include "viewer/base/paths.h"
#include "viewer/calibration/options_store.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/current_results.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/measure/model/definition_store.h"
#include "viewer/measure/model/tool_defaults.h"
#include "viewer/measure/model/values.h"
#include "viewer/report/model/word_filler.h"
#include "viewer/report/model/workbook_filler.h"
#include "viewer/report/report_picture.h"
#include "viewer/view/image_canvas.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/progress_dialog.h"

namespace skylarq {
namespace {

QString Two(int value) { return QString("%1").arg(value, 2, 10, QChar('0')); }

/// The document's picture with its measurements drawn in, as an export shows them: in the chosen text size, else
/// in the stored one for the picture's height.
SharedImage Picture(const DocumentPtr& document, const OptionsStore& store,
                    const std::optional<ExportOptions>& chosen) {
  if (!document || !document->HasImage()) return {};
  SharedImage image = document->Image();
  if (!document->AnnotationAs<LayerSet>(kMeasureLayers)) return image;
  LayerSetOverlay layers(*document, store);
  const ExportOptions options = chosen.value_or(StoredExportOptions(ExportDrawing::MeasureTexts, image->Height()));
  return Share(BurnIntoImage(
      *image, [&layers](QPainter& painter, const PaintContext& context) { layers.Paint(painter, context); },
      ExportFont(options)));
}

/// A report's texts and tables, and its pictures before they are encoded: the part that reads the documents.
struct ReportSources {
  report::ReportData data;
  std::vector<SharedImage> pictures;
};

/// Encoding the pictures takes seconds for a large one; it needs nothing but the pictures.
void EncodePictures(ReportSources& sources) {
  sources.data.pictures.clear();
  for (const SharedImage& picture : sources.pictures)
    sources.data.pictures.push_back(picture ? ReportPictureOf(*picture) : report::ReportPicture{});
}

/// The rows of every layer of the document as the results show them, the statistic and the user's rows closing each
/// layer's objects; none without layers.
report::ReportTable Table(const DocumentPtr& document, const OptionsStore& store, const DefinitionStore* definitions,
                          const ColumnLayout& layout, const std::vector<ExportColumn>& columns,
                          const ResultOptions& results) {
  report::ReportTable table;
  const std::shared_ptr<LayerSet> set = document ? ResultLayers(*document, store, definitions) : nullptr;
  if (!set) return table;
  for (const RowTexts& row : BuildResultTable(*set, layout, results).rows) {
    auto& cells = table.rows.emplace_back();
    for (const ExportColumn& column : columns) cells.push_back(row.cells[column.position].toStdString());
  }
  return table;
}

ReportSources CollectReport(const QList<DocumentPtr>& documents, const OptionsStore& store, const QDateTime& now,
                            const DefinitionStore* definitions, const std::optional<ExportOptions>& textOptions,
                            const ToolDefaults* defaults) {
  ReportSources sources;
  report::ReportData& data = sources.data;
  const UnitTable& units = store.Units();
  const QDate date = now.date();
  const QTime time = now.time();
  // The length unit is the current one only when the first source can be measured in it.
  const bool calibrated = !documents.isEmpty() && documents.front() &&
                          documents.front()->Resolution() > std::numeric_limits<double>::epsilon() &&
                          units.Current().ratio > 0;
  const UnitEntry& unit = calibrated ? units.Current() : units.rows[kPixelUnit];
  const bool knownAngle = units.angleUnit >= 0 && units.angleUnit < kAngleUnitCount;
  const std::pair<const char*, QString> fields[] = {
      {"{{YYYY}}", QString::number(date.year())},
      {"{{YY}}", QString::number(date.year() % 100)},
      {"{{mm}}", Two(date.month())},
      {"{{m}}", QString::number(date.month())},
      {"{{DD}}", Two(date.day())},
      {"{{D}}", QString::number(date.day())},
      {"{{SD}}", QLocale().toString(date, QLocale::ShortFormat)},
      {"{{LD}}", QLocale().toString(date, QLocale::LongFormat)},
      {"{{HH}}", Two(time.hour())},
      {"{{MM}}", Two(time.minute())},
      {"{{SS}}", Two(time.second())},
      {"{{LU}}", unit.name},
      {"{{lu}}", unit.symbol},
      {"{{SU}}", unit.name + Tr("ids_square")},
      {"{{su}}", unit.symbol + Tr("ids_square")},
      {"{{AU}}", knownAngle ? Tr(kAngleUnitKeys[units.angleUnit]) : QString()},
      {"{{au}}", knownAngle ? Tr(kAngleUnitSymbolKeys[units.angleUnit]) : QString()},
  };
  for (const auto& [name, value] : fields) data.fields.emplace_back(name, value.toStdString());
  const Definitions userDefinitions = definitions ? definitions->Get() : Definitions{};
  const ColumnLayout layout = CurrentColumnLayout(userDefinitions);
  const std::vector<ExportColumn> columns = ShownColumns(layout, userDefinitions);
  for (const ExportColumn& column : columns) data.columnTitles.push_back(column.title.toStdString());
  // The built-in defaults switch no statistic row on.
  const ResultOptions results = CurrentResultOptions(defaults ? *defaults : ToolDefaults(), userDefinitions);
  for (const DocumentPtr& document : documents) {
    data.tables.push_back(Table(document, store, definitions, layout, columns, results));
    sources.pictures.push_back(Picture(document, store, textOptions));
  }
  return sources;
}

}  // namespace

report::TemplateStore ReportTemplates() { return {ShippedFolder("mso").toStdString(), UserDataFolder().toStdString()}; }

report::ReportData MakeReportData(const QList<DocumentPtr>& documents, const OptionsStore& store, const QDateTime& now,
                                  const DefinitionStore* definitions, const std::optional<ExportOptions>& textOptions,
                                  const ToolDefaults* defaults) {
  ReportSources sources = CollectReport(documents, store, now, definitions, textOptions, defaults);
  EncodePictures(sources);
  return std::move(sources.data);
}

QString WriteReport(const QList<DocumentPtr>& documents, const QString& templateName, const OptionsStore& options,
                    const QDateTime& now, const DefinitionStore* definitions,
                    const std::optional<ExportOptions>& textOptions, const ToolDefaults* defaults) {
  const report::TemplateStore store = ReportTemplates();
  const auto found = store.Resolve((templateName.isEmpty() ? kReportTemplate.Get() : templateName).toStdString());
  if (!found) {
    ShowWarning(Tr("ids_reportnotemplate"));
    return {};
  }
  const QString source = QString::fromStdString(found->string());
  auto package = ooxml::Package::Open(found->string());
  if (!package) {
    ShowWarning(Tr("ids_reportdenied") + '\n' + source);
    return {};
  }
  const bool spreadsheet = report::IsSpreadsheet(*found);
  // Kept in the plain temporary folder: the office program holds the file after this program has exited.
  QTemporaryFile file(QDir::tempPath() + (spreadsheet ? "/TMPXXXXXX.xlsx" : "/TMPXXXXXX.docx"));
  file.setAutoRemove(false);
  if (!file.open()) {
    ShowWarning(Tr("ids_reportfailed", QDir::tempPath()));
    return {};
  }
  QString path = file.fileName();
  file.close();
  // The documents are read here; the rest works on copies, on a thread of its own, so that the window keeps
  // painting while large pictures are encoded and packed.
  ReportSources sources = CollectReport(documents, options, now, definitions, textOptions, defaults);
  bool filled = false;
  std::error_code saveFailure;
  bool outOfMemory = false;
  const bool finished = RunWithProgress(
      QApplication::activeWindow(), Tr("ids_reportwriting"),
      [&](JobControl&) {
        // A large picture's copies may not fit; nothing is kept of a report that could not be made.
        try {
          EncodePictures(sources);
          filled = spreadsheet ? report::FillWorkbook(*package, sources.data)
                               : report::FillWordDocument(*package, sources.data);
          if (filled) saveFailure = package->Save(path.toStdString());
        } catch (const std::bad_alloc&) {
          outOfMemory = true;
        }
      },
      Cancellable::No);
  if (!finished) {
    QFile::remove(path);
    return {};
  }
  if (outOfMemory) {
    QFile::remove(path);
    ShowError(Tr("ids_memory"));
    return {};
  }
  if (!filled) {
    QFile::remove(path);
    ShowWarning(Tr("ids_reportdenied") + '\n' + source);
    return {};
  }
  if (saveFailure) {
    QFile::remove(path);
    // The system's reason tells a full disk from a folder the user may not write.
    ShowWarning(Tr("ids_reportfailed", path) + '\n' + QString::fromStdString(saveFailure.message()));
    return {};
  }
  return path;
}

}  // namespace skylarq
