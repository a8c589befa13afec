#pragma once

#include <QDialog>
#include <vector>

#include "viewer/compose/picture_choice.h"

namespace skylarq {

class Shell;

/// Chooses the exposures to merge among the open pictures; OK is offered once two of one size are ticked.
class HdrDialog : public QDialog {
  Q_OBJECT

 public:
  HdrDialog(QList<OpenPicture> pictures, QWidget* parent);
  QList<OpenPicture> Chosen() const { return list_->Chosen(); }
  PictureChoiceList* Choices() const { return list_; }

 private:
  PictureChoiceList* list_;
};

/// Merges the chosen exposures off the user-interface thread; the result opens in a new window with the first
/// picture's calibration, or a message says that they could not be merged.
void MergeOpenExposures(Shell& shell);
/// Merges these exposures off the user-interface thread and opens the result with `resolution` and the `magnification`
/// it came with, or says that they could not be merged. The caller keeps the pictures alive until it returns.
void MergeExposuresAndOpen(Shell& shell, const std::vector<const ImageDib*>& images, double resolution,
                           const QString& magnification);

/// The command "&High Dynamic Range (HDR)...".
void RegisterHdr(Shell& shell);

}  // namespace skylarq
