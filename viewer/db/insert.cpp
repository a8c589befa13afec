#include "viewer/db/insert.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include "viewer/base/oem_config.h"
#include "viewer/db/record_dialog.h"
#include "viewer/document/annotations.h"
#include "viewer/formats/image_file.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/document_window.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/progress_dialog.h"

namespace skylarq::db {

std::optional<StoredFile> DocumentFile(Shell& shell, const ImageDocument& document, QString& error,
                                       const QString& storedName) {
  if (!IsStillKind(document.Kind())) {
    error = Tr("ids_dbnotstill");
    return std::nullopt;
  }
  if (!document.HasImage()) {
    error = Tr("ids_dbcomposing");
    return std::nullopt;
  }
  const QByteArray block =
      shell.Service<AnnotationCodecs>().FileBlock(document.AllAnnotations(), document.PictureContext());
  const QString name = document.HasFile() ? QFileInfo(document.Path()).fileName() : storedName;
  // A picture as its file holds it, with nothing to add, is stored as that file: encoding it again would lose more of
  // what a lossy format kept, each time it is filed. A frame of a sequence is only a part of its file.
  if (document.Kind() == FrameKind::Image && document.HasFile() && !document.NeedsSave() && block.isEmpty()) {
    QString unread;
    if (std::optional<Blob> bytes = ReadWholeFile(document.Path(), unread)) {
      return StoredFile{{}, name.toStdString(), std::move(*bytes)};
    }
  }
  // A copy, not a reference: the encoding runs while the progress dialog turns the event loop, which may give the
  // document another picture.
  const SharedImage image = document.Image();  // NOLINT(performance-unnecessary-copy-initialization)
  // A format that cannot carry the measurements would lose them in the record; such a picture is stored as PNG. The
  // astronomy edition keeps no measurements in files, and keeps its FITS pictures as FITS.
  const bool ownFormat = !name.isEmpty() && CanSaveAs(FormatOfName(name), *image) &&
                         (block.isEmpty() || AstronomyMode() || CanEmbedMeasureBlock(name, block.size()));
  QTemporaryDir folder;
  const QString path = folder.filePath(ownFormat ? name : QStringLiteral("image.png"));
  const ImageMetadata metadata{document.Info(), document.Resolution(), document.MagnificationName(), block};
  FileStatus status;
  const bool finished = RunWithProgress(
      shell.MainWindow(), Tr("ids_dbencoding", document.Title()),
      [&](JobControl&) { status = SaveImageFile(path, *image, metadata); }, Cancellable::No);
  // An encoding that threw has been told, and what it left of the file is not stored.
  if (!finished) return std::nullopt;
  if (!status) {
    error = status.Text();
    return std::nullopt;
  }
  std::optional<Blob> bytes = ReadWholeFile(path, error);
  if (!bytes) {
    return std::nullopt;
  }
  return StoredFile{{}, name.toStdString(), std::move(*bytes)};
}

QList<DocumentPtr> InsertableDocuments(Shell& shell) {
  DocumentWindow* window = shell.ActiveWindow();
  if (!window || window->Kind() == WindowKind::Database) {
    return {};
  }
  // The live video among the chosen tiles is kept: it cannot be stored, and so keeps the pictures beside it from
  // being filed without it, where the user chose it with them. So does the tile of a running live composition, which
  // has no picture yet; a window of one offers none.
  QList<DocumentPtr> documents = window->SelectedDocuments(DocumentWindow::Order::Tiles, DocumentWindow::Video::Kept);
  const auto still = [](const DocumentPtr& document) { return document && IsStillKind(document->Kind()); };
  const bool any = std::ranges::any_of(documents, still);
  const bool tiles = window->Kind() == WindowKind::Thumbnail;
  const bool all = std::ranges::all_of(documents, [&still, tiles](const DocumentPtr& document) {
    return document && (!still(document) || tiles || document->HasImage());
  });
  return any && all ? documents : QList<DocumentPtr>{};
}

std::optional<std::vector<std::string>> InsertRecord(Shell& shell, Session& session,
                                                     const QList<DocumentPtr>& documents) {
  std::vector<StoredFile> images;
  for (const DocumentPtr& document : documents) {
    QString error;
    std::optional<StoredFile> image = DocumentFile(shell, *document, error);
    if (!image) {
      if (!error.isEmpty()) ShowWarning(Tr("ids_dbimagefail", document->Title(), error));
      return std::nullopt;
    }
    images.push_back(std::move(*image));
  }
  // The record is written while its dialog is open, so that a refusal leaves the user's values to correct.
  const bool stored = AskRecordValues(session.columns, shell.MainWindow(), [&](RecordValues record) {
    return RunStatements(shell.MainWindow(), "ids_dbinserting", [&] {
      session.repository->Insert(session.columns, std::move(record.values), images, std::move(record.files));
    });
  });
  if (!stored) {
    return std::nullopt;
  }
  std::vector<std::string> ids;
  ids.reserve(images.size());
  for (const StoredFile& image : images) {
    ids.push_back(image.id);
  }
  return ids;
}

}  // namespace skylarq::db
