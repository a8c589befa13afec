#include "viewer/report/reports.h"

#include "viewer/report/report_writer.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryFile>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <limits>
#include <new>

#include "viewer/base/paths.h"
#include "viewer/base/settings.h"
#include "viewer/calibration/options_store.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/current_results.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/measure/model/definition_store.h"
#include "viewer/measure/model/tool_defaults.h"
#include "viewer/measure/model/values.h"
#include "viewer/report/model/template_store.h"
#include "viewer/report/model/word_filler.h"
#include "viewer/report/model/workbook_filler.h"
#include "viewer/report/report_picture.h"
#include "viewer/view/image_canvas.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/export_options_dialog.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/name_dialog.h"
#include "viewer/widgets/pending_changes.h"
#include "viewer/widgets/progress_dialog.h"

namespace skylarq {
namespace {

/// The file name of the template that "report.current" fills.
inline const Setting<QString> kReportTemplate{"Settings/Report"};
constexpr int kReportPageOrder = 90;

report::TemplateStore Templates() { return {ShippedFolder("mso").toStdString(), UserDataFolder().toStdString()}; }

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

bool HasMeasureObjects(const DocumentPtr& document) {
  const auto set = document ? document->AnnotationAs<LayerSet>(kMeasureLayers) : nullptr;
  return set && set->CountObjects() > 0;
}

/// The rows of the objects of every layer of the document, without statistic rows; none without layers.
report::ReportTable Table(const DocumentPtr& document, const OptionsStore& store, const DefinitionStore* definitions,
                          const ColumnLayout& layout, const std::vector<ExportColumn>& columns) {
  report::ReportTable table;
  const std::shared_ptr<LayerSet> set = document ? ResultLayers(*document, store, definitions) : nullptr;
  if (!set) return table;
  for (const RowTexts& row : BuildResultTable(*set, layout, {.showMembers = kShowGroupMembers.Get()}).rows) {
    auto& cells = table.rows.emplace_back();
    for (const ExportColumn& column : columns) cells.push_back(row.cells[column.position].toStdString());
  }
  return table;
}

QList<DocumentPtr> ActiveDocuments(Shell& shell) {
  DocumentWindow* window = shell.ActiveWindow();
  QList<DocumentPtr> documents;
  if (!window) return documents;
  for (const DocumentPtr& document : window->SelectedDocuments(DocumentWindow::Order::Picked))
    if (document && document->HasImage()) documents.append(document);
  return documents;
}

void RunReport(Shell& shell, const QString& templateName) {
  const QList<DocumentPtr> documents = ActiveDocuments(shell);
  if (documents.isEmpty()) return;
  std::optional<ExportOptions> chosen;
  if (std::any_of(documents.begin(), documents.end(), HasMeasureObjects) && kShowExportOptions.Get()) {
    // One size for every picture, from the first one's height.
    chosen = AskExportOptions(ExportDrawing::MeasureTexts, documents.front()->Image()->Height(), shell.MainWindow());
    if (!chosen) return;
  }
  if (const QString path = WriteReport(documents, templateName, shell.Service<OptionsStore>(),
                                       QDateTime::currentDateTime(), &shell.Service<DefinitionStore>(), chosen);
      !path.isEmpty())
    OpenWithDesktop(path);
}

void PopulateTemplates(Shell& shell, QMenu& menu) {
  const report::TemplateStore store = Templates();
  // The user's folder is filled on first use, when the menu opens, not while it is polled.
  if (store.List().empty()) store.InstallMissing();
  const auto templates = store.List();
  if (templates.empty()) {
    menu.addAction(Tr("ids_none"))->setEnabled(false);
    return;
  }
  const bool enabled = !ActiveDocuments(shell).isEmpty();
  for (const auto& path : templates) {
    const QString name = QString::fromStdString(path.filename().string());
    QAction* action = menu.addAction(QString(name).replace('&', "&&"));
    action->setEnabled(enabled);
    QObject::connect(action, &QAction::triggered, &menu, [&shell, name] { RunReport(shell, name); });
  }
}

class ReportPage : public QWidget {
 public:
  explicit ReportPage(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(Tr("ids_reporttemplate"));
    auto* grid = new QGridLayout(box);
    grid->addWidget(combo_, 0, 0, 1, 4);
    const std::pair<QPushButton**, const char*> buttons[] = {{&edit_, "ids_reportedit"},
                                                             {&clone_, "ids_reportclone"},
                                                             {&delete_, "ids_reportdelete"},
                                                             {&reset_, "ids_reportreset"}};
    int column = 0;
    for (const auto& [button, text] : buttons) grid->addWidget(*button = new QPushButton(Tr(text)), 1, column++);
    layout->addWidget(box);
    auto* tip = new QLabel(Tr("ids_reporttip"));
    tip->setWordWrap(true);
    layout->addWidget(tip);
    layout->addStretch();
    connect(combo_, &QComboBox::currentIndexChanged, this, [this] {
      KeepChoice();
      UpdateButtons();
    });
    connect(edit_, &QPushButton::clicked, this, [this] { OpenWithDesktop(Selected()); });
    connect(clone_, &QPushButton::clicked, this, [this] { Clone(); });
    connect(delete_, &QPushButton::clicked, this, [this] { Delete(); });
    connect(reset_, &QPushButton::clicked, this, [this] {
      if (!Confirm(Tr("ids_reportresall"))) return;
      Templates().Reset();
      Fill();
      KeepChoice();
    });
    if (Templates().List().empty()) Templates().InstallMissing();
    Fill();
  }

