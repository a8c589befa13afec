#pragma once

#include <QList>

class QFormLayout;
class QWidget;

namespace skylarq {

/// The widgets of a form's label column, in the order of its rows.
QList<QWidget*> FormLabels(const QFormLayout& form);

/// Gives labels that stand in the label columns of forms or grids one above another, such as those of a form and of the
/// pages below it, the width of the widest of them, so that the fields beside them start in one column.
void AlignLabels(const QList<QWidget*>& labels);

}  // namespace skylarq
