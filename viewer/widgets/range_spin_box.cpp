#include "viewer/widgets/range_spin_box.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <type_traits>

namespace skylarq {
namespace {

/// Whether the text has more decimals than a box of decimals shows. A digit past them is dropped as it is typed, in
/// sight, as the box has always done: it changes the number by less than the box can show.
template <typename Box>
bool HasMoreDecimalsThanShown(const Box& box, const QString& input) {
  if constexpr (std::is_base_of_v<QDoubleSpinBox, Box>) {
    const qsizetype point = input.indexOf(box.locale().decimalPoint());
    if (point < 0) return false;
    qsizetype digits = 0;
    for (qsizetype at = point + box.locale().decimalPoint().size(); at < input.size() && input[at].isDigit(); ++at) {
      ++digits;
    }
    return digits > box.decimals();
  } else {
    return false;
  }
}

/// What the box's own validation said, but a text that is none of the box's numbers is held rather than dropped: a
/// number beyond the range, or with a point in a box of whole numbers, whose point a plain box would drop, so that 12.5
/// became 125, as would a minus below a range that begins at nought, so that -50 became 50; and letters, whose drop
/// made 1e3 a 13.
template <typename Box>
QValidator::State HoldTyped(const Box& box, QValidator::State state, const QString& input) {
  const bool held = state == QValidator::Invalid && !HasMoreDecimalsThanShown(box, input);
  return held ? QValidator::Intermediate : state;
}

/// Runs the box's own handling of an event after which it shows its last number in place of a text that is none of
/// its numbers; that text, such as a number typed beyond the range, is shown again, as typed, for the check to refuse.
/// The box's value stays its last number.
template <typename Box, typename Handle>
void KeepTyped(const Box& box, QLineEdit& edit, Handle handle) {
  const QString typed = edit.text();
  const bool refused = !box.hasAcceptableInput();
  handle();
  if (refused && edit.text() != typed) edit.setText(typed);
}

bool IsEnter(const QKeyEvent& event) { return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter; }

}  // namespace

template <typename Box>
QValidator::State RangeBox<Box>::validate(QString& input, int& position) const {
  return HoldTyped(*this, Box::validate(input, position), input);
}

template <typename Box>
typename RangeBox<Box>::Value RangeBox<Box>::Taken() const {
  return this->hasAcceptableInput() || !typedFrom_ ? this->value() : *typedFrom_;
}

template <typename Box>
void RangeBox<Box>::focusOutEvent(QFocusEvent* event) {
  KeepTyped(*this, *this->lineEdit(), [&] { Box::focusOutEvent(event); });
  if (this->hasAcceptableInput()) typedFrom_.reset();
}

template <typename Box>
void RangeBox<Box>::hideEvent(QHideEvent* event) {
  KeepTyped(*this, *this->lineEdit(), [&] { Box::hideEvent(event); });
}

template <typename Box>
void RangeBox<Box>::showEvent(QShowEvent* event) {
  KeepTyped(*this, *this->lineEdit(), [&] { Box::showEvent(event); });
}

template <typename Box>
void RangeBox<Box>::keyPressEvent(QKeyEvent* event) {
  // The typing begins at the first key after the box took a number whole, or was set to one, which shows it unedited.
  if (!typedFrom_ || (this->hasAcceptableInput() && !this->lineEdit()->isModified())) typedFrom_ = this->value();
  if (!IsEnter(*event)) return Box::keyPressEvent(event);
  KeepTyped(*this, *this->lineEdit(), [&] { Box::keyPressEvent(event); });
  if (this->hasAcceptableInput()) typedFrom_.reset();
}

template class RangeBox<QSpinBox>;
template class RangeBox<QDoubleSpinBox>;

int TakenNumber(const QSpinBox& box) {
  const auto* range = dynamic_cast<const RangeSpinBox*>(&box);
  return range ? range->Taken() : box.value();
}

double TakenNumber(const QDoubleSpinBox& box) {
  const auto* range = dynamic_cast<const RangeDoubleSpinBox*>(&box);
  return range ? range->Taken() : box.value();
}

}  // namespace skylarq
