#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace skylarq {

class CalibrationLine;
class ImageWindow;
class OptionsStore;
class Overlay;
class Shell;
struct ToolContext;

/// The item of the calibration dialog's unit list (item i is unit i + 1) that it opens on.
int CalibrationUnitItem(int currentUnit, int items);

/// Opens the calibration of `window` when its view allows one, after asking or telling the user why not. A view
/// has one line to measure: an open calibration of it comes to the front instead. Null unless a new one opened.
class CalibrationDialog;
CalibrationDialog* StartCalibration(Shell& shell, OptionsStore& store, ImageWindow& window);

/// The tool that draws the calibration line. The calibration dialog chooses it while it is open; a window without a
/// dialog of its own pans.
inline constexpr char kCalibrationTool[] = "calibrate";
std::unique_ptr<Overlay> MakeCalibrationLine(ToolContext& context);

/// Calibrates by a drawn line: stores a new magnification, which becomes current, and calibrates a still at once.
class CalibrationDialog : public QDialog {
  // The dialogs are found among the main window's children by their type.
  Q_OBJECT

 public:
  CalibrationDialog(Shell& shell, OptionsStore& store, ImageWindow& window);

  /// The open dialog of this window, if there is one.
  static CalibrationDialog* Of(Shell& shell, const ImageWindow& window);
  std::unique_ptr<CalibrationLine> MakeLine();

  void SetMeasuredLine(QPointF from, QPointF to);
  /// Pixels per metre, or -1 after showing why there is none.
  double ComputeResolution();
  /// Stores the calibration and closes; stays open with a message when the name or the length will not do.
  void accept() override;
  /// The view whose line it measures; empty once that view has closed.
  ImageWindow* Window() const;
  /// Calibrates an objective that is not the one in use, such as one of a nosepiece being defined: the dialog keeps
  /// its name, and OK hands the result to `store` in place of the magnifications and the nosepiece.
  using ObjectiveStore = std::function<void(double resolution, const QString& unit)>;
  void TakeObjective(const QString& name, ObjectiveStore store);

 private:
  void Apply();
  QString LineLabel() const;
  /// The line on the window, while the calibration tool is in use.
  CalibrationLine* Line() const;
  /// Chooses again the tool that was in use before the first calibration dialog opened.
  void GiveBackTool();
  /// Lists the units again after they changed, keeping the one chosen.
  void RefillUnits();

  Shell& shell_;
  OptionsStore& store_;
  QPointer<ImageWindow> window_;
  bool isOpen_ = true;
  QString previousTool_;
  ObjectiveStore objectiveStore_;
  double pixels_ = 0;
  /// The symbol of the unit chosen, by which it is found again when the units change.
  QString unitSymbol_;
  QComboBox* name_;
  QLineEdit* length_;
  QComboBox* unit_;
  QLineEdit* pixelText_;
  QLineEdit* resolutionText_;
  QPushButton* ok_;
  QPushButton* apply_;
  QPushButton* ends_;
};

}  // namespace skylarq
