#pragma once

#include <QList>
#include <QStringList>
#include <QWizard>
#include <optional>

#include "viewer/base/image.h"
#include "viewer/compose/edf/engine.h"
#include "viewer/compose/picture_choice.h"

class QCheckBox;
class QComboBox;
class QSlider;
class QLabel;

namespace skylarq {

class Shell;

/// What the user chose for a focus-stacking job; kept in the settings for the next one.
struct FocusStackingChoice {
  edf::Method method = edf::Method::PyramidMaximum;
  edf::Alignment alignment = edf::Alignment::None;
  edf::Params params;
  /// Where the largest rotation's slider stood, which is what is kept of it. Several positions show one angle; a
  /// position that does not show `params.maxTurnTenths` gives way to the first that does.
  int maxTurnPosition = 0;

  static FocusStackingChoice Load();
  void Save() const;
};

/// The alignment's largest rotation, in tenths of a degree, at a position 1 to 201 of its slider: the left half covers
/// 0.1 to 1 degree, the right half 1 to 10 degrees.
int SliderToAngleTenths(int position);
/// The position that shows `tenths`. It rounds up, so that storing and reading a position keeps the angle.
int AngleTenthsToSlider(int tenths);

/// The pyramid gains that "Defaults" restores for a method. A fresh profile starts both rules at the maximum rule's
/// gains, so the weighted rule's own are reached only through Defaults.
edf::Params DefaultGains(edf::Method method);

/// The options of a focus-stacking job as a wizard: the open pictures to choose from when there are any, the method,
/// then the method's own page and, for the methods that align, the alignment. Next leaves the choice once two
/// pictures of one size are chosen; a picture of another size is refused with a message.
class FocusStackingDialog : public QWizard {
  Q_OBJECT

 public:
  enum Page { Selection, Method, Pyramid, FocusMeasure, DepthMap, Alignment };

  FocusStackingDialog(QList<OpenPicture> sources, QWidget* parent);

  FocusStackingChoice Choice() const;
  /// The chosen pictures, in the order of the list.
  QList<OpenPicture> Chosen() const;
  /// Names, under the pictures to choose from, the open ones that cannot be stacked.
  void NoteLeftOut(const QStringList& names);

  void accept() override;

 private:
  edf::Method CurrentMethod() const;
  void LoadGains(edf::Method method);

  PictureChoiceList* list_ = nullptr;
  QComboBox* method_ = nullptr;
  std::array<QSlider*, 3> gains_{};
  std::array<QSlider*, 5> depth_{};
  QCheckBox* autoReference_ = nullptr;
  QComboBox* alignment_ = nullptr;
  QSlider* maxTurn_ = nullptr;
  QLabel* maxTurnText_ = nullptr;
  std::optional<edf::Method> gainsOf_;
};

/// Runs `job` on the engine while a progress dialog shows it and offers Cancel. The fused picture, or nothing after a
/// cancel or a failure; the failure of a file job is shown, naming the file. A result that comes while Cancel is being
/// pressed is kept.
std::optional<ImageDib> RunFocusStacking(QWidget* parent, edf::Engine& engine, edf::Job job);

/// Fuses the chosen open pictures, after the options dialog; the result opens in a new window.
void StackOpenImages(Shell& shell);
/// Fuses pictures chosen elsewhere, such as the tiles'. Those that are not 24-bit are converted; the result keeps the
/// calibration they share.
void StackImages(Shell& shell, const QList<OpenPicture>& pictures, const FocusStackingChoice& choice);
/// Fuses files, one at a time where the method allows; a file that fails is named.
void StackFiles(Shell& shell, const QStringList& paths, const FocusStackingChoice& choice);

/// The command "ED&F...".
void RegisterFocusStacking(Shell& shell);

}  // namespace skylarq
