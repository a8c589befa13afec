#include "viewer/widgets/range_spin_box.h"

namespace skylarq {
namespace {

/// What the box's own validation said, but a number that only lies beyond the range is held rather than dropped. The
/// number is read without the box's prefix and suffix, such as " %".
template <typename Box>
QValidator::State HoldBeyondRange(const Box& box, QValidator::State state, const QString& input) {
  QStringView text(input);
  if (!box.prefix().isEmpty() && text.startsWith(box.prefix())) text = text.sliced(box.prefix().size());
  if (!box.suffix().isEmpty() && text.endsWith(box.suffix())) text.chop(box.suffix().size());
  bool number = false;
  const double typed = box.locale().toDouble(text.trimmed(), &number);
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
