#include "viewer/widgets/range_spin_box.h"

namespace skylarq {
namespace {

/// What the box's own validation said, but a number that only lies beyond the range is held rather than dropped.
template <typename Box>
QValidator::State HoldBeyondRange(const Box& box, QValidator::State state, const QString& input) {
  bool number = false;
  const double typed = box.locale().toDouble(input.trimmed(), &number);
  const bool beyond = number && (typed < box.minimum() || typed > box.maximum());
  return state == QValidator::Invalid && beyond ? QValidator::Intermediate : state;
}

}  // namespace

QValidator::State RangeSpinBox::validate(QString& input, int& position) const {
  return HoldBeyondRange(*this, QSpinBox::validate(input, position), input);
}

QValidator::State RangeDoubleSpinBox::validate(QString& input, int& position) const {
  return HoldBeyondRange(*this, QDoubleSpinBox::validate(input, position), input);
}

}  // namespace skylarq
