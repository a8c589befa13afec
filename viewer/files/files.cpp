#include "viewer/files/files.h"

#include "viewer/files/file_format_page.h"
#include "viewer/files/metadata_page.h"
#include "viewer/files/open_dialog.h"
#include "viewer/files/properties_dialog.h"
#include "viewer/files/save_dialog.h"
#include "viewer/files/save_document.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/progress_dialog.h"
#include "viewer/widgets/rename_dialog.h"

namespace skylarq {
namespace {

constexpr int kMaxNameLength = 259;
constexpr int kFilePageOrder = 10;
constexpr int kMetadataPageOrder = 60;

void OpenImage(Shell& shell, const OpenRequest& request) {
  LoadedImage loaded = FileError::UnknownFormat;
  const bool finished = RunWithProgress(
      shell.MainWindow(), Tr("ids_openingfile", QFileInfo(request.origin).fileName()),
      [&](JobControl&) { loaded = LoadImageFile(request.file); }, Cancellable::No);
  if (!finished) return;
  if (!loaded) return ShowWarning(Tr("ids_openfilefail", request.origin, loaded.status.Text()));
  // The layers are read for the picture: its size first, then its calibration.
  const AnnotationContext context{.imageSize = loaded.image.Size(),
                                  .resolution = loaded.metadata.resolution,
                                  .magnificationName = loaded.metadata.magnificationName};
  QString problem;
  Annotations annotations =
      shell.Service<AnnotationCodecs>().FromFileBlock(loaded.metadata.measureBlock, context, &problem);
  shell.OpenImageWindow({.image = Share(std::move(loaded.image)),
                         .path = request.origin,
                         .info = loaded.metadata.info,
                         .resolution = loaded.metadata.resolution,
                         .magnificationName = loaded.metadata.magnificationName,
                         .annotations = std::move(annotations)});
  // The picture opens without the layers that could not be read.
  if (!problem.isEmpty()) ShowError(Tr(problem.toUtf8().constData()));
}

void AddImageOpener(Shell& shell) {
  QList<FileFilter> filters;
  for (const FormatInfo& info : FileFormatTable()) {
    // A sequence opens in a window of its own.
    if (info.canOpen && info.format != FileFormat::Ser) filters << FilterOf(info);
  }
  shell.AddOpener({.filters = filters, .takesUnknown = true, .open = [&shell](const OpenRequest& request) {
                     OpenImage(shell, request);
                   }});
  shell.Hooks().chooseImageFiles = [&shell](const QList<FileFilter>& offered, int selected) {
    // Before any folder was used in a dialog, the front picture's folder is the likeliest place for its neighbours.
    const DocumentPtr front = shell.ActiveDocument();
    const QString near = front && front->HasFile() ? front->Path() : QString();
    return OpenDialog(shell.MainWindow(), offered, selected, LastUsedFolder(near)).Run();
  };
}

void Rename(Shell& shell, ImageDocument& document) {
  const std::optional<QString> name = AskName(shell.MainWindow(), {.name = document.Title(),
                                                                   .maxLength = kMaxNameLength,
                                                                   .objection = FileNameObjection,
                                                                   .objectionIsNotice = true});
  if (name && *name != document.Title()) document.Rename(*name);
}

bool IsStill(const ImageDocument& document) { return IsStillKind(document.Kind()) && document.HasImage(); }

/// Completes a command that acts on the active document, which stays alive while the command runs.
void AddDocumentCommand(Shell& shell, Command command, std::function<bool(const ImageDocument&)> suits,
                        std::function<void(Shell&, ImageDocument&)> act) {
  command.enabled = [&shell, suits = std::move(suits)] {
    return shell.ActiveDocument() && suits(*shell.ActiveDocument());
  };
  command.run = [&shell, act = std::move(act)] { act(shell, *shell.ActiveDocument()); };
  shell.AddCommand(std::move(command));
}

void AddFileCommands(Shell& shell) {
  // Saving an unchanged file could only lose something: a generation of JPEG, or the mosaic of a FITS file.
  const auto hasNews = [](const ImageDocument& document) {
    return IsStill(document) && (document.NeedsSave() || !document.HasFile());
  };
  const auto isUnfiled = [](const ImageDocument& document) { return IsStill(document) && document.Path().isEmpty(); };
  // Through the hook, so that a picture from elsewhere, such as a database, is saved back where it came from.
  AddDocumentCommand(shell, {.id = "file.save", .text = "ids_cmdsave", .icon = "save", .shortcut = "Ctrl+S"}, hasNews,
                     [](Shell& app, ImageDocument& document) { app.Hooks().saveModified(document); });
  AddDocumentCommand(shell,
                     {.id = "file.saveas", .text = "ids_cmdsaveas", .icon = "save-as", .shortcut = "Ctrl+Shift+S"},
                     IsStill, SaveDocumentAs);
  AddDocumentCommand(shell, {.id = "file.rename", .text = "ids_cmdrename", .icon = "edit"}, isUnfiled, Rename);
  AddDocumentCommand(
      shell, {.id = "file.properties", .text = "ids_cmdfileproperties", .icon = "properties", .shortcut = "Alt+Return"},
      &ImageDocument::HasFile, [](Shell& app, const ImageDocument& document) { ShowFileProperties(app, document); });
  shell.Hooks().saveModified = [&shell](ImageDocument& document) { return SaveDocument(shell, document); };
}

}  // namespace

void RegisterFiles(Shell& shell) {
  AddImageOpener(shell);
  shell.Hooks().showFileProperties = [&shell](const QString& path, QSize imageSize, int bitCount) {
    ShowFileProperties(shell, path, imageSize, bitCount);
  };
  AddFileCommands(shell);
  shell.AddPreferencePage(
      {.id = "file", .title = "ids_file", .icon = "file", .order = kFilePageOrder, .create = [](QWidget* parent) {
         return new FileFormatPage(parent);
       }});
  shell.AddPreferencePage({.id = "metadata",
                           .title = "ids_meta",
                           .icon = "list",
                           .order = kMetadataPageOrder,
                           .create = [](QWidget* parent) { return new MetadataPage(parent); }});
}

}  // namespace skylarq
