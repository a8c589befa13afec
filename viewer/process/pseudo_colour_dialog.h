#pragma once

#include "viewer/process/preview.h"

class QComboBox;

namespace skylarq {

class ColorButton;
class ColourStrip;

/// Shows the grey levels, or a colour picture's luminance, through a colour map or a gradient of two colours, and
/// makes of it a 24-bit picture.
class PseudoColourDialog : public ProcessDialog {
  Q_OBJECT

 public:
  explicit PseudoColourDialog(ImageWindow& window);

  /// 1 to the number of maps; 0 for the gradient.
  int Map() const;
  void SetMap(int number);
  void SetGradient(const QColor& dark, const QColor& bright);

  ProcessWork MakeWork() const override;
  QString Values() const override;

 private:
  void MapChanged();

  QComboBox* map_;
  ColorButton* dark_;
  ColorButton* bright_;
  ColourStrip* strip_;
};

}  // namespace skylarq
