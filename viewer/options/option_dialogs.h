#pragma once

#include <QComboBox>
#include <QDialog>
#include <functional>

#include "viewer/calibration/grids.h"
#include "viewer/calibration/options_store.h"

class QLineEdit;
class QTreeWidget;
class QPushButton;
class QCheckBox;
class QLabel;
class QSpinBox;

namespace skylarq {

class ImageDocument;

/// Fills a combo box with the length units 1 to 23 as "name (symbol)"; item i is unit i + 1.
void FillUnitCombo(QComboBox& combo, const UnitTable& units);

/// The length units: which one is current, and the user's own.
class UnitDialog : public QDialog {
 public:
  UnitDialog(QWidget* parent, const UnitTable& units);
  const UnitTable& Units() const { return units_; }
  void SetUnits(const UnitTable& units);

 private:
  void Fill();
  /// Ticks the current unit's row and no other.
  void ShowCurrentUnit();
  void AddUnit();
  void DeleteUnit();

  UnitTable units_;
  QTreeWidget* list_;
  QPushButton* delete_;
};

/// Asks for the name, symbol and ratio of a new unit.
class AddUnitDialog : public QDialog {
 public:
  AddUnitDialog(QWidget* parent, const UnitTable& units);
  QString Name() const;
  QString Symbol() const;
  double Ratio() const;

 private:
  void accept() override;

  const UnitTable& units_;
  QLineEdit* name_;
  QLineEdit* symbol_;
  QLineEdit* ratio_;
};

/// The magnification table.
class MagnificationDialog : public QDialog {
 public:
  MagnificationDialog(QWidget* parent, const MagnificationTable& table, const UnitTable& units);
  const MagnificationTable& Table() const { return table_; }
  /// Reads a table file into the working copy, whose current entry stays as it was. A damaged file is reported and
  /// changes nothing.
  void Import(const QString& path);

 private:
  void Fill(int select = -1);
  int Selected() const;
  void UpdateButtons();
  void Edit();
  void Move(int by);
  void Export();

  MagnificationTable table_;
  const UnitTable& units_;
  QTreeWidget* list_;
  QList<QPushButton*> needSelection_;
  QList<QPushButton*> needEntries_;
  QPushButton* up_;
  QPushButton* down_;
};

/// One entry of the table: its name, resolution and unit.
class MagnificationEditor : public QDialog {
 public:
  MagnificationEditor(QWidget* parent, MagnificationTable& table, int index, const UnitTable& units);

 private:
  void accept() override;

  MagnificationTable& table_;
  int index_;
  const UnitTable& units_;
  QComboBox* name_;
  QLineEdit* resolution_;
  QComboBox* unit_;
};

/// Sets an image's resolution in a unit, or from a magnification.
class ResolutionDialog : public QDialog {
 public:
  ResolutionDialog(QWidget* parent, double resolution, const MagnificationTable& table, const UnitTable& units);
  double Resolution() const { return resolution_; }
  /// The magnification chosen, or -1 for a typed value.
  int MagnificationIndex() const { return magnification_; }

 private:
  void ShowValue();
  void accept() override;

  double resolution_;
  int magnification_ = -1;
  const MagnificationTable& table_;
  const UnitTable& units_;
  QLineEdit* value_;
  QComboBox* unit_;
  QComboBox* magnifications_;
  QPushButton* ok_;
};

/// The spacing of an evenly divided grid, in pixels or in a length unit.
class DivideDialog : public QDialog {
 public:
  /// `pixelOnly`: the picture is not calibrated, or lengths are not offered at all.
  DivideDialog(QWidget* parent, const UnitTable& units, bool pixelOnly);
  /// The grid record that the dialog gives.
  GuideLine Grid() const { return grid_; }
  void accept() override;

 private:
  const UnitTable& units_;
  bool pixelOnly_;
  GuideLine grid_;
  QLineEdit* value_;
  QComboBox* unit_;
  QPushButton* ok_;
};

inline constexpr int kMinDividedSpacing = 2;
inline constexpr int kMaxDividedSpacing = 32767;

/// An image's printing density in dots per inch, the same both ways.
class DpiDialog : public QDialog {
 public:
  DpiDialog(QWidget* parent, int dpi);
  int Dpi() const { return dpi_; }
  void accept() override;

 private:
  int dpi_;
  QSpinBox* value_;
  std::function<QString()> objection_;
};

/// The most dots per inch whose density in dots per metre a picture can keep.
inline constexpr int kMaxDpi = 54'546'084;
/// The dots per inch of a density in pixels per metre, taken from its width; and back.
int DotsPerInch(QSize density);
QSize DensityOfDpi(int dpi);

/// Lists every angle in all three units in the measurement panes.
inline const Setting<bool> kShowAllAngles{"layerdll/ShowAllAngle", false};

/// The unit that angles are shown in, and whether the panes show every angle in all of them.
class AngleUnitDialog : public QDialog {
 public:
  AngleUnitDialog(QWidget* parent, int angleUnit);
  int AngleUnit() const;
  void SetAngleUnit(int angleUnit);
  bool ShowAll() const;

 private:
  QComboBox* unit_;
  QCheckBox* showAll_;
};

/// An angle unit's name as the unit lists show it: with its symbol when that says more.
QString AngleUnitCaption(int unit);

inline const Setting<int> kResolutionDialogUnit{"Settings/ResDlgCombo", 3};
inline const Setting<int> kCalibrationDialogUnit{"Settings/Man2DlgCombo", 4};

/// The magnification names that the name combo boxes offer.
QStringList CommonMagnifications();
/// An editable box offering those names. What is typed stays as typed: completing it to a listed name would turn a
/// typed "2" into "20X".
QComboBox* MakeMagnificationNameBox(QWidget* parent);

}  // namespace skylarq
