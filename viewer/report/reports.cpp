#include "viewer/report/reports.h"

#include "viewer/report/report_writer.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "viewer/calibration/options_store.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/definition_store.h"
#include "viewer/measure/model/layer_set.h"
#include "viewer/measure/model/tool_defaults.h"
#include "viewer/report/model/template_store.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/export_options_dialog.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/name_dialog.h"
#include "viewer/widgets/pending_changes.h"

namespace skylarq {
namespace {

constexpr int kReportPageOrder = 90;

bool HasMeasureObjects(const DocumentPtr& document) {
  const auto set = document ? document->AnnotationAs<LayerSet>(kMeasureLayers) : nullptr;
  return set && set->CountObjects() > 0;
}

QList<DocumentPtr> ActiveDocuments(Shell& shell) {
  DocumentWindow* window = shell.ActiveWindow();
  QList<DocumentPtr> documents;
  if (!window) return documents;
  for (const DocumentPtr& document : window->SelectedDocuments(DocumentWindow::Order::Picked))
    if (document && document->HasImage()) documents.append(document);
  return documents;
}

/// Shows a report or a template in the program that the desktop opens its kind of document with; without one, says
/// which kind of program is missing.
void OpenInOfficeProgram(const QString& path) {
  if (QDesktopServices::openUrl(QUrl::fromLocalFile(path))) return;
  ShowWarning(Tr(report::IsSpreadsheet(path.toStdString()) ? "ids_noexcel" : "ids_noword", path));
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
  if (const QString path =
          WriteReport(documents, templateName, shell.Service<OptionsStore>(), QDateTime::currentDateTime(),
                      &shell.Service<DefinitionStore>(), chosen, &shell.Service<ToolDefaults>());
      !path.isEmpty())
    OpenInOfficeProgram(path);
}

void PopulateTemplates(Shell& shell, QMenu& menu) {
  const report::TemplateStore store = ReportTemplates();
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
    QAction* action = menu.addAction(EscapeMnemonics(name));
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
    auto* tips = new QGroupBox(Tr("ids_reporttips"));
    auto* tip = new QLabel(Tr("ids_reporttip"));
    tip->setWordWrap(true);
    (new QVBoxLayout(tips))->addWidget(tip);
    layout->addWidget(tips);
    layout->addStretch();
    connect(combo_, &QComboBox::currentIndexChanged, this, [this] {
      KeepChoice();
      UpdateButtons();
    });
    connect(edit_, &QPushButton::clicked, this, [this] { OpenInOfficeProgram(Selected()); });
    connect(clone_, &QPushButton::clicked, this, [this] { Clone(); });
    connect(delete_, &QPushButton::clicked, this, [this] { Delete(); });
    connect(reset_, &QPushButton::clicked, this, [this] {
      if (!Confirm(Tr("ids_reportresall"))) return;
      ReportTemplates().Reset();
      Fill();
      KeepChoice();
    });
    if (ReportTemplates().List().empty()) ReportTemplates().InstallMissing();
    Fill();
  }

 private:
  QString Selected() const { return combo_->currentData().toString(); }

  void Fill() {
    // The entry chosen stays chosen while it is there, whether or not the sheet has kept the choice yet.
    const QString chosen = combo_->currentText();
    const QSignalBlocker blocker(combo_);
    combo_->clear();
    // In the order of their names, ignoring case, spreadsheets among documents.
    QStringList paths;
    for (const auto& path : ReportTemplates().List()) paths.append(QString::fromStdString(path.string()));
    // A report without a stored template, or whose template has gone, fills the first of the list.
    const QString first = paths.isEmpty() ? QString() : QFileInfo(paths.front()).fileName();
    std::ranges::sort(paths, [](const QString& a, const QString& b) {
      return QFileInfo(a).fileName().compare(QFileInfo(b).fileName(), Qt::CaseInsensitive) < 0;
    });
    for (const QString& full : paths) combo_->addItem(QFileInfo(full).fileName(), full);
    // Else the entry a report would fill: the stored template as the report resolves its name, else the first.
    // The entry of that very name, else one that differs only in case, as the report resolves a stored name.
    const auto find = [this](const QString& name) {
      const int exact = combo_->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
      return exact >= 0 ? exact : combo_->findText(name, Qt::MatchFixedString);
    };
    int index = chosen.isEmpty() ? -1 : find(chosen);
    if (index < 0)
      index = find(QString::fromStdString(report::TemplateStore::StoredFileName(kReportTemplate.Get().toStdString())));
    if (index < 0) index = std::max(find(first), 0);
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
                                     .maxLength = int(report::kLongestCloneName),
                                     .objection = [spreadsheet](const QString& typed) -> QString {
                                       switch (ReportTemplates().CheckCloneName(typed.toStdString(), spreadsheet)) {
                                         case report::NameProblem::BadCharacter: return Tr("ids_filenr");
                                         case report::NameProblem::Exists: return Tr("ids_errsamename");
                                         default: return {};
                                       }
                                     },
                                     .objectionIsNotice = true});
    if (!name) return;
    // Without a chosen template a report fills the first one listed, which the copy may come before: the template
    // that reports fill is kept as it was once there is a copy.
    const auto filled = kReportTemplate.Get().isEmpty() ? ReportTemplates().Resolve({}) : std::nullopt;
    const auto copy = ReportTemplates().Clone(source.toStdString(), name->toStdString());
    if (!copy) {
      ShowLastErrorMessage();
      return;
    }
    if (filled) kReportTemplate.Set(QString::fromStdString(filled->filename().string()));
    Fill();
    OpenInOfficeProgram(QString::fromStdString(copy->string()));
  }

  void Delete() {
    if (combo_->count() <= 1 || Selected().isEmpty() || !Confirm(Tr("ids_deleteitem"))) return;
    // A template that stays, in a folder the user may not change, says why.
    if (const std::filesystem::path path = Selected().toStdString();
        !ReportTemplates().Delete(path) && std::filesystem::exists(path))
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
