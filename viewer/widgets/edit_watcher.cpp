/*
 * Joins the change signals of many kinds of field into the single signal Edited. Watch searches
 * all levels below the root and connects what it finds at that moment, so fields made later need
 * another call.
 */
#include "viewer/widgets/edit_watcher.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTreeWidget>
#include <QWidget>

#include "viewer/widgets/check_combo_box.h"
#include "viewer/widgets/color_button.h"

namespace skylarq {

// As a child of the root, the watcher is destroyed with it.
EditWatcher::EditWatcher(QWidget& root) : QObject(&root), root_(root) {}

void EditWatcher::Watch() {
  // Unique connections, so that a page watched again after it rebuilt some of its fields tells each edit once.
  constexpr auto kOnce = Qt::UniqueConnection;
  for (auto* box : root_.findChildren<QComboBox*>()) {
    // Connects signal to signal. Qt can recognise a duplicate only for member functions, so a
    // lambda here would defeat the unique connection.
    connect(box, &QComboBox::currentIndexChanged, this, &EditWatcher::Edited, kOnce);
    // A tick leaves the current index as it is, so it needs its own signal.
    if (auto* checks = qobject_cast<CheckComboBox*>(box)) {
      connect(checks, &CheckComboBox::Toggled, this, &EditWatcher::Edited, kOnce);
    }
  }
  for (auto* spin : root_.findChildren<QSpinBox*>()) {
    connect(spin, &QSpinBox::valueChanged, this, &EditWatcher::Edited, kOnce);
  }
  for (auto* spin : root_.findChildren<QDoubleSpinBox*>()) {
    connect(spin, &QDoubleSpinBox::valueChanged, this, &EditWatcher::Edited, kOnce);
  }
  // Also finds the line edits inside spin boxes and editable combo boxes, so typing there counts
  // before the number is taken over.
  for (auto* edit : root_.findChildren<QLineEdit*>()) {
    if (!edit->isReadOnly()) connect(edit, &QLineEdit::textChanged, this, &EditWatcher::Edited, kOnce);
  }
  for (auto* button : root_.findChildren<QAbstractButton*>()) {
    // Whether a button is checkable, like whether a text is read-only above, is looked up only
    // now; a later change needs another Watch.
    if (button->isCheckable()) connect(button, &QAbstractButton::toggled, this, &EditWatcher::Edited, kOnce);
    // A colour button is not checkable by default and tells of a choice through ColorChosen.
    if (auto* colour = qobject_cast<ColorButton*>(button)) {
      connect(colour, &ColorButton::ColorChosen, this, &EditWatcher::Edited, kOnce);
    }
  }
  // The lists and trees that the page fills itself, through their items: a tick, or rows that came or went.
  const auto watchItems = [this](const QAbstractItemModel* model) {
    connect(model, &QAbstractItemModel::dataChanged, this, &EditWatcher::Edited, kOnce);
    connect(model, &QAbstractItemModel::rowsInserted, this, &EditWatcher::Edited, kOnce);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &EditWatcher::Edited, kOnce);
    connect(model, &QAbstractItemModel::rowsMoved, this, &EditWatcher::Edited, kOnce);
    connect(model, &QAbstractItemModel::modelReset, this, &EditWatcher::Edited, kOnce);
  };
  for (const auto* list : root_.findChildren<QListWidget*>()) watchItems(list->model());
  for (const auto* tree : root_.findChildren<QTreeWidget*>()) watchItems(tree->model());
}

}  // namespace skylarq
