#pragma once

#include <QObject>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "viewer/base/image.h"
#include "viewer/base/image_info.h"
#include "viewer/document/annotations.h"

namespace skylarq {

enum class FrameKind { Image, Live, Playback, SerFile, LiveStitch, LiveEdf };

/// Whether documents of a kind hold a picture of their own, which can be saved, rather than passing video.
constexpr bool IsStillKind(FrameKind kind) { return kind != FrameKind::Live && kind != FrameKind::Playback; }

/// Whether a new annotation value changes what is kept with the image, or only how it is shown.
enum class AnnotationChange { Content, Presentation };

/// The longest name of an undo step; longer ones are cut, since the menu and the pane show them whole.
inline constexpr int kMaxUndoLabel = 76;

/// One state that an image can be taken back to. Steps share their images, so a step costs only what it changed.
struct UndoStep {
  QString label;
  SharedImage image;
  double resolution = 0;
  Annotations annotations;
  QString magnificationName{};  ///< that the resolution was calibrated with
};

/// What a new document starts with.
struct DocumentContent {
  SharedImage image{};
  QString path{};  ///< the file or URL it came from
  QString name{};  ///< for an image without a path; with neither it gets the next running number
  ImageInfo info{};
  double resolution = 0;  ///< pixels per metre, 0 when not calibrated
  QString magnificationName{};
  Annotations annotations{};  ///< read from the file through `AnnotationCodecs::FromFileBlock`
  bool captured = false;      ///< taken or computed here, and so not yet saved
  /// Made here, as a pasted picture or the result of a composition, and so held nowhere but in memory: it asks to be
  /// saved, as a changed picture does, until it is. A capture is held so as well without saying it.
  bool unsaved = false;
  FrameKind kind = FrameKind::Image;
};

/// An open image or video: everything about it that is not a widget. It lives on the user-interface thread; its
/// images never change, so other threads may keep and read them.
class ImageDocument : public QObject {
  Q_OBJECT

 public:
  explicit ImageDocument(DocumentContent content);

  FrameKind Kind() const { return content_.kind; }
  /// A live composition becomes a plain image when it stops.
  void SetKind(FrameKind kind);
  /// A running live stitching or focus stacking, whose next result replaces the picture.
  bool IsComposing() const { return Kind() == FrameKind::LiveStitch || Kind() == FrameKind::LiveEdf; }

  // The picture.

  const SharedImage& Image() const { return content_.image; }
  /// A running live composition has none: live stitching shows the stitcher's canvas, and the frame it opened on is no
  /// picture of it; live focus stacking replaces its picture with every result. What either shows is `Image()`.
  bool HasImage() const { return content_.image != nullptr && !IsComposing(); }
  /// Whether the pixels may be changed: there is an image, it is neither video nor a frame of a SER file, and it is not
  /// being counted.
  bool CanEdit() const;
  /// Whether an edit may replace the pixels at the price of ending a count, which otherwise keeps them from edits.
  bool CanEditEndingCount() const;
  /// Shows another image without counting it as a change, as the next frame of a video is none.
  void ShowImage(SharedImage image);
  /// Applies an edit: the document becomes modified, and `undoLabel` names the new step. A count ends.
  void ReplaceImage(SharedImage image, const QString& undoLabel);

  const ImageInfo& Info() const { return content_.info; }
  void SetInfo(ImageInfo info) { content_.info = std::move(info); }

  /// Pixels per metre; 0 when not calibrated.
  double Resolution() const { return content_.resolution; }
  const QString& MagnificationName() const { return content_.magnificationName; }
  /// Calibrates the picture, which modifies a still.
  void SetResolution(double resolution, const QString& magnificationName = {});

  // What features keep on the picture: measurement layers, count marks.

