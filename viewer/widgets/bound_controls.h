#pragma once

#include <QCheckBox>
#include <QComboBox>
#include "viewer/base/settings.h"
#include "viewer/widgets/range_spin_box.h"

namespace skylarq {

// Controls over one setting each: they show its value, write it as the user changes them and follow changes made
// elsewhere. On a sheet with Apply, the sheet keeps what they write until it applies (`PendingChanges`), and refuses to
// apply while a number field holds a text that is not one of its numbers (`CheckTypedNumber`). A setting is a
// row of the settings table and outlives every control.
//
//     form->addRow(new BoundCheck(kCaptureWithGrid, Tr("ids_capturewithgrid")));
//     form->addRow(Tr("ids_interval"), new BoundSpin(kAstroInterval));   // the range is the setting's limits
//
// Their usual signals (`toggled`, `valueChanged`, `currentIndexChanged`) tell the rest of a dialog.

class BoundCheck : public QCheckBox {
 public:
  BoundCheck(const Setting<bool>& setting, const QString& text, QWidget* parent = nullptr);
};

/// Without limits in the setting, the range is every `int`. A number typed beyond the range is held for the sheet to
/// refuse.
class BoundSpin : public RangeSpinBox {
 public:
  explicit BoundSpin(const Setting<int>& setting, QWidget* parent = nullptr);
};

class BoundDoubleSpin : public RangeDoubleSpinBox {
 public:
  BoundDoubleSpin(const Setting<double>& setting, int decimals, QWidget* parent = nullptr);
};

/// The stored number is the index of the item.
class BoundCombo : public QComboBox {
 public:
  BoundCombo(const Setting<int>& setting, const QStringList& items, QWidget* parent = nullptr);
};

}  // namespace skylarq
