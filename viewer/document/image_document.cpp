/*
 * Holds one picture with its calibration and annotations, and the undo history over them. content_
 * is the state on show and history_[currentStep_] its snapshot; edits change content_ first and
 * then either push a step or rewrite the current one. savedStep_, savedImage_ and savedResolution_
 * remember what was last saved, and from them undo and redo work out the modified flags. Signals
 * go out after the state has changed.
 */
#include "viewer/document/image_document.h"

#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "viewer/base/oem_config.h"
#include "viewer/base/paths.h"
#include "viewer/calibration/calibration.h"
#include "viewer/document/capture_naming.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {
namespace {

// The oldest steps go when a document's history outgrows this; one step back always stays.
constexpr size_t kMaxHistoryBytes = size_t{1} << 30;
constexpr size_t kMinHistorySteps = 2;

// NaN, infinity and values below kMinResolution become 0, which stands for not calibrated.
double Calibrated(double resolution) {
  return std::isfinite(resolution) && resolution >= kMinResolution ? resolution : 0;
}

}  // namespace

ImageDocument::ImageDocument(DocumentContent content) : content_(std::move(content)) {
  content_.resolution = Calibrated(content_.resolution);
  if (content_.path.isEmpty() && content_.name.isEmpty()) content_.name = FormatRunningNumber(NextRunningNumber());
  SetModified((content_.captured || content_.unsaved) && !HasFile());
  if (IsStillKind(Kind())) history_.push_back(Snapshot(Tr("ids_open")));
  // SetModified() above ran while the history was still empty and so set savedStep_ to kNoStep;
  // the first step takes the mark here.
  if (!imageModified_ && !history_.empty()) savedStep_ = 0;
}

void ImageDocument::SetKind(FrameKind kind) {
  content_.kind = kind;
  emit StateChanged();
}

bool ImageDocument::CanEdit() const { return CanEditEndingCount() && !Annotation(kObjectCount); }

bool ImageDocument::CanEditEndingCount() const {
  // A running live composition replaces its picture with each result, which would undo any edit.
  return HasImage() && IsStillKind(Kind()) && Kind() != FrameKind::SerFile && !IsComposing();
}

void ImageDocument::ShowImage(SharedImage image) {
  content_.image = std::move(image);
  if (Kind() == FrameKind::SerFile) {
    // Every step of a file of frames is about the frame on the screen: undoing a drawing does not go to another.
    for (UndoStep& step : history_) step.image = content_.image;
  } else if (!history_.empty()) {
    history_[currentStep_].image = content_.image;
  }
  // With nothing modified, this becomes the picture that GoToStep() compares steps against to tell
  // whether the image differs from the saved one.
  if (!imageModified_) savedImage_ = content_.image;
  emit ImageChanged();
}

void ImageDocument::ReplaceImage(SharedImage image, const QString& undoLabel) {
  content_.image = std::move(image);
  imageModified_ = true;
  // An edit of the pixels ends a count: its objects belong to the picture it counted.
  const bool counted = content_.annotations.erase(kObjectCount) > 0;
  // The snapshot is taken from content_, so the new image and the erased count must be in place by
  // now; undoing this step brings the count back.
  PushUndoStep(undoLabel);
  if (counted) emit LayersChanged();
  emit ImageChanged();
  emit StateChanged();
}

void ImageDocument::SetResolution(double resolution, const QString& magnificationName) {
  resolution = Calibrated(resolution);
  if (std::abs(resolution - Resolution()) < kMinResolution && magnificationName == MagnificationName()) return;
  content_.resolution = resolution;
  content_.magnificationName = magnificationName;
  if (!history_.empty()) {
    // Calibrating rewrites the current step and adds none, so there is no separate step to undo
    // it.
    history_[currentStep_].resolution = resolution;
    history_[currentStep_].magnificationName = magnificationName;
  }
  if (currentStep_ == savedStep_) savedStep_ = kNoStep;
  imageModified_ = imageModified_ || CanEdit();
  emit ResolutionChanged();
  emit StateChanged();
}

AnnotationContext ImageDocument::PictureContext() const {
  return {.imageSize = Image() ? Image()->Size() : QSize(),
          .resolution = Resolution(),
          .magnificationName = MagnificationName()};
}

std::shared_ptr<const void> ImageDocument::Annotation(AnnotationKey key) const {
  const auto found = content_.annotations.find(key);
  return found == content_.annotations.end() ? nullptr : found->second;
}

void ImageDocument::SetAnnotation(AnnotationKey key, std::shared_ptr<const void> value, const QString& undoLabel,
                                  AnnotationChange change) {
  if (value) {
    content_.annotations[key] = std::move(value);
  } else {
    content_.annotations.erase(key);
  }
  if (change == AnnotationChange::Content) layersModified_ = true;
  // A label makes the change an undo step of its own; without one it is folded into the current
  // step, as for a result that arrives later.
  if (!undoLabel.isEmpty()) {
    PushUndoStep(undoLabel);
  } else if (!history_.empty()) {
    history_[currentStep_].annotations = content_.annotations;
    // The step no longer holds what was saved.
    if (change == AnnotationChange::Content && currentStep_ == savedStep_) savedStep_ = kNoStep;
    // What the step holds now may have grown, as a count's result does once it has come.
    if (TrimHistory()) emit HistoryChanged();
  }
  emit LayersChanged();
  emit StateChanged();
}

