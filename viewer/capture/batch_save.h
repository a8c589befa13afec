#pragma once

#include "viewer/capture/save_queue.h"
#include "viewer/view/shell.h"

namespace skylarq {

/// Asks where and how, then saves the documents under capture names with progress that can be cancelled. True only
/// when all of them were saved.
bool RunBatchSave(Shell& shell, const QList<DocumentPtr>& documents);

/// Saves the documents into the quick-save folder under capture names, asking for each name first where the profile
/// says so. True only when all that were not left out at the question were saved.
bool QuickSaveDocuments(Shell& shell, const QList<DocumentPtr>& documents, capture::ImageSaver save = SaveNewImageFile);

}  // namespace skylarq
