#pragma once

#include <QWizard>
#include <array>

#include "viewer/compose/picture_choice.h"
#include "viewer/libs/pixwerk/stitch.h"

class QComboBox;
class QSlider;

namespace skylarq {

class Shell;

/// The stitching options as the settings keep them.
pixwerk::StitchOptions LoadStitchOptions();
void SaveStitchOptions(const pixwerk::StitchOptions& options);

/// The options of a stitching job as a wizard: the open pictures to choose from when there are any, the stitching
/// stages, then the confidences and strengths. Without pictures it is the options alone, for callers that have their
/// pictures already. The pictures' page leads on once two are ticked; Finish is offered on every page.
class StitchDialog : public QWizard {
  Q_OBJECT

 public:
  enum Page { Pictures, Stages, Strengths };
  /// The stages chosen from lists, and the confidences and strengths set by sliders.
  static constexpr size_t kStageLists = 5;
  static constexpr size_t kStrengthSliders = 4;

  StitchDialog(QList<OpenPicture> pictures, QWidget* parent);

  pixwerk::StitchOptions Options() const;
  QList<OpenPicture> Chosen() const;
  /// The choice of pictures; null without pictures.
  PictureChoiceList* Choices() const { return list_; }

  void accept() override;

 private:
  PictureChoiceList* list_ = nullptr;
  std::array<QComboBox*, kStageLists> lists_{};
  std::array<QSlider*, kStrengthSliders> sliders_{};
};

/// Joins the chosen open pictures off the user-interface thread, with progress and Cancel; the panorama opens in a
/// new window, or a message says that the pictures do not fit together.
void StitchOpenImages(Shell& shell);
/// The same for pictures chosen elsewhere, such as the tiles' or the files'. The panorama keeps the calibration they
/// share.
void StitchImages(Shell& shell, const QList<OpenPicture>& pictures, const pixwerk::StitchOptions& options);

/// The command "S&titch...".
void RegisterStitching(Shell& shell);

}  // namespace skylarq
