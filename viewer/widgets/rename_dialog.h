#pragma once

#include "viewer/base/settings.h"
#include "viewer/widgets/name_dialog.h"

namespace skylarq {

/// For `NameRequest::objection`: why a text cannot name a file, or nothing when it can.
QString FileNameObjection(const QString& name);

/// Lets the user change the name of a capture that is about to be written, and switch `askAgain` off. Gives the path
/// with the new name, in the same folder and with the same extension; nothing when the user cancels.
std::optional<QString> AskCaptureName(QWidget* parent, const QString& proposedPath, const Setting<bool>& askAgain);

}  // namespace skylarq