 private:
  QString Selected() const { return combo_->currentData().toString(); }

  void Fill() {
    // The entry chosen stays chosen while it is there, whether or not the sheet has kept the choice yet.
    const QString chosen = combo_->currentText();
    const QSignalBlocker blocker(combo_);
    combo_->clear();
    for (const auto& path : Templates().List()) {
      const QString full = QString::fromStdString(path.string());
      combo_->addItem(QFileInfo(full).fileName(), full);
    }
    // Else the entry a report would fill: the stored template as the report resolves its name, else the first.
    const QString stored =
        chosen.isEmpty() || combo_->findText(chosen, Qt::MatchFixedString) < 0
            ? QString::fromStdString(report::TemplateStore::StoredFileName(kReportTemplate.Get().toStdString()))
            : chosen;
    int index = 0;
    for (int i = combo_->count() - 1; i >= 0; --i)
      if (combo_->itemText(i).compare(stored, Qt::CaseInsensitive) == 0) index = i;
    combo_->setCurrentIndex(combo_->count() ? index : -1);
    UpdateButtons();
  }

  void UpdateButtons() {
    edit_->setEnabled(!Selected().isEmpty());
    clone_->setEnabled(!Selected().isEmpty());
    delete_->setEnabled(combo_->count() > 1);
  }

  void Clone() {
    const QString source = Selected();
    if (source.isEmpty()) return;
    const bool spreadsheet = report::IsSpreadsheet(source.toStdString());
    const auto name = AskName(this, {.title = Tr("ids_reportclonename"),
                                     .maxLength = 255,
                                     .objection = [spreadsheet](const QString& typed) -> QString {
                                       switch (Templates().CheckCloneName(typed.toStdString(), spreadsheet)) {
                                         case report::NameProblem::BadCharacter: return Tr("ids_filenr");
                                         case report::NameProblem::Exists: return Tr("ids_errsamename");
                                         default: return {};
                                       }
                                     }});
    if (!name) return;
    // Without a chosen template a report fills the first one listed, which the copy may come before: the template
    // that reports fill is kept as it was once there is a copy.
    const auto filled = kReportTemplate.Get().isEmpty() ? Templates().Resolve({}) : std::nullopt;
    const auto copy = Templates().Clone(source.toStdString(), name->toStdString());
    if (!copy) {
      ShowLastErrorMessage();
      return;
    }
    if (filled) kReportTemplate.Set(QString::fromStdString(filled->filename().string()));
    Fill();
    OpenWithDesktop(QString::fromStdString(copy->string()));
  }

