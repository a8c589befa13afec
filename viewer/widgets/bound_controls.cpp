/*
 * Ties each control to one setting in both directions. A constructor first loads the stored value,
 * then connects the control's change signal to WriteSetting, and last follows the setting's own
 * changes. Loading before connecting keeps the mere creation of a control from writing anything.
 */
#include "viewer/widgets/bound_controls.h"

#include <limits>

#include "viewer/widgets/pending_changes.h"

namespace skylarq {

BoundCheck::BoundCheck(const Setting<bool>& setting, const QString& text, QWidget* parent) : QCheckBox(text, parent) {
  setChecked(setting.Get());
  // Writing the value that is stored already changes nothing, so showing a change elsewhere does not come back.
  connect(this, &QCheckBox::toggled, this, [this, &setting](bool on) { WriteSetting(*this, setting, on); });
  setting.OnChange(this, [this, &setting] { setChecked(setting.Get()); });
}

BoundSpin::BoundSpin(const Setting<int>& setting, QWidget* parent) : RangeSpinBox(parent) {
  // The range comes before the value, since a spin box clamps a value to the range it has at that
  // moment, by default 0 to 99.
  setRange(setting.Minimum().value_or(std::numeric_limits<int>::min()),
           setting.Maximum().value_or(std::numeric_limits<int>::max()));
  setValue(setting.Get());
  connect(this, &QSpinBox::valueChanged, this, [this, &setting](int value) { WriteSetting(*this, setting, value); });
  setting.OnChange(this, [this, &setting] { setValue(setting.Get()); });
  CheckTypedNumber(*this);
}

BoundDoubleSpin::BoundDoubleSpin(const Setting<double>& setting, int decimals, QWidget* parent)
    : RangeDoubleSpinBox(parent) {
  // Comes first because the box rounds its limits and its value to this number of decimals.
  setDecimals(decimals);
  setRange(setting.Minimum().value_or(std::numeric_limits<double>::lowest()),
           setting.Maximum().value_or(std::numeric_limits<double>::max()));
  setValue(setting.Get());
  connect(this, &QDoubleSpinBox::valueChanged, this,
          [this, &setting](double value) { WriteSetting(*this, setting, value); });
  setting.OnChange(this, [this, &setting] { setValue(setting.Get()); });
  CheckTypedNumber(*this);
}

BoundCombo::BoundCombo(const Setting<int>& setting, const QStringList& items, QWidget* parent) : QComboBox(parent) {
  addItems(items);
  // A stored index outside the list shows the nearest item: 7 with three items shows the last,
  // index 2.
  const auto show = [this, &setting] { setCurrentIndex(std::clamp(setting.Get(), 0, count() - 1)); };
  show();
  connect(this, &QComboBox::currentIndexChanged, this, [this, &setting](int index) {
    // The index is -1 when no item is current, which is not a choice to store.
    if (index >= 0) WriteSetting(*this, setting, index);
  });
  setting.OnChange(this, show);
}

}  // namespace skylarq
