#pragma once

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>
#include <set>

namespace skylarq::test {

/// Where the fields of the labelled rows that `window` shows begin, from its left edge: in forms, and in grids whose
/// first column holds the labels. One value when they start in one column.
inline std::set<int> FieldLefts(const QWidget& window) {
  std::set<int> lefts;
  const auto add = [&window, &lefts](const QLayout& layout, const QLayoutItem* label, const QLayoutItem* field) {
    const QWidget* labelWidget = label ? label->widget() : nullptr;
    const bool labels = qobject_cast<const QLabel*>(labelWidget) || qobject_cast<const QCheckBox*>(labelWidget);
    if (!labels || !field || !labelWidget->isVisibleTo(&window) || !layout.parentWidget()) return;
    if (field->widget() && !field->widget()->isVisibleTo(&window)) return;
    lefts.insert(layout.parentWidget()->mapTo(&window, field->geometry().topLeft()).x());
  };
  for (const QFormLayout* form : window.findChildren<QFormLayout*>()) {
    for (int row = 0; row < form->rowCount(); ++row)
      add(*form, form->itemAt(row, QFormLayout::LabelRole), form->itemAt(row, QFormLayout::FieldRole));
  }
  for (const QGridLayout* grid : window.findChildren<QGridLayout*>()) {
    for (int row = 0; row < grid->rowCount(); ++row)
      add(*grid, grid->itemAtPosition(row, 0), grid->itemAtPosition(row, 1));
  }
  return lefts;
}

}  // namespace skylarq::test
