#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace skylarq {

class CalibrationLine;
class ImageWindow;
class OptionsStore;
class Shell;

/// The item of the calibration dialog's unit list (item i is unit i + 1) that it opens on.
int CalibrationUnitItem(int currentUnit, int items);

/// Calibrates by a drawn line: stores a new magnification, which becomes current, and calibrates a still at once.
class CalibrationDialog : public QDialog {
 public:
  CalibrationDialog(Shell& shell, OptionsStore& store, ImageWindow& window);
  ~CalibrationDialog() override;

  void SetMeasuredLine(QPointF from, QPointF to);
  /// Pixels per metre, or -1 after showing why there is none.
  double ComputeResolution();
  /// Stores the calibration and closes; stays open with a message when the name or the length will not do.
  void accept() override;
  /// The view whose line it measures; empty once that view has closed.
  ImageWindow* Window() const;

 private:
  void Apply();
  QString LineLabel() const;

  Shell& shell_;
  OptionsStore& store_;
  QPointer<ImageWindow> window_;
  std::shared_ptr<CalibrationLine> line_;
  double pixels_ = 0;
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