  /// Null when the feature has nothing here.
  std::shared_ptr<const void> Annotation(AnnotationKey key) const;
  /// `T` is the type that the key's feature hands over.
  template <typename T>
  std::shared_ptr<const T> AnnotationAs(AnnotationKey key) const {
    return std::static_pointer_cast<const T>(Annotation(key));
  }
  const Annotations& AllAnnotations() const { return content_.annotations; }
  /// The picture that the annotations are stored with: its size and the calibration that it has now, which the
  /// blocks written for it carry.
  AnnotationContext PictureContext() const;
  /// Records a change of one feature's value, null for none, and an undo step when there is a label. The value is
  /// kept as it is: nothing is encoded until the document is saved, copied or captured. A change of how the value is
  /// shown alone, such as which objects are selected, leaves nothing new to save.
  void SetAnnotation(AnnotationKey key, std::shared_ptr<const void> value, const QString& undoLabel = {},
                     AnnotationChange change = AnnotationChange::Content);
  /// Tells the undo history how to find the large blocks that the values of `key` hold.
  void SetHeldBlocks(AnnotationKey key, HeldBlocks blocks);

  // Its name.

  /// The file or URL; empty for an image that has neither.
  const QString& Path() const { return content_.path; }
  bool HasFile() const;
  /// The file's name, the name given, or the running number.
  QString Title() const;
  /// Gives an image without a file a name of the user's choosing.
  void Rename(const QString& name);

  // Unsaved changes.

  bool IsCaptured() const { return content_.captured; }
  /// Captured, and neither saved nor named since.
  bool IsTemporary() const { return IsCaptured() && !HasFile() && !renamed_; }
  bool IsImageModified() const { return imageModified_; }
  /// Layers do not count in astronomy, nor when they were empty at the last save and are empty again.
  bool AreLayersModified() const;
  /// A still with changes that no file holds, a running live stitching among them.
  bool IsModified() const { return IsStillKind(Kind()) && (IsImageModified() || AreLayersModified()); }
  /// Never while live stitching runs: closing its window stops it, and only then is there a panorama to save.
  bool NeedsSave() const { return IsModified() && Kind() != FrameKind::LiveStitch; }
  void SetModified(bool modified);
  /// The present state now stands in the file at `path`.
  void MarkSaved(const QString& path);

  // Undo.

  /// The first step is the oldest state that is still kept.
  const std::vector<UndoStep>& History() const { return history_; }
  size_t CurrentStep() const { return currentStep_; }
  bool CanUndo() const { return currentStep_ > 0; }
  bool CanRedo() const { return currentStep_ + 1 < history_.size(); }
  void Undo();
  void Redo();
  void GoToStep(size_t index);
  /// The bytes that the steps hold: their pictures and the blocks of their values, each once however many steps share
  /// it. The oldest steps go when this outgrows the limit.
  size_t HistoryBytes() const;

 signals:
  void ImageChanged();
  void ResolutionChanged();
  /// An annotation changed.
  void LayersChanged();
  /// The title, the path, the kind or the need to save changed.
  void StateChanged();
  void HistoryChanged();
  /// Its window came to the front.
  void Activated();
  /// Its window is closing for good; whoever keeps the document should let go of it.
  void Closing();

 private:
  UndoStep Snapshot(const QString& label) const;
  void PushUndoStep(const QString& label);
  /// Drops the oldest steps, never the current one, while the history outgrows its limit; true when any went.
  bool TrimHistory();

  DocumentContent content_;
  bool renamed_ = false;
  bool imageModified_ = false;
  bool layersModified_ = false;
  bool savedWithLayers_ = false;
  std::vector<UndoStep> history_;
  size_t currentStep_ = 0;
  std::map<AnnotationKey, HeldBlocks> heldBlocks_;
  /// What the file holds, so that undoing back to it leaves nothing to save.
  std::weak_ptr<const ImageDib> savedImage_;
  double savedResolution_ = 0;
  static constexpr size_t kNoStep = SIZE_MAX;
  /// The step that the file holds, `kNoStep` when none does.
  size_t savedStep_ = kNoStep;
};

using DocumentPtr = std::shared_ptr<ImageDocument>;

inline DocumentPtr MakeDocument(DocumentContent content) { return std::make_shared<ImageDocument>(std::move(content)); }

}  // namespace skylarq
