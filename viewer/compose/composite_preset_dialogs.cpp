/*
 * Lets the user name, rename, remove, import and export composite presets. ManageCompositePresets
 * gives a copy of the presets to a ManageDialog, which changes that copy through a reference, and
 * moves it back to the caller on OK. In the dialog a row's place in the list is also the preset's
 * index in the vector, so a change to the vector's order or length has to be followed by Fill.
 * AskPresetName trims and cuts the typed text in the same way for the check of duplicates and for
 * the result.
 */
#include "viewer/compose/composite_preset_dialogs.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/file_dialogs.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/name_dialog.h"

namespace skylarq {
namespace {

QString PresetFilter() {
  return QStringLiteral("%1 (*.ccp);;%2 (*)").arg(Tr("ids_compositepresetfiles"), Tr("ids_allfiles"));
}

/// What an import that was not taken whole tells the user; nothing for a clean one.
QString ImportProblem(PresetsStatus status) {
  switch (status) {
    case PresetsStatus::Loaded: return {};
    case PresetsStatus::Refused: return Tr("ids_compositepresetrefused");
    case PresetsStatus::Damaged: return Tr("ids_compositepresetdamaged");
    case PresetsStatus::Truncated: return Tr("ids_compositepresettruncated", kMaxCompositePresets);
  }
  // Reached when the value is none of the enumerators. With no default in the switch, a compiler
  // that checks enum switches can point out a status that has no text yet.
  return {};
}

class ManageDialog : public QDialog {
 public:
  ManageDialog(std::vector<CompositePreset>& presets, QWidget* parent) : QDialog(parent), presets_(presets) {
    setWindowTitle(Tr("ids_compositemanagetitle"));
    auto* const layout = new QGridLayout(this);
    list_ = new QTreeWidget(this);
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({Tr("ids_index"), Tr("ids_name")});
    list_->header()->setStretchLastSection(true);
    layout->addWidget(list_, 0, 0, 5, 1);
    rename_ = new QPushButton(Tr("ids_renamebutton"), this);
    remove_ = new QPushButton(Tr("ids_remove"), this);
    auto* const import = new QPushButton(Tr("ids_compositeimport"), this);
    export_ = new QPushButton(Tr("ids_compositeexportpresets"), this);
    int place = 0;
    // The buttons take rows 0 to 3 of column 1. The list spans five rows, so the spare row 4 can
    // take up extra height below them.
    for (QPushButton* button : {rename_, remove_, import, export_}) layout->addWidget(button, place++, 1);
    layout->addWidget(MakeDialogButtons(*this), 5, 0, 1, 2);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { Refresh(); });
    connect(rename_, &QPushButton::clicked, this, [this] { Rename(); });
    connect(remove_, &QPushButton::clicked, this, [this] {
      // The selection is read at the click. Fill then numbers the rows anew: with the second of
      // three presets removed, the former third is shown as 2 and has index 1.
      if (const int selected = Row(); selected >= 0) {
        presets_.erase(presets_.begin() + selected);
        Fill();
      }
    });
    connect(import, &QPushButton::clicked, this, [this] { Import(); });
    connect(export_, &QPushButton::clicked, this, [this] { Export(); });
    // Has to come after the buttons are made, because Fill ends in Refresh, which uses three of
    // them.
    Fill();
  }

 private:
  // The index in presets_ of the selected row, or -1 unless exactly one row is selected.
  int Row() const {
    const QList<QTreeWidgetItem*> items = list_->selectedItems();
    return items.size() == 1 ? list_->indexOfTopLevelItem(items.front()) : -1;
  }

  // Rows are added in the vector's order and must not be sorted, or Row() would give the index of
  // another preset. The number shown is the index plus one. Clearing drops the selection, so
  // Rename and Remove are disabled until a row is chosen again.
  void Fill() {
    list_->clear();
    for (size_t i = 0; i < presets_.size(); ++i) new QTreeWidgetItem(list_, {QString::number(i + 1), presets_[i].name});
    Refresh();
  }