  void Delete() {
    if (combo_->count() <= 1 || Selected().isEmpty() || !Confirm(Tr("ids_deleteitem"))) return;
    // A template that stays, in a folder the user may not change, says why.
    if (const std::filesystem::path path = Selected().toStdString();
        !Templates().Delete(path) && std::filesystem::exists(path))
      ShowLastErrorMessage();
    Fill();
    KeepChoice();
  }

  /// The entry shown is the one that reports fill.
  void KeepChoice() {
    if (!Selected().isEmpty()) WriteSetting(*this, kReportTemplate, QFileInfo(Selected()).fileName());
  }

  QComboBox* combo_ = new QComboBox;
  QPushButton* edit_ = nullptr;
  QPushButton* clone_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* reset_ = nullptr;
};

}  // namespace

namespace {

ReportSources CollectReport(const QList<DocumentPtr>& documents, const OptionsStore& store, const QDateTime& now,
                            const DefinitionStore* definitions, const std::optional<ExportOptions>& textOptions) {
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
  const ColumnLayout layout = CurrentColumnLayout(definitions ? definitions->Get() : Definitions{});
  const std::vector<ExportColumn> columns = ShownColumns(layout);
  for (const ExportColumn& column : columns) data.columnTitles.push_back(column.title.toStdString());
  for (const DocumentPtr& document : documents) {
    data.tables.push_back(Table(document, store, definitions, layout, columns));
    sources.pictures.push_back(Picture(document, store, textOptions));
  }
  return sources;
}

}  // namespace

report::ReportData MakeReportData(const QList<DocumentPtr>& documents, const OptionsStore& store, const QDateTime& now,
                                  const DefinitionStore* definitions, const std::optional<ExportOptions>& textOptions) {
  ReportSources sources = CollectReport(documents, store, now, definitions, textOptions);
  EncodePictures(sources);
  return std::move(sources.data);
}

QString WriteReport(const QList<DocumentPtr>& documents, const QString& templateName, const OptionsStore& options,
                    const QDateTime& now, const DefinitionStore* definitions,
                    const std::optional<ExportOptions>& textOptions) {
  const report::TemplateStore store = Templates();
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
  ReportSources sources = CollectReport(documents, options, now, definitions, textOptions);
  bool filled = false;
  bool saved = false;
  bool outOfMemory = false;
  RunWithProgress(
      QApplication::activeWindow(), Tr("ids_reportwriting"),
      [&](JobControl&) {
        // A large picture's copies may not fit; nothing is kept of a report that could not be made.
        try {
          EncodePictures(sources);
          filled = spreadsheet ? report::FillWorkbook(*package, sources.data)
                               : report::FillWordDocument(*package, sources.data);
          saved = filled && package->Save(path.toStdString());
        } catch (const std::bad_alloc&) {
          outOfMemory = true;
        }
      },
      Cancellable::No);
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
  if (!saved) {
    QFile::remove(path);
    ShowWarning(Tr("ids_reportfailed", path));
    return {};
  }
  return path;
}

void RegisterReports(Shell& shell) {
  const auto hasDocuments = [&shell] { return !ActiveDocuments(shell).isEmpty(); };
  shell.AddCommand({.id = "report.current",
                    .text = "ids_cmdcurrentreport",
                    .icon = "report",
                    .shortcut = "F10",
                    .run = [&shell] { RunReport(shell, {}); },
                    .enabled = hasDocuments});
  shell.AddCommand({.id = "report.templates", .text = "ids_cmdreporttemplates", .populate = [&shell](QMenu& menu) {
                      PopulateTemplates(shell, menu);
                    }});
  shell.AddPreferencePage({.id = "report",
                           .title = "ids_report",
                           .icon = "report",
                           .order = kReportPageOrder,
                           .create = [](QWidget* parent) { return new ReportPage(parent); }});
}

}  // namespace skylarq