bool ImageDocument::HasFile() const { return !Path().isEmpty() && !IsUrl(Path()); }

QString ImageDocument::Title() const {
  if (HasFile()) return QFileInfo(Path()).fileName();
  if (!content_.name.isEmpty()) return content_.name;
  const QUrl url(Path());
  return url.fileName().isEmpty() ? url.host() : url.fileName();
}

void ImageDocument::Rename(const QString& name) {
  if (HasFile() || name.isEmpty()) return;
  content_.name = name;
  renamed_ = true;
  emit StateChanged();
}

bool ImageDocument::AreLayersModified() const {
  // Removing every layer still counts as a change when the document was saved with some, since the
  // saved state has them; without layers then and now, there is nothing to save.
  return layersModified_ && !AstronomyMode() && (savedWithLayers_ || !AllAnnotations().empty());
}

void ImageDocument::SetModified(bool modified) {
  imageModified_ = modified;
  savedImage_ = modified ? nullptr : content_.image;
  savedStep_ = modified || history_.empty() ? kNoStep : currentStep_;
  if (!modified) {
    layersModified_ = false;
    savedWithLayers_ = !AllAnnotations().empty();
    savedResolution_ = Resolution();
  }
  emit StateChanged();
}

void ImageDocument::MarkSaved(const QString& path) {
  content_.path = path;
  SetModified(false);
}

void ImageDocument::Undo() {
  if (CanUndo()) GoToStep(currentStep_ - 1);
}

void ImageDocument::Redo() { GoToStep(currentStep_ + 1); }

void ImageDocument::GoToStep(size_t index) {
  if (index >= history_.size() || index == currentStep_) return;
  currentStep_ = index;
  const UndoStep step = history_[index];
  const bool imageDiffers = std::exchange(content_.image, step.image) != step.image;
  const bool nameDiffers = std::exchange(content_.magnificationName, step.magnificationName) != step.magnificationName;
  // exchange() stands left of the ||, so that the resolution is set even when the name already
  // differs.
  const bool resolutionDiffers =
      (std::exchange(content_.resolution, step.resolution) != step.resolution) || nameDiffers;
  // Compares the shared pointers, not what they point to: an equal value in a new object counts as
  // different.
  const bool layersDiffer = std::exchange(content_.annotations, step.annotations) != step.annotations;
  if (index == savedStep_) {
    // Back where the file stands, even when a count showed its own picture here or the layers changed since.
    imageModified_ = false;
    layersModified_ = false;
  } else {
    // With the file at step 0 and a drawing as step 1, redo to 1 finds the saved picture and
    // resolution, so the image stays unmodified and only the layers count as changed.
    imageModified_ = savedImage_.lock() != step.image || savedResolution_ != step.resolution;
    layersModified_ = layersModified_ || layersDiffer;
  }

  if (imageDiffers) emit ImageChanged();
  if (resolutionDiffers) emit ResolutionChanged();
  if (layersDiffer) emit LayersChanged();
  emit HistoryChanged();
  emit StateChanged();
}

UndoStep ImageDocument::Snapshot(const QString& label) const {
  return {label, Image(), Resolution(), AllAnnotations(), MagnificationName()};
}

void ImageDocument::PushUndoStep(const QString& label) {
  // Documents that are not stills got no history in the constructor, and none starts here.
  if (history_.empty()) return;
  // A saved step ahead of the current one is cut off with the redo steps: saved at 3 and editing
  // at 1 leaves no step that matches the file.
  if (savedStep_ != kNoStep && savedStep_ > currentStep_) savedStep_ = kNoStep;
  history_.resize(currentStep_ + 1);
  history_.push_back(Snapshot(label.left(kMaxUndoLabel)));
  currentStep_ = history_.size() - 1;
  TrimHistory();
  emit HistoryChanged();
}

void ImageDocument::SetHeldBlocks(AnnotationKey key, HeldBlocks blocks) { heldBlocks_[key] = std::move(blocks); }

size_t ImageDocument::HistoryBytes() const {
  std::unordered_set<const uint8_t*> counted;
  size_t bytes = 0;
  const auto add = [&](std::span<const uint8_t> block) {
    // Steps share pictures, so a block counts once by its address: five steps over one 20 MB image
    // make 20 MB.
    if (!block.empty() && counted.insert(block.data()).second) bytes += block.size();
  };
  for (const UndoStep& step : history_) {
    if (step.image) add(step.image->Bytes());
    for (const auto& [key, value] : step.annotations) {
      const auto blocks = heldBlocks_.find(key);
      if (value && blocks != heldBlocks_.end() && blocks->second)
        std::ranges::for_each(blocks->second(value.get()), add);
    }
  }
  return bytes;
}

bool ImageDocument::TrimHistory() {
  bool trimmed = false;
  // Only steps before the current one go. The bytes are counted afresh each turn, as dropping a
  // step frees nothing that a later step still shares.
  while (history_.size() > kMinHistorySteps && currentStep_ > 0 && HistoryBytes() > kMaxHistoryBytes) {
    history_.erase(history_.begin());
    --currentStep_;
    // Indexes move down by one with the first step gone: 3 becomes 2, while 0 was the dropped step
    // itself.
    if (savedStep_ != kNoStep) savedStep_ = savedStep_ == 0 ? kNoStep : savedStep_ - 1;
    trimmed = true;
  }
  return trimmed;
}

}  // namespace skylarq
