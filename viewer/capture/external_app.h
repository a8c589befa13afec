#pragma once

#include "viewer/base/settings.h"
#include "viewer/view/shell.h"

namespace skylarq {

namespace settings {
/// The program that pictures are handed to; empty for none.
inline const Setting<QString> kExternalApp{"Settings/External"};
}  // namespace settings

bool HasExternalApp();

/// Whether `OpenInExternalApp` can hand this document over: a still with a picture, or the running live video.
bool CanOpenInExternalApp(Shell& shell, const ImageDocument& document);

/// Hands the document's picture to the program of the settings. A still is quick-saved first and handed over when it
/// has a file then; the live video's still once it is written.
void OpenInExternalApp(Shell& shell, const DocumentPtr& document);

/// Starts the program with the file, never through a shell. False, and the user told, when it does not start.
bool StartExternalApp(const QString& file);

/// File > External Application and the row of the general settings that names the program.
void AddExternalAppCommand(Shell& shell);

}  // namespace skylarq
