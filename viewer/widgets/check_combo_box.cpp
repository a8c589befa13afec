/*
 * Keeps a tick on each item under Qt::CheckStateRole and takes over the mouse and the space bar in
 * the open list. Toggle changes the tick and tells the owner, while SetCheck changes it silently;
 * both lead to a repaint, which draws Summary in place of the current item's text.
 */
#include "viewer/widgets/check_combo_box.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QStylePainter>
#include <QStyledItemDelegate>

namespace skylarq {

CheckComboBox::CheckComboBox(QWidget* parent) : QComboBox(parent) {
  setItemDelegate(new QStyledItemDelegate(this));
  // Keys reach the view and mouse events its viewport, so both are filtered. The filter installed
  // last runs first, ahead of the combo box's own, which would close the list.
  view()->installEventFilter(this);
  view()->viewport()->installEventFilter(this);
}

void CheckComboBox::AddItem(const QString& text, bool checked) {
  addItem(text);
  SetCheck(count() - 1, checked);
}

// An item without a stored state counts as not ticked.
bool CheckComboBox::IsChecked(int index) const { return itemData(index, Qt::CheckStateRole).toInt() == Qt::Checked; }

void CheckComboBox::SetCheck(int index, bool checked) {
  setItemData(index, checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
  update();
}

bool CheckComboBox::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    // The second of two quick clicks arrives as a double click; without this case its tick would
    // be lost.
    case QEvent::MouseButtonDblClick:
      if (watched != view()->viewport()) break;
      Toggle(view()->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
      return true;
    case QEvent::MouseButtonRelease: return true;  // it would choose the item and close the list
    case QEvent::KeyPress:
      if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Space) break;
      Toggle(view()->currentIndex());
      return true;
    default: break;
  }
  return QComboBox::eventFilter(watched, event);
}

void CheckComboBox::Toggle(const QModelIndex& item) {
  // A press below the last item finds no index.
  if (!item.isValid()) return;
  SetCheck(item.row(), !IsChecked(item.row()));
  // Sent after the state is stored, so a receiver already reads the new Summary.
  emit Toggled(item.row(), IsChecked(item.row()));
}

QString CheckComboBox::Summary() const {
  QStringList ticked;
  for (int i = 0; i < count(); ++i) {
    if (IsChecked(i)) ticked << itemText(i);
  }
  return ticked.isEmpty() ? noneText_ : ticked.join("; ");
}

void CheckComboBox::paintEvent(QPaintEvent* /*event*/) {
  QStyleOptionComboBox option;
  initStyleOption(&option);
  const QRect room = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  option.currentText = fontMetrics().elidedText(Summary(), Qt::ElideRight, room.width());
  QStylePainter painter(this);
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace skylarq
