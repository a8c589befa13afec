/*
 * Builds a form in which each row pairs a control with closures that reset it, write it back and
 * say what is wrong with it. The caller adds the rows after construction and then runs the dialog.
 * A control takes its variable's value once, when its row is added, and accept() writes it back.
 * Variables and settings are captured by reference, so both must outlive the dialog.
 */
#include "viewer/files/options_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/range_spin_box.h"

namespace skylarq {

OptionsDialog::OptionsDialog(QWidget* parent, const QString& formatName, OptionScope scope)
    : QDialog(parent), form_(new QFormLayout), asDefaults_(new QCheckBox(Tr("ids_saveasdefaults"))) {
  setWindowTitle(Tr("ids_formatoptionstitle", formatName));
  // For Defaults the box is ticked and locked, so accept() passes true to every apply; for OneSave
  // it starts clear.
  asDefaults_->setChecked(scope == OptionScope::Defaults);
  asDefaults_->setEnabled(scope == OptionScope::OneSave);

  QDialogButtonBox* buttons = MakeDialogButtons(*this);
  QPushButton* defaults = buttons->addButton(Tr("ids_formatdefaults"), QDialogButtonBox::ResetRole);
  defaults->setAutoDefault(false);
  connect(defaults, &QPushButton::clicked, this, [this] {
    for (const Binding& binding : bindings_) {
      // This changes the control alone; the caller's variable waits for OK. A row may come without
      // a reset, and calling an empty std::function would throw.
      if (binding.reset && binding.control->isEnabled()) binding.reset();
    }
  });

  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addLayout(form_);
  layout->addWidget(asDefaults_);
  layout->addWidget(buttons);
}

QWidget* OptionsDialog::AddNumber(const QString& label, int& value, const Setting<int>& setting) {
  // A plain box would drop the digit that takes a number beyond the range, and keep 15 for 150 typed.
  auto* spin = new RangeSpinBox;
  // The setting must have both bounds. The range goes first, because a Qt spin box fits a new
  // value into the range it has at that moment.
  spin->setRange(*setting.Minimum(), *setting.Maximum());
  spin->setValue(value);
  const auto apply = [this, spin, &value, &setting](bool asDefault) {
    value = spin->value();
    if (asDefault) StoreDefault(setting, value);
  };
  AddRow(label, {spin, [spin, &setting] { spin->setValue(setting.Default()); }, apply, TypedNumberObjection(*spin)});
  return spin;
}

void OptionsDialog::AddCheck(const QString& text, bool& value, const Setting<bool>& setting) {
  auto* box = new QCheckBox(text);
  box->setChecked(value);
  const auto apply = [this, box, &value, &setting](bool asDefault) {
    value = box->isChecked();
    if (asDefault) StoreDefault(setting, value);
  };
  AddRow({}, {box, [box, &setting] { box->setChecked(setting.Default()); }, apply});
}

void OptionsDialog::AddRow(const QString& label, Binding binding) {
  label.isEmpty() ? form_->addRow(binding.control) : form_->addRow(label, binding.control);
  bindings_.push_back(std::move(binding));
}

void OptionsDialog::accept() {
  // Nothing is kept while one row holds what cannot be.
  for (const Binding& binding : bindings_) {
    if (!binding.objection || !binding.control->isEnabled()) continue;
    if (const QString why = binding.objection(); !why.isEmpty()) {
      binding.control->setFocus();
      ShowWarning(why);
      return;
    }
  }
  // A second pass, so that an objection in the last row leaves the variables of the first ones
  // untouched.
  for (const Binding& binding : bindings_) {
    if (binding.control->isEnabled()) binding.apply(asDefaults_->isChecked());
  }
  QDialog::accept();
}

}  // namespace skylarq
