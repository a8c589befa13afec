#pragma once

#include <QDoubleSpinBox>
#include <QSpinBox>
#include <optional>
#include <utility>

namespace skylarq {

/// Spin boxes that let a number beyond their range be typed, or a text that is no number. A plain one drops the
/// keystroke that leaves the range, so that 200 typed into 4..144 stays 20 and is kept as if the user had meant it, as
/// 12.5 would be 125, -50 would be 50 in a box of whole numbers from nought, and 1e3 would be 13; these hold the whole
/// text typed for `CheckTypedNumber`, `TypedNumberObjection` or the page's own check to refuse with the range message,
/// or with the one for a text that is no number. They hold
/// it also when they lose the focus or take Enter, where a plain box puts its last number back: a click on OK and the
/// Enter that accepts a dialog come before the dialog's check. So they do when hidden and shown again, as in a dialog
/// that stands aside for another window. A text that is no number, such as an empty box, is held too, so that a
/// Defaults button that sets the number kept is seen to replace it.
template <typename Box>
class RangeBox : public Box {
 public:
  using Box::Box;
  using Value = decltype(std::declval<const Box&>().value());

  QValidator::State validate(QString& input, int& position) const override;

  /// The number last taken whole: the value, or, while the text is none of the box's numbers, the value from before
  /// that text was typed. On the way to 300 in 0..255 the box takes 3 and 30, which a marker that shows the number
  /// should not keep.
  Value Taken() const;

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::optional<Value> typedFrom_;  ///< the value when the typing began
};

using RangeSpinBox = RangeBox<QSpinBox>;
using RangeDoubleSpinBox = RangeBox<QDoubleSpinBox>;

/// What `RangeBox::Taken` gives, for any box: a plain box takes every number that it shows.
int TakenNumber(const QSpinBox& box);
double TakenNumber(const QDoubleSpinBox& box);

}  // namespace skylarq
