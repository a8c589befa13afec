#pragma once

#include <QDialog>
#include <QPointer>

#include "viewer/count/model/count_options.h"
#include "viewer/count/model/count_presets.h"
#include "viewer/count/model/count_state.h"

class QCheckBox;
class QFormLayout;
class QPushButton;
class QComboBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QSpinBox;

namespace skylarq {

class ColorButton;
class ThresholdPanel;
class CountEngine;
class ImageDocument;
class ImageWindow;
class Shell;

/// The filters and colours of a count method. OK stays off until something changes.
class CountOptionDialog : public QDialog {
  Q_OBJECT

 public:
  CountOptionDialog(const CountOptions& options, QWidget* parent);

  const CountOptions& Options() const { return options_; }
  const std::vector<CountOptionPreset>& Presets() const { return presets_; }
  /// Saves what the dialog shows as a preset, under a name asked for when none is given. False at the limit, for a
  /// name taken, or values that are no numbers.
  bool SavePreset(const QString& name = {});
  /// Shows a preset's values; nothing is kept before OK.
  void ApplyPreset(int index);
  void FillPresetMenu(QMenu& menu);
  void accept() override;

 private:
  struct Filter {
    QCheckBox* on;
    QLineEdit* minimum;
    QLineEdit* maximum;
  };
  std::optional<CountOptions> ReadControls();
  void ShowValues();
  void ManagePresets();
  Filter AddFilter(QFormLayout* form, const char* text, bool on, const QString& minimum, const QString& maximum);

  CountOptions options_;
  std::vector<CountOptionPreset> presets_ = StoredCountPresets();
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
  struct Values {
    int scenario, outline, fillHoles, cleanBorders, label, labelType;
  };
  Values Shown() const;

  QComboBox* scenario_;
  QComboBox* outline_;
  QCheckBox* fillHoles_;
  QCheckBox* cleanBorders_;
  QComboBox* label_;
  QComboBox* labelType_;
  Values shown_{};  ///< what the dialog showed, against which OK tells the user's changes
};

/// Shows a count dialog only while its own window is the active one: over another window it would seem to count that
/// one.
void FollowItsWindow(QDialog& dialog, Shell& shell, const ImageWindow& window);

/// The automatic count of one picture, open beside it: Otsu's method on a channel for one category, or named
/// categories (up to 16) by colour ranges on a histogram or by colours picked from the picture, and the options. Every
/// change counts again.
class CountAutoDialog : public QDialog {
  Q_OBJECT

 public:
  /// One category of the histogram and colour cube methods.
  struct Category {
    CountCategory category;
    pixwerk::ColourRange range{.space = pixwerk::ColourSpace::Rgb, .low = {0, 0, 0}, .high = {0, 0, 0}};
    std::vector<std::array<int, 3>> colours;  ///< picked, at the picture's depth
  };
  static constexpr int kMaxCategories = kMaxCountCategories;

  CountAutoDialog(Shell& shell, ImageWindow& window);

  /// The dialog of a window, if one is open.
  static CountAutoDialog* Of(const ImageWindow& window);

  CountOptions& Options() { return options_; }
  void SetOptions(const CountOptions& options);
  QComboBox& Method() const { return *method_; }
  QSpinBox& Level() const { return *level_; }
  QComboBox& Channel() const { return *channel_; }
  QComboBox& Objects() const { return *objects_; }
  ThresholdPanel& Ranges() const { return *ranges_; }
  QSpinBox& Tolerance() const { return *tolerance_; }
  QComboBox& Average() const { return *average_; }
  const std::vector<Category>& Categories() const { return categories_; }
  /// Adds a category, which becomes the current one; false at the limit.
  bool AddCategory(const QString& name, QRgb colour);
  void SetCurrentCategory(int index);
  /// Adds the colour about a pixel of the picture to the current category of the colour cube.
  void PickColour(QPoint pixel);
  /// Counts with what the dialog shows.
  void Count();

  pixwerk::CountMethod CurrentMethod() const;
  /// The method's values and categories as a preset, and back.
  MethodPreset CurrentPreset(const QString& name) const;
  void ApplyPreset(const MethodPreset& preset);
  /// Keeps what the dialog shows among the method's presets, under a name asked for when none is given.
  bool SavePreset(const QString& name = {});
  void FillPresetMenu(QMenu& menu);

 private:
  void ResetLevel();
  /// Lists the categories afresh and shows the current one.
  void ShowCategory();
  /// Shows the current category's name, colour and ranges, and selects its row.
  void ShowCurrentCategory();
  pixwerk::CountRecipe Recipe() const;

  Shell& shell_;
  CountEngine& engine_;
  QPointer<ImageWindow> window_;
  CountOptions options_ = StoredCountOptions();
  std::vector<Category> categories_;
  int current_ = 0;
  QComboBox* method_;
  QListWidget* list_;
  QLineEdit* name_;
  ColorButton* colour_;
  QPushButton* add_;
  QPushButton* remove_;
  QComboBox* channel_;
  QComboBox* objects_;
  QSpinBox* level_;
  ThresholdPanel* ranges_;
  QSpinBox* tolerance_;
  QComboBox* average_;
};

/// The tool that picks colours for the colour cube of the window's automatic count.
inline constexpr const char* kCountPickTool = "count.pick";

inline const Setting<int> kCountCubeAverage{"CountColorCubeDlg/average", 1, 0, 3};
inline const Setting<int> kCountHistogramRgbChannel{"CountHistogramDlg/RgbChannel", 0, 0, 1};

}  // namespace skylarq
