/*
 * Hands the current picture to the program named in the settings, by way of a file on disk. A
 * still document is quick-saved on the spot and its own path is passed on, while live video goes
 * through the capture service, which calls back with a path. Both ways end in StartExternalApp,
 * and the menu command is enabled by the same tests that the hand-over makes.
 */
#include "viewer/capture/external_app.h"

#include <QDir>
#include <QProcess>

#include "viewer/capture/batch_save.h"
#include "viewer/capture/capture.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/live_video.h"
#include "viewer/view/misc_options.h"
#include "viewer/widgets/messages.h"

namespace skylarq {

bool HasExternalApp() { return !settings::kExternalApp.Get().isEmpty(); }

bool CanOpenInExternalApp(Shell& shell, const ImageDocument& document) {
  if (IsStillKind(document.Kind())) return document.HasImage();
  return document.Kind() == FrameKind::Live && shell.Service<LiveVideo>().Session() != nullptr;
}

void OpenInExternalApp(Shell& shell, const DocumentPtr& document) {
  // The document must not be null: it is dereferenced as soon as a program is set.
  if (!HasExternalApp() || !CanOpenInExternalApp(shell, *document)) return;
  if (!IsStillKind(document->Kind())) {
    return shell.Service<Capture>().QuickSave([](const QString& path) { StartExternalApp(path); });
  }
  // Not when the save failed or the name was cancelled: the program would get an older file, or none.
  if (QuickSaveDocuments(shell, {document}) && document->HasFile()) StartExternalApp(document->Path());
}

bool StartExternalApp(const QString& file) {
  const QString program = settings::kExternalApp.Get();
  if (program.isEmpty()) return false;
  // The path is one entry of an argument list, so blanks in it need no quoting.
  if (QProcess::startDetached(program, {QDir::toNativeSeparators(file)})) return true;
  ShowError(Tr("ids_externalfailed", QDir::toNativeSeparators(program)));
  return false;
}

void AddExternalAppCommand(Shell& shell) {
  // Earlier versions kept the program under a name of their own: the user's choice is taken over, not lost.
  const Setting<QString> earlier{"Settings/ExternalApp"};
  // Copies only while the present key has nothing stored, so that a program chosen since is not
  // overwritten at a later start.
  if (!settings::kExternalApp.IsStored() && earlier.IsStored()) settings::kExternalApp.Set(earlier.Get());
  shell.AddCommand({.id = "file.external",
                    .text = "ids_cmdexternal",
                    .run = [&shell] { OpenInExternalApp(shell, shell.ActiveDocument()); },
                    .enabled =
                        [&shell] {
                          const DocumentPtr document = shell.ActiveDocument();
                          return HasExternalApp() && document && CanOpenInExternalApp(shell, *document);
                        }});
  shell.Service<MiscOptions>().Add(ProgramOption("ids_miscgeneral", "ids_miscexternal", settings::kExternalApp));
}

}  // namespace skylarq
