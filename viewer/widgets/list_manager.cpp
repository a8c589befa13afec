/*
 * Runs a modal dialog for editing a list of named entries, and asks for entry names. The dialog
 * keeps no copy of the entries: a button calls one of the ManagedList's functions, Report warns
 * about a negative status, and otherwise Fill reads the names again, restores a selection and ends
 * in UpdateButtons. An empty `rename`, `swap`, `markDefault`, `importFrom` or `exportTo` leaves
 * its button unmade or hidden. AskPresetName checks, keeps and returns the same trimmed and
 * shortened form of what was typed.
 */
#include "viewer/widgets/list_manager.h"

#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/name_dialog.h"

namespace skylarq {
namespace {

class ListManagerDialog final : public QDialog {
 public:
  ListManagerDialog(QWidget* parent, const QString& title, const ManagedList& list)
      : QDialog(parent), list_(list), view_(new QTreeWidget) {
    setWindowTitle(title);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(view_, 1);
    view_->setRootIsDecorated(false);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setAllColumnsShowFocus(true);
    if (list_.numbered) {
      view_->setHeaderLabels({Tr("ids_index"), Tr("ids_name")});
      view_->header()->setStretchLastSection(true);
      view_->setColumnWidth(0, view_->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 16);
    } else {
      view_->setHeaderLabels({Tr("ids_name")});
    }
    auto* buttons = new QVBoxLayout;
    layout->addLayout(buttons);
    if (list_.rename) rename_ = AddButton(*buttons, "ids_presetrename", list_.rename, 0, true);
    remove_ = AddButton(
        *buttons, "ids_presetremove", [this](int index) { return list_.remove(index); }, 0);
    // The step is the way the entry moves: row 2 is swapped with row 1, and the selection then
    // goes to row 1. Row 0 is turned away in AddButton, since 0 - 1 is no row.
    up_ = AddButton(
        *buttons, "ids_presetup", [this](int index) { return list_.swap(index, index - 1); }, -1);
    down_ = AddButton(
        *buttons, "ids_presetdown", [this](int index) { return list_.swap(index, index + 1); }, 1);
    // The two buttons are made in any case, as UpdateButtons uses them without a null check;
    // without `swap` they are just hidden.
    up_->setVisible(bool(list_.swap));
    down_->setVisible(bool(list_.swap));
    if (list_.markDefault) mark_ = AddButton(*buttons, "ids_presetdefault", list_.markDefault, 0, true);
    auto* importButton = new QPushButton(Tr("ids_presetimport"));
    auto* exportButton = export_ = new QPushButton(Tr("ids_presetexport"));
    // A list that is kept nowhere but in the settings has no files to take or give.
    importButton->setVisible(bool(list_.importFrom));
    exportButton->setVisible(bool(list_.exportTo));
    buttons->addWidget(importButton);
    buttons->addWidget(exportButton);
    buttons->addStretch(1);
    buttons->addWidget(MakeDialogButtons(*this));
    connect(importButton, &QPushButton::clicked, this, [this] {
      const QString path = ChooseFileToOpen(this, Tr("ids_presetimport"), {list_.files, AllFilesFilter()});
      if (!path.isEmpty()) Report(list_.importFrom(path), -1);
    });
    connect(exportButton, &QPushButton::clicked, this, [this] {
      const QString path = ChooseFileToSave(this, Tr("ids_presetexport"), list_.files);
      if (!path.isEmpty()) Report(list_.exportTo(path), CurrentRow(), path);
    });
    // A click makes the entry current before it selects it; the buttons follow the selection.
    connect(view_, &QTreeWidget::itemSelectionChanged, this, &ListManagerDialog::UpdateButtons);
    // Comes last, since it ends in UpdateButtons, which needs the buttons made above.
    Fill(-1);
  }

  void accept() override {
    if (list_.keep) {
      // A failure to keep the list leaves the dialog open, so the entries can still be changed.
      if (const int status = list_.keep(); status < 0) {
        ShowWarning(list_.errorText(status));
        return;
      }
    }
    QDialog::accept();
  }

