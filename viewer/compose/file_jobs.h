#pragma once

#include <QStringList>

#include "viewer/view/shell.h"

namespace skylarq {

/// Joins, merges or fuses the pictures of files, in the order given, as the browser asks through its hook.
void ProcessFiles(Shell& shell, FileJob job, const QStringList& paths);

}  // namespace skylarq
