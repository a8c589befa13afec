#pragma once

#include <QColor>
#include <QDialog>
#include <optional>

#include "viewer/compose/composite/composite.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QToolButton;

namespace skylarq {

/// A colour and the dye it came from; the name is empty for a colour picked freely.
struct DyeChoice {
  DyeColour colour = 0x0000FF;
  QString dyeName;
};

/// Offers the dyes of the dye list, a hue strip and seven fixed colours, optionally with a "Background" switch that
/// stands for untinted bright-field light.
class SelectDyeColourDialog : public QDialog {
  Q_OBJECT

 public:
  SelectDyeColourDialog(const DyeChoice& initial, bool offerBackground, QWidget* parent);

  DyeChoice Choice() const;
  bool Background() const;
  void SetBackground(bool checked, bool enabled);

 private:
  enum class Source { None, Slider, Swatch, DyeList };

  void Choose(DyeColour colour, Source source);
  void Show();

  DyeColour initial_;
  DyeColour chosen_;
  Source source_ = Source::None;
  QSlider* hue_ = nullptr;
  QComboBox* dyes_ = nullptr;
  QLabel* selected_ = nullptr;
  QLabel* current_ = nullptr;
  QCheckBox* background_ = nullptr;
  std::vector<QToolButton*> swatches_;
};

/// Runs the dialog without the background switch. Nothing when it was cancelled.
std::optional<DyeChoice> SelectDyeColour(QWidget* parent, const DyeChoice& initial);

/// The hue circle that the hue sliders choose from, one column of pixels per step, to stand above such a slider.
QWidget* MakeHueStrip(QWidget* parent);

/// The dye's colour as the widgets paint it.
QColor DyeQColor(DyeColour colour);
/// The text colour that can be read on a fill of this colour: black on light colours, white on dark ones.
QColor SwatchTextColour(const QColor& fill);

/// "Red: 255, Green: 000, Blue: 003".
QString DyeColourText(DyeColour colour);

}  // namespace skylarq
