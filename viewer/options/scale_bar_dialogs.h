#pragma once

#include <QDialog>

#include "viewer/calibration/units.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace skylarq {

/// The unit a scale bar's length dialog opens on: the current one, or for a bar of a length when the current unit is
/// the pixel, the first unit in which the bar is at least 1 long. 0 when there is none to offer.
int ChooseScaleBarUnit(const UnitTable& units, double metres);

/// Asks for a scale bar's length in a calibrated unit. `Length` is in metres.
class ScaleBarLengthDialog : public QDialog {
 public:
  ScaleBarLengthDialog(QWidget* parent, const UnitTable& units, double metres);
  double Length() const { return metres_; }

  void accept() override;

 private:
  void UpdateOk();

  const UnitTable& units_;
  double metres_;
  QLineEdit* value_;
  QComboBox* unit_;
  QPushButton* ok_;
};

/// Asks for a scale bar's length in pixels, 10 to 10000.
class ScaleBarPixelDialog : public QDialog {
 public:
  ScaleBarPixelDialog(QWidget* parent, int pixels);
  int Pixels() const { return pixels_; }

  void accept() override;

 private:
  int pixels_;
  QSpinBox* value_;
};

/// The text of a text object, over several lines, of at most `maxLength` UTF-16 units: what is typed or pasted
/// beyond it is cut off with a beep.
class TextDialog : public QDialog {
 public:
  TextDialog(QWidget* parent, const QString& text, int maxLength);
  QString Text() const;

 private:
  QPlainTextEdit* edit_;
};

inline constexpr int kMinScaleBarPixels = 10;
inline constexpr int kMaxScaleBarPixels = 10000;

}  // namespace skylarq
