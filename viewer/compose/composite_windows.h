#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

#include "viewer/base/image.h"
#include "viewer/document/image_document.h"

namespace skylarq {

class Shell;

/// The windows that take part in the colour composite: the ones it was built from, the one that shows it, and the
/// channels exported from it. They carry the composite mark until the composite lets them go.
class CompositeWindows : public QObject {
 public:
  explicit CompositeWindows(Shell& shell);

  void Mark(const DocumentPtr& document);
  bool IsMarked(const ImageDocument& document) const;
  /// The marked documents that are still open.
  std::vector<DocumentPtr> Marked() const;
  /// Every window loses the mark, and the next composite opens a window of its own.
  void ReleaseAll();
  /// The result window loses the mark and is kept as it is; the next composite opens a new one.
  void ReleaseResult();

  /// Shows a recomposed canvas in the result window, opening it the first time. The window counts as modified but
  /// gains no undo step, since every change of the composite would otherwise make one.
  void Publish(SharedImage canvas, double resolution, bool keepLiveActive);
  /// Opens an exported channel in a window of its own, marked.
  void OpenExported(ImageDib image, double resolution, bool keepLiveActive);
  /// The window of the composite; null before the first composition.
  DocumentPtr Result() const { return result_.lock(); }

  /// The one composite dialog that may be open.
  QDialog* Dialog() const { return dialog_; }
  void SetDialog(QDialog* dialog) { dialog_ = dialog; }

 private:
  void KeepLiveActive(bool keep);

  Shell& shell_;
  std::vector<std::weak_ptr<ImageDocument>> marked_;
  std::weak_ptr<ImageDocument> result_;
  QPointer<QDialog> dialog_;
};

}  // namespace skylarq
