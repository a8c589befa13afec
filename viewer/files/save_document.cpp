#include "viewer/files/save_document.h"

#include <QDir>

#include "viewer/base/paths.h"
#include "viewer/calibration/calibration.h"
#include "viewer/files/format_reminder.h"
#include "viewer/files/save_dialog.h"
#include "viewer/formats/image_file.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/progress_dialog.h"

namespace skylarq {
namespace {

const Setting<QString> kLastExtension{"titleext/save"};
const Setting<QString> kLastRawExtension{"titleext/rawsave"};

enum class Outcome { Saved, NotSaved, Reselect };

bool WouldLoseMeasurements(const ImageDocument& document, const QByteArray& block, const QString& name) {
  const bool hasAny = !block.isEmpty() || document.Resolution() > kMinResolution;
  return hasAny && FormatOfName(name) != FileFormat::Fits && !CanEmbedMeasureBlock(name, block.size());
}

/// The document's measurement block, made once for each save.
QByteArray FileBlockOf(Shell& shell, const ImageDocument& document) {
  return shell.Service<AnnotationCodecs>().FileBlock(document.AllAnnotations(), document.PictureContext());
}

Outcome Write(Shell& shell, ImageDocument& document, const QByteArray& block, const QString& path,
              const SaveOptions& options) {
  if (WouldLoseMeasurements(document, block, path) && settings::kRemindSaveNotQsf.Get()) {
    const ReminderAnswer answer = RemindOfMeasurements(shell.MainWindow(), block.size());
    if (answer != ReminderAnswer::Continue) {
      return answer == ReminderAnswer::Reselect ? Outcome::Reselect : Outcome::NotSaved;
    }
  }

  const SharedImage image = document.Image();
  const ImageMetadata metadata{document.Info(), document.Resolution(), document.MagnificationName(), block};
  FileStatus status;
  const bool finished = RunWithProgress(
      shell.MainWindow(), Tr("ids_savingfile", QFileInfo(path).fileName()),
      [&](JobControl&) { status = SaveImageFile(path, *image, metadata, options); }, Cancellable::No);
  if (!finished) return Outcome::NotSaved;
  if (!status) {
    ShowError(Tr("ids_savefilefail", path, status.Text()));
    return Outcome::NotSaved;
  }
  // A frame of a sequence is only exported: its window goes on showing the sequence.
  if (document.Kind() != FrameKind::SerFile) document.MarkSaved(path);
  return Outcome::Saved;
}

/// The first of the document's own type, the type last used and the edition's usual type that suits the document.
QString ProposeExtension(const ImageDocument& document, const QByteArray& block) {
  const bool isRaw = document.Image()->Form() == ImageForm::Raw;
  const QString usualRaw = AstronomyMode() ? "fit" : "dng";
  const QString usual = AstronomyMode() ? "fit" : "tif";
  for (const QString& extension :
       {QFileInfo(document.Title()).suffix(), isRaw ? kLastRawExtension.Get() : QString(),
        isRaw ? usualRaw : kLastExtension.Get().trimmed().section(' ', 0, 0).toLower(), usual}) {
    const FormatInfo& info = InfoOf(FormatOfName(extension));
    if (IsCurrentMode(info.modes) && CanSaveAs(info.format, *document.Image()) &&
        !WouldLoseMeasurements(document, block, extension)) {
      return extension;
    }
  }
  return "tif";
}

QString ProposePath(const ImageDocument& document, const QByteArray& block) {
  const QDir folder(document.HasFile() ? QFileInfo(document.Path()).absolutePath() : LastUsedFolder());
  const QString title = StripRefusedCharacters(document.Title());
  const QString stem = document.Path().isEmpty() ? title : QFileInfo(title).completeBaseName();
  return folder.filePath(FileNameForType(stem, {ProposeExtension(document, block)}));
}

/// The types that only a sensor image can take are remembered apart, so that no other picture is offered one; a sensor
/// image saved in another type sets the type of the pictures.
void RememberExtension(const QString& path) {
  const FileFormat format = FormatOfName(path);
  if (format == FileFormat::Container) return;
  const bool isRawFormat = format == FileFormat::Dng || format == FileFormat::Raw;
  (isRawFormat ? kLastRawExtension : kLastExtension).Set(QFileInfo(path).suffix().toLower());
}

}  // namespace

bool SaveDocument(Shell& shell, ImageDocument& document) {
  // A running live focus stacking is saved with the picture it shows, when its window closes or from the list of
  // windows; a running live stitching has nothing to save until it stops.
  if (!document.Image() || document.Kind() == FrameKind::LiveStitch) return false;
  if (document.HasFile() && CanSaveAs(FormatOfName(document.Path()), *document.Image())) {
    const Outcome outcome = Write(shell, document, FileBlockOf(shell, document), document.Path(), SaveOptions::Load());
    if (outcome != Outcome::Reselect) return outcome == Outcome::Saved;
  }
  return SaveDocumentAs(shell, document);
}

bool SaveDocumentAs(Shell& shell, ImageDocument& document) {
  const QByteArray block = FileBlockOf(shell, document);
  QString path = ProposePath(document, block);
  while (true) {
    SaveDialog dialog(shell.MainWindow(), document.Image(), path);
    if (dialog.exec() != QDialog::Accepted) return false;
    path = dialog.Path();
    RememberFolderOf(path);
    const Outcome outcome = Write(shell, document, block, path, dialog.Options());
    if (outcome == Outcome::Saved) RememberExtension(path);
    if (outcome != Outcome::Reselect) return outcome == Outcome::Saved;
    path = FileNameForType(path, {ProposeExtension(document, block)});
  }
}

}  // namespace skylarq
