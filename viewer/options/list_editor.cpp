/*
 * Shows a numbered list of names beside a column of buttons and runs the owner's callbacks on the
 * chosen row. The editor keeps no names of its own: Fill asks names() for them and rebuilds the
 * tree, then selects the row that the action answered. So names must be given, while the other
 * callbacks may be left empty. Fill ends in UpdateButtons, which also runs when the selection
 * changes.
 */
#include "viewer/options/list_editor.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/row_copy.h"

namespace skylarq {

NamedListEditor::NamedListEditor(QWidget* parent, NamedListActions actions)
    : QWidget(parent), actions_(std::move(actions)), list_(new QTreeWidget(this)) {
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setHeaderLabels({Tr("ids_index"), Tr("ids_name")});
  list_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  EnableRowCopy(*list_);
  auto* buttons = new QVBoxLayout;
  buttons->setContentsMargins(0, 0, 0, 0);
  // The action runs before Fill rebuilds the tree, so the row still means what is on the screen.
  // The button handlers copy this lambda, as it ends with the constructor.
  const auto act = [this](const std::function<std::optional<int>(int)>& action) {
    const int row = Selected();
    if (row >= 0) Fill(action(row));
  };
  buttons->addWidget(AddButton("ids_addbutton", bool(actions_.add), [this] { Fill(actions_.add()); }));
  QPushButton* rename = AddButton("ids_renamebutton", bool(actions_.rename), [=, this] { act(actions_.rename); });
  QPushButton* remove = AddButton("ids_remove", bool(actions_.remove), [=, this] { act(actions_.remove); });
  // With row 3 selected this calls swap(3, 2); row 0 has nowhere to go.
  QPushButton* up = AddButton("ids_up", bool(actions_.swap), [this] {
    if (const int row = Selected(); row > 0) Fill(actions_.swap(row, row - 1));
  });
  QPushButton* down = AddButton("ids_down", bool(actions_.swap), [this] {
    if (const int row = Selected(); row >= 0 && row + 1 < list_->topLevelItemCount()) Fill(actions_.swap(row, row + 1));
  });
  needSelection_ = {rename, remove, up, down};
  needTwo_ = {up, down};
  for (QPushButton* button : needSelection_) buttons->addWidget(button);
  buttons->addSpacing(12);
  // An import answers no row, so the refilled list has none selected.
  buttons->addWidget(AddButton("ids_importbutton", bool(actions_.importFile), [this] {
    actions_.importFile();
    Fill();
  }));
  buttons->addWidget(AddButton("ids_exportbutton", bool(actions_.exportFile), [this] { actions_.exportFile(); }));
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);
  connect(list_, &QTreeWidget::itemSelectionChanged, this, &NamedListEditor::UpdateButtons);
  // This calls names() before the constructor returns, so the data it reads must exist by then.
  Fill();
}

QPushButton* NamedListEditor::AddButton(const char* text, bool present, std::function<void()> run) {
  auto* button = new QPushButton(Tr(text), this);
  // A button without its callback is hidden but still made. Calling an empty std::function would
  // throw.
  button->setVisible(present);
  connect(button, &QPushButton::clicked, this, std::move(run));
  return button;
}

void NamedListEditor::Fill(std::optional<int> select) {
  // Clearing and selecting would each report a selection change halfway through the rebuild;
  // UpdateButtons runs once at the end instead.
  const QSignalBlocker blocker(list_);
  list_->clear();
  const QStringList names = actions_.names();
  // Shown numbers start at 1, rows at 0.
  for (int i = 0; i < names.size(); ++i) new QTreeWidgetItem(list_, {QString::number(i + 1), names[i]});
  if (select && *select >= 0 && *select < list_->topLevelItemCount()) {
    list_->setCurrentItem(list_->topLevelItem(*select));
  }
  UpdateButtons();
}

int NamedListEditor::Selected() const {
  const QList<QTreeWidgetItem*> items = list_->selectedItems();
  return items.size() == 1 ? list_->indexOfTopLevelItem(items[0]) : -1;
}

void NamedListEditor::UpdateButtons() {
  const bool one = Selected() >= 0;
  for (QPushButton* button : needSelection_) button->setEnabled(one);
  for (QPushButton* button : needTwo_) button->setEnabled(one && list_->topLevelItemCount() >= 2);
}

}  // namespace skylarq
