#pragma once

#include <array>

#include "viewer/libs/pixwerk/tables.h"
#include "viewer/process/preview.h"

class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

namespace skylarq {

class HistogramGraph;

/// Input and output levels with a gamma, for all colours at once or each on its own, over the histogram of the area.
class LevelsDialog : public ProcessDialog {
 public:
  explicit LevelsDialog(ImageWindow& window);

  const std::array<pixwerk::Levels, kColours>& Levels() const { return levels_; }
  /// Red, green or blue; below 0 for all three.
  void SetLevels(int colour, const pixwerk::Levels& levels);

  ProcessWork MakeWork() const override;
  QString Values() const override;

 private:
  int Colour() const;
  void ShowColour();
  /// The input levels of every colour as the markers on the histogram.
  void ShowRange();
  void TakeControls();

  int top_;
  bool grey_;
  std::array<pixwerk::Levels, kColours> levels_;
  QComboBox* channel_;
  HistogramGraph* graph_;
  QSpinBox* inputLow_;
  QSpinBox* inputHigh_;
  QDoubleSpinBox* gamma_;
  QSpinBox* outputLow_;
  QSpinBox* outputHigh_;
};

}  // namespace skylarq
