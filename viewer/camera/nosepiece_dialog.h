#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>

#include "viewer/camera/nosepiece.h"

class QComboBox;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTableWidgetItem;

namespace skylarq {
class CalibrationDialog;
class Shell;
struct MagnificationTable;
}  // namespace skylarq

namespace skylarq::camera {

class Nosepiece;

/// Where the nosepiece is plugged in, what it speaks, whether it turns by itself, and the names of its objectives.
/// OK applies and saves the definition; the nosepiece's line opens anew with it. An objective cannot take the name
/// of a magnification, since the lists of magnifications show both.
///
/// It stays open beside the live video, on which an objective of the definition being edited is calibrated by a
/// drawn line. Closing it ends that calibration unsaved.
class NosepieceDialog final : public QDialog {
  Q_OBJECT

 public:
  NosepieceDialog(Shell& shell, QWidget* parent);
  ~NosepieceDialog() override;

  /// The calibration of one of its objectives that is under way, if any.
  CalibrationDialog* Calibration() const;

 private:
  void ShowPositions();
  void ShowResolution(int row);
  void Rename(QTableWidgetItem* item);
  void UpdateCalibrate();
  void Calibrate();
  void EndCalibration();
  void Accept();

  Shell& shell_;
  QPointer<Nosepiece> nosepiece_;  ///< the shell's, which may go before its main window's children
  const MagnificationTable& magnifications_;
  NosepieceDefinition working_;
  QPointer<CalibrationDialog> calibration_;
  int calibrating_ = -1;  ///< the objective that it calibrates
  QPushButton* calibrate_;
  QComboBox* vendor_;
  QComboBox* type_;
  QComboBox* port_;
  QSpinBox* count_;
  std::function<QString()> objection_;  ///< to a number of positions typed beyond the range
  QTableWidget* list_;
};

}  // namespace skylarq::camera