 private:
  /// `keep` leaves the same entry selected afterwards; otherwise a removal clears the selection.
  QPushButton* AddButton(QVBoxLayout& column, const char* key, std::function<int(int)> action, int step,
                         bool keep = false) {
    auto* button = new QPushButton(Tr(key));
    // Otherwise Enter in the dialog could press this button, as Qt makes the push buttons of a
    // dialog auto-default.
    button->setAutoDefault(false);
    column.addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, action = std::move(action), step, keep] {
      const int index = CurrentRow();
      const int count = view_->topLevelItemCount();
      // With nothing selected, or a neighbour outside the list, the action is not called at all.
      if (index < 0 || index + step < 0 || index + step >= count) return;
      // Removing row 3 has step 0 and ends with -1, no selection; renaming it stays at 3; moving
      // it down ends at 4.
      Report(action(index), keep ? index : step == 0 ? -1 : index + step);
    });
    return button;
  }

  /// A failure to write `written` says so and names the file: the list's texts tell why a file could not be read.
  void Report(int status, int select, const QString& written = {}) {
    if (status < 0) {
      ShowWarning(written.isEmpty() ? list_.errorText(status)
                                    : Tr("ids_presetexportfail", QDir::toNativeSeparators(written)));
      return;
    }
    Fill(select);
  }

  /// The one entry selected, or -1.
  int CurrentRow() const {
    const QList<QTreeWidgetItem*> selected = view_->selectedItems();
    return selected.size() == 1 ? view_->indexOfTopLevelItem(selected.first()) : -1;
  }

  void Fill(int select) {
    view_->clear();
    int number = 0;
    for (const QString& name : list_.names()) {
      ++number;
      view_->addTopLevelItem(
          new QTreeWidgetItem(list_.numbered ? QStringList{QString::number(number), name} : QStringList{name}));
    }
    // An index of -1, or one past the end of a list that got shorter, has no item and ends without
    // a selection.
    if (QTreeWidgetItem* item = view_->topLevelItem(select)) {
      view_->setCurrentItem(item);
    } else {
      view_->setCurrentItem(nullptr);
      view_->clearSelection();
    }
    // Called outright as well, because the down and export buttons depend on the number of
    // entries, which can change while the selection does not.
    UpdateButtons();
  }

  void UpdateButtons() {
    const int index = CurrentRow();
    remove_->setEnabled(index >= 0);
    for (QPushButton* button : {rename_, mark_}) {
      if (button) button->setEnabled(index >= 0);
    }
    up_->setEnabled(index > 0);
    down_->setEnabled(index >= 0 && index + 1 < view_->topLevelItemCount());
    if (list_.exportsEntriesOnly) export_->setEnabled(view_->topLevelItemCount() > 0);
  }

  // A reference, so the list has to outlive the dialog; in RunListManager the dialog is gone
  // before the function returns.
  const ManagedList& list_;
  QTreeWidget* view_;
  QPushButton* remove_ = nullptr;
  QPushButton* up_ = nullptr;
  QPushButton* down_ = nullptr;
  QPushButton* rename_ = nullptr;
  QPushButton* mark_ = nullptr;
  QPushButton* export_ = nullptr;
};

}  // namespace

std::optional<QString> AskPresetName(QWidget* parent, const PresetNameRule& rule) {
  // Blanks go before the cut: with a length of 3, two blanks and `abcd` give `abc`.
  const auto stored = [length = rule.maxLength](const QString& typed) { return typed.trimmed().left(length); };
  const std::optional<QString> name = AskName(
      parent, {.label = Tr("ids_presetname"),
               .name = rule.previous,
               .maxLength = rule.maxLength,
               .required = rule.required,
               .objection =
                   [&rule, stored](const QString& typed) {
                     const QString wanted = stored(typed);
                     // The old name may be among those taken, as it is in AskPresetRename, and
                     // leaving it unchanged must raise no objection.
                     if (!rule.previous.isEmpty() && wanted == rule.previous) return QString();
                     return rule.taken.contains(wanted) ? Tr("ids_errsamename") : QString();
                   },
               .keep = [&rule, stored](const QString& typed) { return !rule.keep || rule.keep(stored(typed)); }});
  if (!name) return std::nullopt;
  return stored(*name);
}

std::optional<QString> AskPresetRename(QWidget* parent, const QStringList& names, int index, int maxLength) {
  return AskPresetName(parent, {.taken = names, .maxLength = maxLength, .previous = names.value(index)});
}

bool RunListManager(QWidget* parent, const QString& title, const ManagedList& list) {
  ListManagerDialog dialog(parent, title, list);
  // The list's functions have already run when the dialog closes, so false tells only that it was
  // not accepted; nothing is undone here.
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace skylarq
