#pragma once

#include <QIcon>
#include <QPushButton>

#include "viewer/base/colour_ref.h"

namespace skylarq {

/// Shows a colour, and offers a default, a grid of common colours and the full colour dialog.
class ColorButton : public QPushButton {
  Q_OBJECT

 public:
  explicit ColorButton(const QColor& defaultColor, QWidget* parent = nullptr);

  QColor Color() const { return color_; }
  void SetColor(const QColor& color);

  /// Makes the default the automatic colour, which the owner uses until the user chooses another: the button then
  /// says that it is automatic, beside the colour, and the default in its menu is ticked.
  void MarkAutomatic();
  /// Whether it holds its default colour.
  bool IsAutomatic() const;

 signals:
  /// By the user only.
  void ColorChosen(const QColor& color);

 private:
  QWidget* MakeSwatchGrid(QMenu& menu);
  void Choose(const QColor& color);

  QColor color_;
  QColor default_;
  QAction* defaultAction_;
  bool marksAutomatic_ = false;
};

/// A patch of the colour in a thin grey frame, which keeps white and light colours apart from a white ground.
QIcon ColorSwatch(const QColor& color, QSize size);

}  // namespace skylarq
