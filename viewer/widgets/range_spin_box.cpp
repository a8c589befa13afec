#include "viewer/widgets/range_spin_box.h"

namespace skylarq {

QValidator::State RangeSpinBox::validate(QString& input, int& position) const {
  const QValidator::State state = QSpinBox::validate(input, position);
  bool number = false;
  const qlonglong typed = locale().toLongLong(input.trimmed(), &number);
  return state == QValidator::Invalid && number && (typed < minimum() || typed > maximum()) ? QValidator::Intermediate
                                                                                            : state;
}

QValidator::State RangeDoubleSpinBox::validate(QString& input, int& position) const {
  const QValidator::State state = QDoubleSpinBox::validate(input, position);
  bool number = false;
  const double typed = locale().toDouble(input.trimmed(), &number);
  return state == QValidator::Invalid && number && (typed < minimum() || typed > maximum()) ? QValidator::Intermediate
                                                                                            : state;
}

}  // namespace skylarq
