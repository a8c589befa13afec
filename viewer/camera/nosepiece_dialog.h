#pragma once

#include <QDialog>

#include "viewer/camera/nosepiece.h"

class QComboBox;
class QSpinBox;
class QTableWidget;
class QTableWidgetItem;

namespace skylarq {
struct MagnificationTable;
}  // namespace skylarq

namespace skylarq::camera {

class Nosepiece;

/// Where the nosepiece is plugged in, what it speaks, whether it turns by itself, and the names of its objectives.
/// OK applies and saves the definition; the nosepiece's line opens anew with it. An objective cannot take the name
/// of a magnification of `magnifications`, since the lists of magnifications show both.
class NosepieceDialog final : public QDialog {
 public:
  NosepieceDialog(Nosepiece& nosepiece, const MagnificationTable& magnifications, QWidget* parent);

 private:
  void ShowPositions();
  void Rename(QTableWidgetItem* item);
  void Accept();

  Nosepiece& nosepiece_;
  const MagnificationTable& magnifications_;
  NosepieceDefinition working_;
  QComboBox* vendor_;
  QComboBox* type_;
  QComboBox* port_;
  QSpinBox* count_;
  QTableWidget* list_;
};

}  // namespace skylarq::camera
