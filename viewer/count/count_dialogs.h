#pragma once

#include <QDialog>
#include <QPointer>

#include "viewer/count/model/count_options.h"
#include "viewer/count/model/count_state.h"

class QCheckBox;
class QFormLayout;
class QPushButton;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace skylarq {

class ColorButton;
class CountEngine;
class ImageDocument;
class ImageWindow;

/// The filters and colours of a count method. OK stays off until something changes.
class CountOptionDialog : public QDialog {
  Q_OBJECT

 public:
  CountOptionDialog(const CountOptions& options, QWidget* parent);

  const CountOptions& Options() const { return options_; }
  void accept() override;

 private:
  struct Filter {
    QCheckBox* on;
    QLineEdit* minimum;
    QLineEdit* maximum;
  };
  Filter AddFilter(QFormLayout* form, const char* text, bool on, const QString& minimum, const QString& maximum);

  CountOptions options_;
  ColorButton* objectColour_;
  ColorButton* labelColour_;
  Filter area_;
  Filter perimeter_;
  QPushButton* ok_;
};

/// The settings of every count: scenario, outline, holes, borders and labels.
class CountSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CountSettingsDialog(QWidget* parent);
  void accept() override;

 private:
  QComboBox* scenario_;
  QComboBox* outline_;
  QCheckBox* fillHoles_;
  QCheckBox* cleanBorders_;
  QComboBox* label_;
  QComboBox* labelType_;
};

/// The automatic count of one picture, open beside it: a category, Otsu's method on a channel, and the options. Every
/// change counts again.
class CountAutoDialog : public QDialog {
  Q_OBJECT

 public:
  CountAutoDialog(CountEngine& engine, ImageWindow& window);

  /// The dialog of a window, if one is open.
  static CountAutoDialog* Of(const ImageWindow& window);

  CountOptions& Options() { return options_; }
  void SetOptions(const CountOptions& options);
  QSpinBox& Level() const { return *level_; }
  QComboBox& Channel() const { return *channel_; }
  QComboBox& Objects() const { return *objects_; }
  /// Counts with what the dialog shows.
  void Count();

 private:
  void ResetLevel();

  CountEngine& engine_;
  QPointer<ImageWindow> window_;
  CountOptions options_ = StoredCountOptions();
  QLineEdit* name_;
  ColorButton* colour_;
  QComboBox* channel_;
  QComboBox* objects_;
  QSpinBox* level_;
};

}  // namespace skylarq
