#include "viewer/capture/batch_save.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "viewer/base/app_settings.h"
#include "viewer/base/oem_config.h"
#include "viewer/capture/capture.h"
#include "viewer/capture/output_pages.h"
#include "viewer/capture/output_paths.h"
#include "viewer/document/capture_naming.h"
#include "viewer/formats/save_options.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/progress_dialog.h"
#include "viewer/widgets/rename_dialog.h"

namespace skylarq {
namespace {

const Setting<QString>& FolderSetting() { return AstronomyMode() ? settings::kAstroFolder : settings::kAutoFolder; }
const Setting<int>& SubfolderSetting() {
  return AstronomyMode() ? settings::kAstroSubfolder : settings::kDateSubfolder;
}

QString DatedFolder(const QString& base) {
  const QDate today = QDate::currentDate();
  return AstronomyMode() ? capture::BuildDatedOutputPath(base, SubfolderSetting().Get(), settings::kTarget.Get(), today)
                         : capture::AppendDateFolder(base, SubfolderSetting().Get(), today);
}

/// The batch save dialog. It writes its choices to the settings as they change, as the pages do.
class BatchSaveDialog : public QDialog {
 public:
  explicit BatchSaveDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Tr("ids_batchsave"));
    OutputLocation::Binding binding =
        StillBinding(FolderSetting(), SubfolderSetting(), AstronomyMode(), settings::kCaptureFormat, ImageTypes());
    auto* layout = new QVBoxLayout(this);
    location_ = sequence_.AddLocation(std::move(binding), *layout);
    layout->addWidget(MakeDialogButtons(*this));
  }

  void accept() override {
    // The names are made with the prefix that the field shows, or with none of a prefix that no file can hold. The
    // folder is kept as it is checked, so it comes last: a refused prefix or number then stores nothing.
    const std::optional<QString> prefix = location_->CheckedPrefix();
    if (!prefix || !sequence_.TakesTypedStart()) return;
    const QString folder = location_->CheckedFolder();
    if (folder.isEmpty()) return;
    settings::kCapturePrefix.Set(*prefix);
    folder_ = folder;
    sequence_.Store();
    QDialog::accept();
  }

  const QString& Folder() const { return folder_; }
  std::optional<unsigned> FirstNumber() const { return sequence_.FirstNumber(); }

 private:
  SequenceStart sequence_;
  OutputLocation* location_;
  QString folder_;
};

struct BatchItem {
  DocumentPtr document;
  QString path;
  SharedImage image;
  ImageMetadata metadata;
  std::optional<FileStatus> status;  ///< none when cancelled before its turn
};

/// A document's picture with its measurements, under the next capture name in the folder; nothing when the folder
/// cannot be made, which the user has been told.
std::optional<BatchItem> NamedItem(Shell& shell, CaptureNamer& namer, const CaptureNameSettings& names,
                                   const DocumentPtr& document, const QString& folder, std::optional<unsigned> number) {
  const SharedImage image = document->Image();
  QByteArray block =
      shell.Service<AnnotationCodecs>().FileBlock(document->AllAnnotations(), document->PictureContext());
  const std::optional<QString> path =
      namer.MakeAutoCaptureFileName(names, {.folder = folder,
                                            .stem = capture::NumberedStem(names.nameStyle, number),
                                            .measurementSize = block.size(),
                                            .raw = image->Form() == ImageForm::Raw,
                                            .deep = image->Form() == ImageForm::DeepColour});
  if (!path) {
    ShowWarning(Tr("ids_capnofolder", folder));
    return std::nullopt;
  }
  return BatchItem{
      .document = document,
      .path = *path,
      .image = image,
      .metadata = {document->Info(), document->Resolution(), document->MagnificationName(), std::move(block)}};
}

/// The running number that an image without a file carries as its name; none for the others.
std::optional<unsigned> OwnNumber(const ImageDocument& document) {
  if (document.HasFile()) return std::nullopt;
  bool isNumber = false;
  const unsigned number = document.Title().toUInt(&isNumber);
  return isNumber ? std::optional(number) : std::nullopt;
}

/// Writes the items with progress that can be cancelled, never over a file that appeared meanwhile, and marks each
/// document saved that was. True only when all of them were.
bool WriteItems(Shell& shell, std::vector<BatchItem>& items, capture::ImageSaver save) {
  const SaveOptions options = SaveOptions::Load();
  RunWithProgress(shell.MainWindow(), Tr("ids_batchsaving"), [&](JobControl& progress) {
    for (size_t i = 0; i < items.size() && !progress.IsCancelled(); ++i) {
      progress.Report(static_cast<int64_t>(i), static_cast<int64_t>(items.size()));
      BatchItem& item = items[i];
      // What the encoder or the file system throws fails this item alone: the others are still saved, and the
      // message names it with the rest that were not.
      try {
        item.status = capture::SaveUnderFreeName(item.path, *item.image, item.metadata, options, item.path, save);
      } catch (...) {
        item.status = FileStatus::FromCurrentException();
      }
    }
  });

  QStringList failures;
  bool allSaved = true;
  for (BatchItem& item : items) {
    if (item.status && *item.status) {
      item.document->MarkSaved(item.path);
      shell.AddRecentFile(item.path);
      continue;
    }
    allSaved = false;
    if (item.status) failures += Tr("ids_capsavefailed", item.path, item.status->Text());
  }
  if (!failures.isEmpty()) ShowError(failures.join('\n'));
  return allSaved;
}

}  // namespace

bool RunBatchSave(Shell& shell, const QList<DocumentPtr>& documents) {
  BatchSaveDialog dialog(shell.MainWindow());
  if (dialog.exec() != QDialog::Accepted) return false;

  const QString folder = DatedFolder(dialog.Folder());
  const CaptureNameSettings names = CaptureNameSettings::Load();
  CaptureNamer namer;
  std::vector<BatchItem> items;
  std::optional<unsigned> number = dialog.FirstNumber();
  for (const DocumentPtr& document : documents) {
    // Without a number to start from, each image keeps the one that it is called by.
    std::optional<BatchItem> item =
        NamedItem(shell, namer, names, document, folder, number ? number : OwnNumber(*document));
    if (number) ++*number;
    if (!item) return false;
    items.push_back(std::move(*item));
  }
  return WriteItems(shell, items, SaveNewImageFile);
}

bool QuickSaveDocuments(Shell& shell, const QList<DocumentPtr>& documents, capture::ImageSaver save) {
  const QString folder = shell.Service<Capture>().QuickSaveFolder();
  const CaptureNameSettings names = CaptureNameSettings::Load();
  CaptureNamer namer;
  std::vector<BatchItem> items;
  for (const DocumentPtr& document : documents) {
    if (!document->HasImage()) continue;
    std::optional<BatchItem> item = NamedItem(shell, namer, names, document, folder, std::nullopt);
    if (!item) return false;
    if (settings::kQuickSaveRename.Get()) {
      // Cancelled: that one is left out, the others are still saved.
      const std::optional<QString> entered = AskCaptureName(shell.MainWindow(), item->path, settings::kQuickSaveRename);
      if (!entered) continue;
      item->path = *entered;
    }
    items.push_back(std::move(*item));
  }
  return !items.empty() && WriteItems(shell, items, save);
}

}  // namespace skylarq
