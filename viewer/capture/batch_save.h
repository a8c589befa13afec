#pragma once

#include "viewer/view/shell.h"

namespace skylarq {

/// Asks where and how, then saves the documents under capture names with progress that can be cancelled. True only
/// when all of them were saved.
bool RunBatchSave(Shell& shell, const QList<DocumentPtr>& documents);

}  // namespace skylarq
