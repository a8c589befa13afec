#pragma once

#include <QMimeData>

#include "viewer/view/shell.h"

/// Every way by which a file or a picture from outside becomes a window.
namespace skylarq {

/// Resolves links, activates a window that shows the path already, downloads a URL, and calls the opener.
void OpenPathInWindow(Shell& shell, const QString& path);

/// Whether dropping or pasting the data would open anything.
bool CanOpen(const Shell& shell, const QMimeData& data);
/// Opens the data's files or its picture, once control is back in the event loop: the source of a drag waits until
/// the drop returns, and opening may show dialogs.
void OpenLater(Shell& shell, const QMimeData& data);

/// Adds the open, paste and recent-file commands. The openers must have been registered.
void AddOpenCommands(Shell& shell);

}  // namespace skylarq
