/*
 * Turns the top-level rows of an item view into tab-separated text for the clipboard, with an
 * event filter on the view that starts the copy from the keyboard.
 */
#include "viewer/widgets/row_copy.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <algorithm>

namespace skylarq {

QString RowsAsText(const QAbstractItemView& list) {
  const QAbstractItemModel* model = list.model();
  if (!model || model->columnCount() == 0) return {};
  std::vector<int> rows;
  if (const QItemSelectionModel* selection = list.selectionModel()) {
    for (const QModelIndex& index : selection->selectedRows()) rows.push_back(index.row());
  }
  // The selection model lists rows in the order of its selection ranges, not from top to bottom:
  // rows picked as 5, then 2, are put back to 2, 5 here.
  std::ranges::sort(rows);
  if (rows.empty()) {
    rows.resize(model->rowCount());
    for (int row = 0; row < model->rowCount(); ++row) rows[row] = row;
  }
  QStringList lines;
  for (int row : rows) {
    QStringList cells;
    for (int column = 0; column < model->columnCount(); ++column) {
      cells.append(model->index(row, column).data(Qt::DisplayRole).toString());
    }
    lines.append(cells.join('\t'));
  }
  return lines.join("\r\n");
}

bool CopyRowsToClipboard(const QAbstractItemView& list) {
  const QString text = RowsAsText(list);
  if (text.isEmpty()) return false;
  QGuiApplication::clipboard()->setText(text);
  return true;
}

namespace {

/// Takes Ctrl+C from the list's own keys, so that it works wherever the list has the focus.
class RowCopyFilter : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
      return false;
    }
    // The cast is unchecked, so this filter may be installed on item views only.
    const auto& list = static_cast<const QAbstractItemView&>(*watched);
    if (list.selectionModel() && list.selectionModel()->hasSelection()) CopyRowsToClipboard(list);
    // The key counts as handled even when nothing was selected, which keeps the view's own copy
    // handling from running as well.
    return true;
  }
};

}  // namespace

// The list is the filter's parent and deletes it, so nobody else has to hold it.
void EnableRowCopy(QAbstractItemView& list) { list.installEventFilter(new RowCopyFilter(&list)); }

}  // namespace skylarq
