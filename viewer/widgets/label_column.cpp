/*
 * Collects the label widgets of forms and gives labels one common minimum width.
 */
#include "viewer/widgets/label_column.h"

#include <QFormLayout>
#include <QWidget>
#include <algorithm>

namespace skylarq {

QList<QWidget*> FormLabels(const QFormLayout& form) {
  QList<QWidget*> labels;
  for (int row = 0; row < form.rowCount(); ++row) {
    if (const QLayoutItem* item = form.itemAt(row, QFormLayout::LabelRole); item && item->widget())
      labels << item->widget();
  }
  return labels;
}

void AlignLabels(const QList<QWidget*>& labels) {
  int widest = 0;
  // A minimum set earlier counts too, so another call can widen a label but not narrow it.
  for (const QWidget* label : labels) widest = std::max({widest, label->sizeHint().width(), label->minimumWidth()});
  for (QWidget* label : labels) label->setMinimumWidth(widest);
}

}  // namespace skylarq
