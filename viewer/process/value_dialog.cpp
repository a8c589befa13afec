/*
 * Makes one spin box per field of the spec and turns their numbers into the preview's margin and a
 * line of text. `spins_`, the fields and the lists of numbers share one order, so an index means
 * the same in each.
 */
#include "viewer/process/value_dialog.h"

#include <QSignalBlocker>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/range_spin_box.h"

namespace skylarq {

ValueDialog::ValueDialog(ImageWindow& window, Spec spec) : ProcessDialog(window, spec.title), spec_(std::move(spec)) {
  for (const ValueField& field : spec_.fields) {
    // A plain box would drop the digit that takes a number beyond the range: 15 for 150 typed.
    auto* spin = new RangeDoubleSpinBox;
    // Decimals, then range, then value: the box rounds and limits each by what was set before.
    spin->setDecimals(field.decimals);
    spin->setRange(field.minimum, field.maximum);
    spin->setSingleStep(field.decimals > 0 ? 0.1 : 1);
    spin->setValue(field.value);
    // Connected after the first value is set, so that filling the form does not call it on a
    // half-built list.
    connect(spin, &QDoubleSpinBox::valueChanged, this, [this] {
      Preview().SetMargin(spec_.margin(Numbers()));
      ValuesChanged();
    });
    Form().addRow(Tr(field.label), spin);
    CheckNumber(*spin);
    spins_.push_back(spin);
  }
  Preview().SetMargin(spec_.margin(Numbers()));
  ValuesChanged();
}

ValueDialog::NumberList ValueDialog::Numbers() const {
  NumberList values;
  for (const QDoubleSpinBox* spin : spins_) values.push_back(spin->value());
  return values;
}

void ValueDialog::SetNumbers(const NumberList& values) {
  for (size_t i = 0; i < values.size() && i < spins_.size(); ++i) {
    // Blocked so that the margin is not computed from a mix of old and new numbers. Surplus values
    // are ignored, and boxes without one keep theirs.
    const QSignalBlocker blocker(spins_[i]);
    spins_[i]->setValue(values[i]);
  }
  Preview().SetMargin(spec_.margin(Numbers()));
  ValuesChanged();
}

QString ValueDialog::Values() const {
  QStringList parts;
  // "&Radius:" at 2.5 with one decimal gives "Radius 2.5".
  for (size_t i = 0; i < spins_.size(); ++i)
    parts << Tr(spec_.fields[i].label).remove(QLatin1Char('&')).remove(QLatin1Char(':')) + QLatin1Char(' ') +
                 QString::number(spins_[i]->value(), 'f', spec_.fields[i].decimals);
  return parts.join(QStringLiteral(", "));
}

}  // namespace skylarq
