#pragma once

#include <QDoubleSpinBox>
#include <QSpinBox>

namespace skylarq {

/// Spin boxes that let a number beyond their range be typed. A plain one drops the keystroke that leaves the range,
/// so that 200 typed into 4..144 stays 20 and is kept as if the user had meant it; these hold the whole number typed
/// for `CheckTypedNumber`, `TypedNumberObjection` or the page's own check to refuse with the range message.
class RangeSpinBox : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;

  QValidator::State validate(QString& input, int& position) const override;
};

class RangeDoubleSpinBox : public QDoubleSpinBox {
 public:
  using QDoubleSpinBox::QDoubleSpinBox;

  QValidator::State validate(QString& input, int& position) const override;
};

}  // namespace skylarq
