#include "viewer/compose/file_jobs.h"

#include <algorithm>
#include <vector>

#include "viewer/compose/focus_stacking.h"
#include "viewer/compose/hdr.h"
#include "viewer/compose/picture_choice.h"
#include "viewer/compose/stitching.h"
#include "viewer/document/image_document.h"
#include "viewer/formats/image_file.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/libs/pixwerk/hdr.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/progress_dialog.h"

namespace skylarq {
namespace {

struct TileFiles {
  QList<OpenPicture> images;
  int otherDepths = 0;  ///< pictures left out for their depth
};

/// The pictures among the files that a panorama takes, as it takes open ones: grey or colour, all of the depth of the
/// first, in order; files that do not open and pictures of other depths are left out. Nothing after a cancel.
std::optional<TileFiles> LoadTileFiles(QWidget* parent, const QStringList& paths) {
  TileFiles tiles;
  OneDepth depth;
  const bool finished = RunWithProgress(parent, Tr("ids_stitch"), [&](JobControl& job) {
    for (qsizetype i = 0; i < paths.size() && !job.IsCancelled(); ++i) {
      LoadedImage loaded = LoadImageFile(paths[i]);
      // A panorama of files is new and has no calibration.
      if (loaded && !loaded.image.IsNull()) {
        if (depth.Takes(loaded.image)) {
          tiles.images << OpenPicture{.image = Share(std::move(loaded.image)), .temporary = true};
        } else {
          ++tiles.otherDepths;
        }
      }
      job.Report(i + 1, paths.size());
    }
  });
  if (!finished) return std::nullopt;
  return tiles;
}

void StitchFiles(Shell& shell, const QStringList& paths) {
  StitchDialog options({}, shell.MainWindow());
  if (options.exec() != QDialog::Accepted) return;
  const std::optional<TileFiles> tiles = LoadTileFiles(shell.MainWindow(), paths);
  if (!tiles) return;
  if (tiles->images.size() < 2) {
    return ShowError(Tr(tiles->otherDepths > 0 ? "ids_imagedepthmismatch" : "ids_stitchfail"));
  }
  StitchImages(shell, tiles->images, options.Options());
}

/// Every file that opens must hold a picture of the first one's depth and size, as open exposures must: an exposure
/// left out would shift the merge, so the first that does not fit ends the job with its reason.
void MergeExposureFiles(Shell& shell, const QStringList& paths) {
  enum class Failure { None, OtherDepth, SizeMismatch };
  Failure failure = Failure::None;
  ImageDib merged;
  const bool finished = RunWithProgress(shell.MainWindow(), Tr("ids_hdrtitle"), [&](JobControl& job) {
    std::vector<ImageDib> kept;
    OneDepth depth;
    for (qsizetype i = 0; i < paths.size(); ++i) {
      if (job.IsCancelled()) return;
      LoadedImage loaded = LoadImageFile(paths[i]);
      if (!loaded || loaded.image.IsNull()) continue;
      if (!depth.Takes(loaded.image)) {
        failure = Failure::OtherDepth;
        return;
      }
      if (!kept.empty() && loaded.image.Size() != kept.front().Size()) {
        failure = Failure::SizeMismatch;
        return;
      }
      kept.push_back(std::move(loaded.image));
      job.Report(i + 1, paths.size());
    }
    if (kept.size() < 2) return;
    std::vector<const ImageDib*> images;
    images.reserve(kept.size());
    for (const ImageDib& image : kept) images.push_back(&image);
    merged = pixwerk::FuseExposures(images);
  });
  // A merge that ends on its own without a picture says why; only Cancel ends it in silence.
  if (!finished) return;
  if (failure == Failure::SizeMismatch) return ShowError(Tr("ids_imagesizemismatch"));
  if (failure == Failure::OtherDepth) return ShowError(Tr("ids_imagedepthmismatch"));
  if (merged.IsNull()) return ShowError(Tr("ids_hdrfail"));
  shell.OpenImageWindow({.image = Share(std::move(merged)), .unsaved = true});
}

/// Whether panoramas and exposure merges take all of these pictures: they are joined at one depth.
bool OfOneDepth(const QList<DocumentPtr>& documents) {
  OneDepth depth;
  return std::ranges::all_of(documents, [&](const DocumentPtr& document) { return depth.Takes(*document->Image()); });
}

/// Pictures of unequal size or depth make no merge, so they are refused before it starts.
void MergeExposures(Shell& shell, const QList<DocumentPtr>& documents) {
  if (!OfOneDepth(documents)) return ShowError(Tr("ids_imagedepthmismatch"));
  std::vector<const ImageDib*> images;
  for (const DocumentPtr& document : documents) images.push_back(document->Image().get());
  if (std::ranges::any_of(images, [&](const ImageDib* image) { return image->Size() != images.front()->Size(); })) {
    return ShowError(Tr("ids_imagesizemismatch"));
  }
  // `documents` keeps the pictures alive while they merge.
  MergeExposuresAndOpen(shell, images, documents.back()->Resolution(), documents.back()->MagnificationName());
}

void FuseFiles(Shell& shell, const QStringList& paths) {
  FocusStackingDialog options({}, shell.MainWindow());
  if (options.exec() != QDialog::Accepted) return;
  StackFiles(shell, paths, options.Choice());
}

QList<OpenPicture> PicturesOf(const QList<DocumentPtr>& documents) {
  QList<OpenPicture> pictures;
  for (const DocumentPtr& document : documents) pictures << PictureOf(*document);
  return pictures;
}

}  // namespace

void ProcessImages(Shell& shell, JoinJob job, QList<DocumentPtr> documents) {
  // A running live composition's picture is replaced by its next result: it takes no part.
  documents.removeIf([](const DocumentPtr& document) { return document->IsComposing(); });
  if (documents.size() < 2) return;
  switch (job) {
    case JoinJob::Stitch: {
      // Tiles of another depth would fail as if they did not overlap.
      if (!OfOneDepth(documents)) return ShowError(Tr("ids_imagedepthmismatch"));
      StitchDialog options({}, shell.MainWindow());
      if (options.exec() == QDialog::Accepted) StitchImages(shell, PicturesOf(documents), options.Options());
      return;
    }
    case JoinJob::Hdr: return MergeExposures(shell, documents);
    case JoinJob::FocusStack: {
      FocusStackingDialog options({}, shell.MainWindow());
      if (options.exec() == QDialog::Accepted) StackImages(shell, PicturesOf(documents), options.Choice());
      return;
    }
  }
}

void ProcessFiles(Shell& shell, JoinJob job, const QStringList& paths) {
  if (paths.size() < 2) return;
  switch (job) {
    case JoinJob::Stitch: return StitchFiles(shell, paths);
    case JoinJob::Hdr: return MergeExposureFiles(shell, paths);
    case JoinJob::FocusStack: return FuseFiles(shell, paths);
  }
}

}  // namespace skylarq
