#pragma once

#include <QString>

class QAbstractItemView;

namespace skylarq {

/// The rows of a list as text: the selected rows in list order, or every row when none is selected; the cells of a
/// row joined by a tab, the rows by CR LF with none after the last.
QString RowsAsText(const QAbstractItemView& list);

/// Puts `RowsAsText` on the clipboard. False when there was nothing to copy.
bool CopyRowsToClipboard(const QAbstractItemView& list);

/// Ctrl+C in the list copies its selected rows; with none selected it does nothing.
void EnableRowCopy(QAbstractItemView& list);

}  // namespace skylarq
