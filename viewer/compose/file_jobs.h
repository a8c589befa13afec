#pragma once

#include <QStringList>

#include "viewer/view/shell.h"

namespace skylarq {

/// Joins, merges or fuses the pictures of files, in the order given, as the browser asks.
void ProcessFiles(Shell& shell, JoinJob job, const QStringList& paths);
/// The same for the pictures of open documents, as the window of tiles asks; a running live composition's is left out.
void ProcessImages(Shell& shell, JoinJob job, QList<DocumentPtr> documents);

}  // namespace skylarq
