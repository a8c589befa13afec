#pragma once

#include <QDoubleSpinBox>
#include <QSpinBox>

namespace skylarq {

/// Spin boxes that let a number beyond their range be typed. A plain one drops the keystroke that leaves the range,
/// so that 200 typed into 4..144 stays 20 and is kept as if the user had meant it; these hold the whole number typed
/// for `CheckTypedNumber`, `TypedNumberObjection` or the page's own check to refuse with the range message. They hold
/// it also when they lose the focus or take Enter, where a plain box puts its last number back: a click on OK and the
/// Enter that accepts a dialog come before the dialog's check.
template <typename Box>
class RangeBox : public Box {
 public:
  using Box::Box;

  QValidator::State validate(QString& input, int& position) const override;

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

using RangeSpinBox = RangeBox<QSpinBox>;
using RangeDoubleSpinBox = RangeBox<QDoubleSpinBox>;

}  // namespace skylarq