  void Refresh() {
    rename_->setEnabled(Row() >= 0);
    remove_->setEnabled(Row() >= 0);
    // Export writes the whole list, so it depends on there being presets and not on the selection.
    export_->setEnabled(!presets_.empty());
  }

  void Rename() {
    const int row = Row();
    if (row < 0) return;
    if (const std::optional<QString> name = AskPresetName(this, presets_, presets_[row].name)) {
      presets_[row].name = *name;
      // Changing the one cell is enough, since neither order nor length changed, and it keeps the
      // selection that Fill would drop.
      list_->topLevelItem(row)->setText(1, *name);
    }
  }

  void Import() {
    const QString path = QFileDialog::getOpenFileName(this, Tr("ids_compositeimport"), {}, PresetFilter());
    if (path.isEmpty()) return;
    ParsedPresets parsed = ReadPresetFile(path);
    if (const QString problem = ImportProblem(parsed.status); !problem.isEmpty()) ShowWarning(problem);
    // A warning does not end the import: the presets that could be read are still taken. With
    // none, the list stays as it was.
    if (parsed.presets.empty()) return;
    // The imported presets replace the list; they are not added to it.
    presets_ = std::move(parsed.presets);
    Fill();
  }

  void Export() {
    QFileDialog dialog(this, Tr("ids_compositeexportpresets"), LastUsedFolder());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(PresetFilter());
    // The dialog gives a name typed without an ending (a dot in a folder's name is none) its ".ccp" before it asks
    // whether to replace the file, so that a file of the full name is never replaced unasked.
    dialog.setDefaultSuffix(QStringLiteral("ccp"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString path = dialog.selectedFiles().front();
    RememberFolderOf(path);
    // The presets are written as they stand in the dialog, including changes not yet confirmed
    // with OK. Cancelling the dialog later does not undo the file.
    if (!WritePresetFile(path, presets_)) ShowWarning(Tr("ids_compositepresetwritefail", path));
  }

  // Refers to the vector given to the constructor, which has to outlive the dialog.
  std::vector<CompositePreset>& presets_;
  QTreeWidget* list_ = nullptr;
  QPushButton* rename_ = nullptr;
  QPushButton* remove_ = nullptr;
  QPushButton* export_ = nullptr;
};

}  // namespace

std::optional<QString> AskPresetName(QWidget* parent, const std::vector<CompositePreset>& presets,
                                     const QString& initial) {
  // A name of 64 characters or more is cut to 63; OK stays disabled while the name is empty.
  const auto fitted = [](const QString& typed) { return typed.trimmed().left(kMaxPresetNameLength); };
  const std::optional<QString> name =
      AskName(parent, {.title = Tr("ids_compositepresetname"),
                       .name = initial,
                       .maxLength = kMaxPresetNameLength + 1,
                       .objection =
                           [&](const QString& typed) {
                             // The name is compared in the form it would be stored in, so " Cells
                             // " collides with "Cells", and so do two long names that differ only
                             // after character 63.
                             const QString candidate = fitted(typed);
                             // The preset being renamed is in the list itself, so without this its
                             // own name would count as taken. With an empty initial name there is
                             // no such exception.
                             if (!initial.isEmpty() && candidate == initial) return QString();
                             const bool taken = std::ranges::any_of(
                                 presets, [&](const CompositePreset& preset) { return preset.name == candidate; });
                             return taken ? Tr("ids_errsamename") : QString();
                           },
                       .objectionIsNotice = true});
  if (!name) return std::nullopt;
  // The check above worked on its own fitted copy, so the accepted text has to be trimmed and cut
  // here too.
  return fitted(*name);
}

bool ManageCompositePresets(QWidget* parent, std::vector<CompositePreset>& presets) {
  std::vector<CompositePreset> edited = presets;
  ManageDialog dialog(edited, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  presets = std::move(edited);
  return true;
}

}  // namespace skylarq
