#pragma once

#include <QMainWindow>

/// The window's place and the arrangement of its panes and bars, from one run to the next.
namespace skylarq {

/// False for the layout of another version or language, and once after a reset was requested.
bool IsSavedLayoutValid();
/// False when there is nothing usable, and the window stays as it is.
bool RestoreLayout(QMainWindow& window);
void SaveLayout(const QMainWindow& window);

}  // namespace skylarq
