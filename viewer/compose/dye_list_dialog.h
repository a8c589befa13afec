#pragma once

#include <QDialog>

#include "viewer/compose/dyes/dye_list.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

namespace skylarq {

/// Edits the user's dye list. Every change the user confirms is written at once.
class DyeListDialog : public QDialog {
  Q_OBJECT

 public:
  explicit DyeListDialog(QWidget* parent);

  /// Asks whether to keep an edit first.
  void reject() override;

 private:
  /// Takes a wavelength still being typed into the range, as leaving its field does, before the edit is looked at.
  void FinishTyping();
  bool Modified() const;
  /// Stores the edited values into the current dye and writes the list.
  void StoreAndSave();
  bool Save();
  /// Fills the names and selects the dye with this index.
  void Refill(int select);
  void Select(int index);
  void OnNameChosen(int position);
  void AddDye();
  void DeleteDye();
  void ReloadShipped();
  void Show();

  LoadedDyeList loaded_;
  DyeList list_;
  int current_ = -1;
  DyeEntry edited_;

  QComboBox* names_ = nullptr;
  QSpinBox* excitation_ = nullptr;
  QSpinBox* emission_ = nullptr;
  QSlider* hue_ = nullptr;
  QPushButton* colour_ = nullptr;
  QLabel* colourText_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* reset_ = nullptr;
  QPushButton* delete_ = nullptr;
};

}  // namespace skylarq
