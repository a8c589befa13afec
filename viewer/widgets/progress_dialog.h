#pragma once

#include <QWidget>
#include <functional>

#include "viewer/base/jobs.h"

namespace skylarq {

enum class Cancellable { No, Yes };

/// Runs `work` on another thread and waits for it while the program keeps painting. A modal progress dialog appears
/// unless the work is quick. Cancel only asks the work to stop, so it may use the caller's variables.
/// Returns false when the user cancelled, when the work was asked to stop as the dialog went with its parent, or when
/// the work threw: the user has been told then, and the caller drops what the work left, as after a cancel.
bool RunWithProgress(QWidget* parent, const QString& text, const std::function<void(JobControl&)>& work,
                     Cancellable cancellable = Cancellable::Yes);

}  // namespace skylarq
